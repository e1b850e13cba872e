/*
 * Drives the backup page as a user would, clicking its buttons and answering its dialogs, and
 * checks the result both on the page and in the data folder. File choosers are passed in as
 * functions, so no system dialog opens, while the page's own dialogs are answered by steps that
 * have to be armed before the click that leads to them. Saving and restoring partly run on
 * workers, so tests wait until the page is idle before they look. Checks of the data open the
 * folder anew and so see what was written, not what the page remembers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "app/store/backup_archive.h"
#include "app/store/backup_page_rules.h"
#include "app/store/backup_save_native.h"
#include "app/store/ui/backup_page.h"
#include "app/store/ui/page_context.h"
#include "core/crypto.h"
#include "support/data_root.h"
#include "support/held_store.h"
#include "support/counting_runner.h"
#include "support/qt_app.h"

namespace fs = std::filesystem;

namespace {

class DataRoot : public TempDataRoot {
public:
    DataRoot() : TempDataRoot("backup-ui") {}
};

// Arms one answer for the next modal dialog. It polls every 20 ms, so it works whether the dialog
// opens inside the click that follows or some time later. It serves a single dialog: a second one
// needs a second call.
void onDialog(std::function<void(QWidget*)> steps) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, steps] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        // Stopped before the steps run, because they may turn the event loop and the timer would
        // then answer the same dialog twice. It is deleted later, as this code runs inside its own
        // signal.
        timer->stop();
        timer->deleteLater();
        steps(dialog);
    });
    timer->start();
}

void click(QWidget* dialog, const char* name) {
    auto* button = dialog->findChild<QPushButton*>(name);
    // Leaves just this helper when the button is missing. The test itself goes on, with the
    // failure recorded.
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Opens the folder with a ledger of its own for every call, so the names come from the stored
// data.
std::vector<std::string> customerNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& contact : app::Ledger(folder).readContacts()) names.push_back(contact.name);
    return names;
}

// Turns the event loop for up to a minute and returns false if the page is still busy by then.
bool waitIdle(app::BackupPage& page) {
    return QTest::qWaitFor([&] { return !page.busy(); }, 60000);
}

using Runner = CountingRunner;

} // namespace

TEST(BackupPage, APasswordBackupRestoresAndLeavesAProtectedRecoveryCopy) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    app::Ledger(root.folder()).addContact({"Ana", true, std::nullopt});
    Runner home;
    const fs::path target = root.path() / "copia.rovezidurera";
    QString suggested;
    // While set, the save chooser returns an empty path, which the page takes as a cancelled
    // dialog.
    bool cancelSave = true;
    app::BackupPage page(home.context(), false,
                         {[&](QWidget*, const QString& name) {
                              suggested = name;
                              return cancelSave ? QString() : QString::fromStdString(target.string());
                          },
                          [&](QWidget*) { return QString::fromStdString(target.string()); }});
    // The page has to be shown, because isVisible is false for widgets in a window that is not,
    // whatever their own state.
    page.show();
    ASSERT_TRUE(waitIdle(page)) << "the status is read first";
    QSignalSpy restored(&page, &app::BackupPage::restored);
    auto* status = page.findChild<QLabel*>("backup-status");
    EXPECT_EQ(status->text(), "Nenhum backup confirmado neste aparelho.");
    EXPECT_FALSE(page.findChild<QPushButton*>("backup-restore-previous")->isVisible());

    // Typing adds to what the fields already hold. Five characters are refused as too short; the
    // added 6 makes 123456, but the repeat still reads 12345 and is refused as different; the last
    // 6 makes both equal. The dialog stays open through both refusals, so the steps go on in the
    // same fields.
    const auto passwordSteps = [](QWidget* dialog) {
        auto* use = dialog->findChild<QCheckBox*>("backup-use-password");
        ASSERT_NE(use, nullptr);
        EXPECT_FALSE(dialog->findChild<QLineEdit*>("backup-password")->isVisible());
        use->setChecked(true);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("backup-password"), "12345");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("backup-password-repeat"), "12345");
        click(dialog, "backup-continue");
        EXPECT_EQ(dialog->findChild<QLabel*>("backup-password-error")->text(), "Use pelo menos 6 caracteres.");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("backup-password"), "6");
        click(dialog, "backup-continue");
        EXPECT_EQ(dialog->findChild<QLabel*>("backup-password-repeat-error")->text(), "As senhas não são iguais.");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("backup-password-repeat"), "6");
        click(dialog, "backup-continue");
    };

    // Cancelling the save dialog leaves no message and no date.
    onDialog(passwordSteps);
    QTest::mouseClick(page.findChild<QPushButton*>("backup-save"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(page));
    EXPECT_TRUE(page.message().isEmpty());
    EXPECT_FALSE(app::Ledger(root.folder()).readBackupDate());
    // Nothing was written, so the home has no reason to read its data again.
    EXPECT_EQ(home.refreshes, 0) << "a cancelled backup reads nothing again";
    EXPECT_TRUE(suggested.startsWith("Tolvek-Revavade-") && suggested.endsWith("Z.rovezidurera"));

    cancelSave = false;
    // Armed again because the first answer was used up by the cancelled attempt.
    onDialog(passwordSteps);
    QTest::mouseClick(page.findChild<QPushButton*>("backup-save"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(page.message(), "Backup salvo no destino escolhido.");
    EXPECT_FALSE(page.findChild<QLabel*>("backup-message")->property("failure").toBool());
    EXPECT_TRUE(status->text().startsWith("Último backup confirmado: "));
    EXPECT_TRUE(app::Ledger(root.folder()).readBackupDate());
    EXPECT_EQ(home.refreshes, 1) << "the home's reminder follows the new date";
    // Reads the written file itself, which shows that the password went into the file and was not
    // just asked for.
    EXPECT_TRUE(app::BackupArchive::requiresPassword(app::readBackupFile(target)));

    // Change the data, then bring the backup back.
    app::Ledger(root.folder()).addContact({"Bruno", true, std::nullopt});
    onDialog([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QCheckBox*>("backup-use-password"), nullptr);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("backup-password"), "123456");
        click(dialog, "backup-continue");
        // Armed after the password has been accepted, so its timer looks for the confirmation and
        // not for the password dialog that is still open before that click.
        onDialog([](QWidget* confirm) {
            const QString text = confirm->findChild<QLabel*>("backup-confirm-text")->text();
            // The counts describe the backup and not the present data: the backup holds Ana alone,
            // while the folder by now holds Ana and Bruno.
            EXPECT_TRUE(text.contains("0 lançamentos, 1 contatos e 0 atividades personalizadas.")) << text.toStdString();
            auto* keep = confirm->findChild<QPushButton*>("backup-cancel");
            ASSERT_NE(keep, nullptr);
            EXPECT_TRUE(keep->isDefault()) << "Return must keep the current data";
            click(confirm, "backup-restore-confirm");
        });
    });
    QTest::mouseClick(page.findChild<QPushButton*>("backup-restore"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(page.message(), "Backup restaurado.");
    EXPECT_EQ(restored.count(), 1);
    // Bruno is gone, so a restore replaces the data and does not merge it.
    EXPECT_EQ(customerNames(root.folder()), std::vector<std::string>{"Ana"});
    EXPECT_TRUE(page.findChild<QPushButton*>("backup-restore-previous")->isVisible());

    // The recovery copy holds the data of before, under the same password.
    const app::Ledger reopened(root.folder());
    const core::Bytes recovery = app::readBackupFile(reopened.recoveryBackup());
    ASSERT_TRUE(app::BackupArchive::requiresPassword(recovery));
    // Two records, Ana and Bruno, are the data as it stood just before the restore. They open with
    // the password typed for the restored backup.
    EXPECT_EQ(app::BackupArchive::decrypt(recovery, "123456").records().size(), 2u);
}

TEST(BackupPage, AWrongPasswordShowsTheRefusalAndChangesNothing) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    const fs::path file = root.path() / "outro.rovezidurera";
    app::saveBackupFile(file, "outro.rovezidurera",
                         app::BackupArchive(core::DateTime::nowUtc(), {}).encrypt("correta1"));
    app::Ledger(root.folder()).addContact({"Ana", true, std::nullopt});
    Runner home;
    app::BackupPage page(home.context(), false, {{}, [&](QWidget*) { return QString::fromStdString(file.string()); }});
    page.show();
    ASSERT_TRUE(waitIdle(page));
    // No answer is armed for a confirmation, since a wrong password has to stop the restore before
    // that question.
    onDialog([](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>("backup-password"), "errada");
        click(dialog, "backup-continue");
    });
    QTest::mouseClick(page.findChild<QPushButton*>("backup-restore"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(page.message(), QString::fromStdString(app::tr("A senha está incorreta ou o arquivo foi alterado.")));
    EXPECT_TRUE(page.findChild<QLabel*>("backup-message")->property("failure").toBool()) << "shown as an error";
    EXPECT_EQ(customerNames(root.folder()), std::vector<std::string>{"Ana"});
}

TEST(BackupPage, ARestoreEndsOnlyOnceTheDataIsOpenAgain) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    const fs::path file = root.path() / "simples.rovezidurera";
    app::Ledger(root.folder()).addContact({"Ana", true, std::nullopt});
    app::saveBackupFile(file, "simples.rovezidurera",
                         app::BackupArchive(core::DateTime::nowUtc(), app::Ledger(root.folder()).backupRecords())
                             .encrypt(""));
    Runner home;
    app::BackupPage page(home.context(), false, {{}, [&](QWidget*) { return QString::fromStdString(file.string()); }});
    std::function<void()> reopened;
    // Keeps the callback instead of calling it, which holds the restore at the point where the
    // files are written but the data is not open again.
    page.setOnRestored([&](std::function<void()> done) { reopened = std::move(done); });
    page.show();
    ASSERT_TRUE(waitIdle(page));
    // The first dialog to come is already the confirmation; no password is asked for this file.
    onDialog([](QWidget* confirm) { click(confirm, "backup-restore-confirm"); });
    QTest::mouseClick(page.findChild<QPushButton*>("backup-restore"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(reopened); }, 60000));

    // The data is being opened again: the page still works, with whatever
    // the workers still had to do done and reported.
    finishWorkers();
    // With the workers finished, what still keeps the page busy can only be the callback that has
    // not been called.
    EXPECT_TRUE(page.busy());
    EXPECT_TRUE(page.message().isEmpty());
    EXPECT_FALSE(page.findChild<QPushButton*>("backup-restore")->isEnabled());
    EXPECT_TRUE(home.runner.busy()) << "the home's runner too";
    // Ends the restore within this call: the page and the home's runner are free and the message
    // is set before any event is handled.
    reopened();
    EXPECT_FALSE(page.busy());
    EXPECT_FALSE(home.runner.busy());
    EXPECT_EQ(page.message(), "Backup restaurado.");
    EXPECT_TRUE(page.findChild<QPushButton*>("backup-restore")->isEnabled());
}

TEST(BackupPage, TheRecordsAreReadOffTheUiThread) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    app::Ledger(root.folder()).addContact({"Ana", true, std::nullopt});
    const fs::path target = root.path() / "lento.rovezidurera";
    Runner home;
    int saveDialogs = 0;
    int openDialogs = 0;
    // The chooser needs the page, which does not exist yet when the chooser is passed to its
    // constructor. The pointer is filled in right after, before a dialog can open.
    app::BackupPage* shown = nullptr;
    bool busyWhileChoosing = false;
    app::BackupPage page(home.context(), false,
                         {[&](QWidget*, const QString&) {
                              ++saveDialogs;
                              busyWhileChoosing = shown->busy();
                              return QString::fromStdString(target.string());
                          },
                          [&](QWidget*) {
                              ++openDialogs;
                              return QString();
                          }});
    shown = &page;
    page.show();
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(page.findChild<QLabel*>("backup-status")->text(), "Nenhum backup confirmado neste aparelho.");

    // Another program holds the data folder: reading the records waits on
    // the worker while the screen keeps turning.
    auto other = std::make_unique<HeldStore>(root.folder());
    onDialog([](QWidget* dialog) { click(dialog, "backup-continue"); });
    QTest::mouseClick(page.findChild<QPushButton*>("backup-save"), Qt::LeftButton);
    // Waits for the options dialog to close, since the reading of the records that is to be
    // observed begins after it.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
    bool turned = false;
    // A timer of zero runs on the next turn of the event loop. That it fires while the store is
    // held shows that the UI thread is not the one waiting.
    QTimer::singleShot(0, &page, [&turned] { turned = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 5000));
    EXPECT_TRUE(page.busy());
    EXPECT_FALSE(page.findChild<QPushButton*>("backup-restore")->isEnabled());
    page.findChild<QPushButton*>("backup-restore")->click();
    EXPECT_EQ(openDialogs, 0) << "a click while busy does nothing";
    // The records are read before the user is asked for a place, so no save dialog has come while
    // the store is held.
    EXPECT_EQ(saveDialogs, 0);
    // Lets the waiting read go on. The save dialog follows, and then the writing.
    other.reset();
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_TRUE(busyWhileChoosing) << "the save dialog opens while the page is busy";
    EXPECT_EQ(page.message(), "Backup salvo no destino escolhido.");
    EXPECT_FALSE(app::BackupArchive::requiresPassword(app::readBackupFile(target)));

    // A second page reads the date written by the first.
    app::BackupPage again(home.context(), false);
    ASSERT_TRUE(waitIdle(again));
    EXPECT_TRUE(again.findChild<QLabel*>("backup-status")->text().startsWith("Último backup confirmado: "));
}

TEST(BackupPage, AFileThatIsNoBackupShowsTheRefusalAndKeepsTheData) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    app::Ledger(root.folder()).addContact({"Ana", true, std::nullopt});
    const fs::path file = root.path() / "nada.rovezidurera";
    { std::ofstream(file) << "isto não é um backup"; }
    Runner home;
    app::BackupPage page(home.context(), false, {{}, [&](QWidget*) { return QString::fromStdString(file.string()); }});
    page.show();
    ASSERT_TRUE(waitIdle(page));
    // No dialog answer is armed, because the file has to be refused before a password or a
    // confirmation is asked for.
    QTest::mouseClick(page.findChild<QPushButton*>("backup-restore"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(page));
    EXPECT_FALSE(page.message().isEmpty());
    EXPECT_TRUE(page.findChild<QLabel*>("backup-message")->property("failure").toBool());
    EXPECT_EQ(customerNames(root.folder()), std::vector<std::string>{"Ana"});
    EXPECT_EQ(home.refreshes, 0);
    // The home's runner has to be released on a failure as well, otherwise the home would refuse
    // later actions.
    EXPECT_FALSE(home.runner.busy());
}

// While a restore writes, its bar counts the backup's records and its cancel
// is offered; both go once it ends.
TEST(BackupPage, TheRestoresBarCountsTheRecordsAndItsCancelIsOfferedMeanwhile) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    const fs::path file = root.path() / "contatos.rovezidurera";
    // Thirty contacts with different names give the restore a number of records for the bar to
    // count.
    for (int i = 0; i < 30; ++i) app::Ledger(root.folder()).addContact({"Cliente " + std::to_string(i), true, std::nullopt});
    const app::Ledger::RecordSet records = app::Ledger(root.folder()).backupRecords();
    app::saveBackupFile(file, "contatos.rovezidurera", app::BackupArchive(core::DateTime::nowUtc(), records).encrypt(""));
    Runner home;
    app::BackupPage page(home.context(), false, {{}, [&](QWidget*) { return QString::fromStdString(file.string()); }});
    page.show();
    ASSERT_TRUE(waitIdle(page));
    auto* bar = page.findChild<QProgressBar*>();
    auto* cancel = page.findChild<QPushButton*>("backup-restore-cancel");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(cancel, nullptr);
    int measured = 0;
    bool offered = false;
    // The bar and the cancel button are looked at whenever the bar moves, because both are hidden
    // again when the restore ends and could not be checked afterwards.
    QObject::connect(bar, &QProgressBar::valueChanged, &page, [&] {
        // Keeps the largest maximum seen, so the bar being set to another range before or after
        // the counting does not spoil the result.
        measured = std::max(measured, bar->maximum());
        offered = offered || (cancel->isVisible() && cancel->isEnabled() && cancel->text() == "Cancelar restauração");
    });
    onDialog([](QWidget* confirm) { click(confirm, "backup-restore-confirm"); });
    QTest::mouseClick(page.findChild<QPushButton*>("backup-restore"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(page));
    EXPECT_EQ(page.message(), "Backup restaurado.");
    // The bar's range is the number of records in the backup, so a step of the bar stands for a
    // record.
    EXPECT_EQ(measured, static_cast<int>(records.size()));
    EXPECT_TRUE(offered);
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(bar->isVisible());
}
