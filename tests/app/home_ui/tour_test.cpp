// A walk through the home screen as a person would use it, saving a picture
// of the window at each step. Disabled by default: run it with
//   TOLVEK_TOUR_DIR=/some/folder home_ui_tests --gtest_also_run_disabled_tests --gtest_filter='*Tour*'
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/i18n/app_language.h"
#include "app/home/ui/accounting_app.h"
#include "app/home/ui/entry_form.h"
#include "app/store/ui/backup_page.h"
#include "entry_test_support.h"
#include "support/qt_app.h"

namespace {

// The name carries the step's number, so the folder lists the pictures in the order of the walk.
// Qt takes the PNG format from the file's suffix.
void snap(QWidget& window, const char* name) {
    const QByteArray dir = qgetenv("TOLVEK_TOUR_DIR");
    QTest::qWait(150); // a picture, not a check: the screen is given time to paint
    window.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Real key events are sent, so the field handles them as it does a person's typing. Selecting
// everything first makes the new text replace what the field holds. A missing field ends only this
// helper: the failure is recorded and the tour goes on.
void type(QWidget& form, const char* name, const QString& text) {
    auto* field = form.findChild<QLineEdit*>(name);
    ASSERT_NE(field, nullptr) << name;
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// The press lands 8 pixels from the left edge, where a check box has its mark; the middle of a
// wide check box may lie outside the part that answers a click.
void click(QWidget& form, const char* name) {
    auto* button = form.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

} // namespace

TEST(DISABLED_Tour, RecordFindRenameAndBackUp) {
    qtApp();
    // With no folder given, snap would write to paths such as "/01-dashboard-empty.png".
    if (qEnvironmentVariableIsEmpty("TOLVEK_TOUR_DIR")) GTEST_SKIP();
    EntryDataRoot root;
    app::AppLanguage::loadTables(TOLVEK_SOURCE_DIR "/assets");
    {
        // The ledger is destroyed at the end of this block, so the window opens a store that
        // already has its business.
        app::Ledger ledger = app::Ledger::open();
        ledger.saveBusiness(app::Business{"Oficina Sato Motors", std::nullopt, app::Usage::commercial});
    }
    app::AccountingApp window;
    window.resize(1120, 940);
    window.show();
    app::AccountingHome& home = *window.home();
    ASSERT_TRUE(waitOpened(home));
    app::AppLanguage::select("pt");
    snap(window, "01-dashboard-empty");

    auto* form = home.findChild<app::EntryForm*>();
    ASSERT_NE(form, nullptr);
    type(*form, "entry-description", "Conta de luz da oficina");
    type(*form, "entry-amount", "18500");
    click(*form, "entry-save");
    ASSERT_TRUE(waitEntries(home, 1));
    snap(window, "02-expense-saved");

    click(*form, "entry-type-income");
    type(*form, "entry-description", "Venda de carro usado");
    type(*form, "entry-contact", "Cliente Tanaka");
    type(*form, "entry-amount", "900000");
    click(*form, "entry-on-term");
    type(*form, "entry-instalments", "3");
    snap(window, "03-income-on-credit-filled");
    click(*form, "entry-save");
    // The button is pressed only if it is on screen. findChild returns hidden buttons too, hence
    // the test of isVisible.
    if (auto* anyway = form->findChild<QPushButton*>("save-pending-anyway"); anyway && anyway->isVisible()) {
        QTest::mouseClick(anyway, Qt::LeftButton);
    }
    ASSERT_TRUE(waitEntries(home, 2));
    snap(window, "04-dashboard-two-entries");

    home.chooseSection(1);
    snap(window, "05-history");

    ASSERT_TRUE(home.run([](app::Ledger& ledger) {
        ledger.renameContact(app::Contact{"Cliente Tanaka", true, std::nullopt}, "Tanaka Shoji");
    }, "Falhou.", [&] { home.refreshAccounting(); }));
    // The list is tested for being empty before front(), which is undefined on an empty one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy() && !home.books().contacts.empty() &&
                                             home.books().contacts.front().name == "Tanaka Shoji"; }, 10000));
    home.chooseSection(3);
    snap(window, "06-customers-renamed");

    home.showInfo(app::AppInfo::backup);
    snap(window, "07-backup-page");

    app::AppLanguage::select("ja");
    home.chooseSection(0);
    snap(window, "08-dashboard-ja");
    home.chooseSection(1);
    snap(window, "09-history-ja");
    app::AppLanguage::select("pt");
    home.chooseSection(0);
    window.resize(430, 720);
    snap(window, "10-phone-preview");
    // 430 is the width just given to the window: a form with a larger minimum could not fit in it.
    EXPECT_LE(window.findChild<QWidget*>() ? home.findChild<app::EntryForm*>()->minimumSizeHint().width() : 0, 430);
}
