/*
 * Tests the directory of contacts by typing in its search, pressing the buttons and keys of its
 * list and answering the dialogs these open. Screen fills a temporary ledger, opens the home on it
 * and shows the view. A dialog's answers are queued with onDialog before the click or key that
 * opens it. Changes reach the list asynchronously, so the tests wait for the expected names before
 * they check notices, signals or the stored contacts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "app/i18n/app_language.h"
#include "app/home/ui/accounting_app.h"
#include "app/home/ui/directory_view.h"
#include "core/crypto.h"
#include "support/data_root.h"
#include "support/qt_app.h"

namespace fs = std::filesystem;

namespace {

class DirectoryViewDataRoot : public TempDataRoot {
public:
    DirectoryViewDataRoot() : TempDataRoot("directory-ui") {}
};

// Runs the steps on the next modal dialog, once it shows.
void onDialog(std::function<void(QWidget*)> steps) {
    // A modal dialog can hold up the click that opens it until it closes, so the steps have to be
    // queued beforehand. The timer still fires inside the dialog's own event loop and looks for
    // the dialog every 20 ms.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, steps] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        // Stopped before the steps run, because they may process events and a further tick would
        // run them twice. The timer is deleted later since this code runs inside its own signal.
        timer->stop();
        timer->deleteLater();
        steps(dialog);
    });
    timer->start();
}

QStringList listed(QListView* list) {
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row) names << list->model()->index(row, 0).data().toString();
    return names;
}

// Members are destroyed in reverse order: the view goes before the home whose context it uses, and
// the home before the folder. The list and search pointers belong to the view and are valid only
// as long as it lives.
struct Screen {
    DirectoryViewDataRoot root;
    std::unique_ptr<app::AccountingHome> home;
    std::unique_ptr<app::DirectoryView> view;
    QListView* list = nullptr;
    QLineEdit* search = nullptr;

    explicit Screen(const std::vector<app::Contact>& contacts) {
        qtApp();
        app::AppLanguage::select("pt");
        app::Ledger ledger(root.folder());
        // The contacts are written before the home exists, so its opening finds them in place.
        for (const auto& contact : contacts) ledger.addContact(contact);
        home = std::make_unique<app::AccountingHome>();
        // ASSERT_TRUE returns from the function it is in and cannot be used in a constructor,
        // hence EXPECT_TRUE. The tests check the pointers set below before using them.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !home->loading(); }, 10000));
        app::AppLanguage::select("pt"); // the opening follows the system's language
        view = std::make_unique<app::DirectoryView>(home->context(), true);
        view->resize(420, 480);
        view->show();
        list = view->findChild<QListView*>("directory-list");
        search = view->findChild<QLineEdit*>("directory-search");
    }
};

} // namespace

TEST(DirectoryView, RenamingACustomerKeepsItsIdentityAndClearsTheSearch) {
    // Two contacts share the name Ana and differ in being a customer. The view lists customers, so
    // two names are expected, not three.
    Screen screen({{"Ana", true, std::nullopt}, {"Bruno", true, std::nullopt}, {"Ana", false, std::nullopt}});
    ASSERT_TRUE(screen.list && screen.search);
    EXPECT_EQ(listed(screen.list), (QStringList{"Ana", "Bruno"}));
    // Lower-case "an" finds "Ana" but not "Bruno", so the search ignores case, and row 0 is Ana
    // for the click further down.
    QTest::keyClicks(screen.search, "an");
    EXPECT_EQ(listed(screen.list), QStringList{"Ana"});
    EXPECT_EQ(screen.home->selection().directorySearch, "an");

    QSignalSpy renamed(screen.view.get(), &app::DirectoryView::contactRenamed);
    // These steps run during the click on the pencil below. The assertion in them leaves the
    // lambda only, not the test.
    onDialog([](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>("contact-name");
        auto* save = dialog->findChild<QPushButton*>("contact-save");
        ASSERT_TRUE(field && save);
        EXPECT_EQ(field->text(), "Ana");
        // An empty name is refused in the dialog, which stays open.
        field->clear();
        QTest::mouseClick(save, Qt::LeftButton);
        auto* error = dialog->findChild<QLabel*>("contact-name-error");
        EXPECT_EQ(error->text(), "Informe o nome.");
        EXPECT_TRUE(dialog->isVisible());
        // The spaces around the name must be gone in the list and in the signal, which both expect
        // "Ana Paula".
        QTest::keyClicks(field, "  Ana Paula ");
        QTest::keyClick(field, Qt::Key_Return);
    });
    const QRect row = screen.list->visualRect(screen.list->model()->index(0, 0));
    // The pencil is reached by its position in the row. visualRect answers in viewport
    // coordinates, so the click goes to the viewport and not to the list itself.
    QTest::mouseClick(screen.list->viewport(), Qt::LeftButton, {}, app::DirectoryView::editButtonRect(row).center());

    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(screen.list).contains("Ana Paula"); }, 10000));
    EXPECT_EQ(screen.home->lastNotice(), "Nome atualizado. Os lançamentos foram preservados.");
    EXPECT_TRUE(screen.search->text().isEmpty());
    ASSERT_EQ(renamed.count(), 1);
    // The signal carries the old name at index 1 and the new one at index 2.
    EXPECT_EQ(renamed[0][1].toString(), "Ana");
    EXPECT_EQ(renamed[0][2].toString(), "Ana Paula");
    // The supplier of the same name is another record and keeps its name.
    bool supplierKept = false;
    for (const auto& contact : app::Ledger(screen.root.folder()).readContacts()) {
        if (!contact.isCustomer && contact.name == "Ana") supplierKept = true;
        EXPECT_FALSE(contact.isCustomer && contact.name == "Ana");
    }
    EXPECT_TRUE(supplierKept);
}

TEST(DirectoryView, RegisterStartsFromTheSearchAndRefusesAKnownName) {
    Screen screen({{"Ana", true, std::nullopt}});
    ASSERT_TRUE(screen.list && screen.search);
    // " ana " counts as the known name "Ana": outer spaces and case are ignored. The dialog then
    // starts with "ana", trimmed but with its case as typed.
    QTest::keyClicks(screen.search, " ana ");
    EXPECT_EQ(screen.view->findChild<QLabel*>("directory-line")->text(), "Este nome já está na lista.");

    onDialog([](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>("contact-name");
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), "ana");
        QTest::mouseClick(dialog->findChild<QPushButton*>("contact-save"), Qt::LeftButton);
        EXPECT_EQ(dialog->findChild<QLabel*>("contact-name-error")->text(), "Este nome já está na lista.");
        // The refusal left the dialog open, so the same field can take another name. The list
        // later shows it without the trailing space.
        field->setText("Carla ");
        QTest::mouseClick(dialog->findChild<QPushButton*>("contact-save"), Qt::LeftButton);
    });
    QTest::mouseClick(screen.view->findChild<QPushButton*>("directory-register"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(screen.list).contains("Carla"); }, 10000));
    EXPECT_EQ(screen.home->lastNotice(), "Cliente cadastrado.");
    EXPECT_TRUE(screen.search->text().isEmpty());
}

TEST(DirectoryView, DeletingAsksFirstAndKeepsTheOtherNames) {
    Screen screen({{"Ana", true, std::nullopt}, {"Bruno", true, std::nullopt}});
    ASSERT_TRUE(screen.list);
    // The row's place is worked out anew at each call, and row 0 is Ana both times.
    const auto clickBin = [&] {
        const QRect row = screen.list->visualRect(screen.list->model()->index(0, 0));
        QTest::mouseClick(screen.list->viewport(), Qt::LeftButton, {}, app::DirectoryView::deleteButtonRect(row).center());
    };
    onDialog([](QWidget* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>("contact-cancel"), Qt::LeftButton); });
    clickBin();
    // After a cancel there is no change to wait for, so background work is brought to an end
    // before the list is compared.
    finishWorkers();
    EXPECT_EQ(listed(screen.list), (QStringList{"Ana", "Bruno"}));

    onDialog([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("contact-delete-confirm"), Qt::LeftButton);
    });
    clickBin();
    // Comparing the whole list proves both that Ana has gone and that Bruno has stayed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(screen.list) == QStringList{"Bruno"}; }, 10000));
    EXPECT_EQ(screen.home->lastNotice(), "Cadastro excluído.");
}

// The pencil and the bin by keyboard: the arrows pick the name, Right/Tab
// the button, Return presses it, Delete asks to delete the current name.
TEST(DirectoryView, KeysReachThePencilAndTheBinOfTheRightName) {
    const std::string longName = "Cooperativa Agrícola de Produtores Orgânicos do Vale do Rio Doce e Região Serrana";
    Screen screen({{"Ana", true, std::nullopt}, {longName, true, std::nullopt}});
    ASSERT_TRUE(screen.list);
    screen.view->activateWindow();
    // Keyboard focus needs an active window, so activation comes before setFocus and is waited
    // for.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.view.get()));
    screen.list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.list->hasFocus(); }, 2000));
    ASSERT_EQ(screen.list->currentIndex().row(), 0);
    // Presses the keys and answers the texts of the dialog they open.
    const auto opened = [&](std::initializer_list<Qt::Key> keys) {
        // Shared with the queued steps, which may still be waiting when this call gives up after 5
        // seconds. The window title is added even if empty, so the list is not empty once a dialog
        // has been seen.
        auto seen = std::make_shared<QStringList>();
        onDialog([seen](QWidget* dialog) {
            for (const QLabel* label : dialog->findChildren<QLabel*>()) *seen << label->text();
            for (const QLineEdit* field : dialog->findChildren<QLineEdit*>()) *seen << field->text();
            *seen << dialog->windowTitle();
            dialog->close();
        });
        for (Qt::Key key : keys) QTest::keyClick(screen.list, key);
        // Waits for the dialog to be gone too, so the next keys reach the list again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !seen->isEmpty() && !QApplication::activeModalWidget(); }, 5000));
        return seen->join('\n');
    };
    EXPECT_TRUE(opened({Qt::Key_Return}).contains("Ana")) << "the pencil is the first button";
    // Down picks the long name, Right moves from the pencil to the bin and Space presses it.
    const QString bin = opened({Qt::Key_Down, Qt::Key_Right, Qt::Key_Space});
    EXPECT_TRUE(bin.contains("Excluir cliente?")) << bin.toStdString();
    EXPECT_TRUE(bin.contains(QString::fromStdString(longName)));
    // Up goes back to Ana, and Delete asks about that name whichever button was reached before.
    // "Ana\n" matches where one of the joined texts ends in "Ana".
    const QString deleting = opened({Qt::Key_Up, Qt::Key_Delete});
    EXPECT_TRUE(deleting.contains("Excluir cliente?") && deleting.contains("Ana\n")) << deleting.toStdString();
    // The dialogs so far were closed without confirming, so both names must still be there.
    EXPECT_EQ(listed(screen.list).size(), 2);

    // A deletion keeps the list busy (disabled) while it runs; the keyboard
    // is back on the list once it has ended.
    onDialog([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("contact-delete-confirm"), Qt::LeftButton);
    });
    // Ana is still the current name after the Up above, so the long name is the one that remains,
    // now in row 0.
    QTest::keyClick(screen.list, Qt::Key_Delete);
    // A disabled widget cannot hold the focus, so the wait covers the list being enabled again as
    // well as the shorter list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(screen.list).size() == 1 && screen.list->isEnabled(); }, 10000));
    EXPECT_EQ(screen.view->focusWidget(), screen.list);
    const QString tip = screen.list->model()->index(0, 0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(QString::fromStdString(longName) + "\n")) << "the whole name, which the row cuts";
}
