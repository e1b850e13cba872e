// The home screen used from the keyboard alone and through a screen reader:
// the keyboard stays somewhere after a save, Return and the standard keys
// work, the window asks before a half-typed entry is closed away, and every
// control of the main screens can be reached and read by name.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QWindow>

#include "app/home/ui/accounting_app.h"
#include "app/home/ui/entry_form.h"
#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "entry_test_support.h"
#include "app/shell/ui/focus_keeper.h"
#include "support/accessible_names.h"
#include "support/dialogs.h"
#include "support/mnemonic_checks.h"
#include "support/qt_app.h"

namespace {

class HomeKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        app::AppLanguage::select("pt");
        app::Ledger::open().saveBusiness(app::Business{"Oficina Sato", std::nullopt, app::Usage::commercial});
        window_ = std::make_unique<app::AccountingApp>();
        window_->resize(1120, 900);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        ASSERT_TRUE(waitOpened(home()));
    }

    app::AccountingHome& home() { return *window_->home(); }
    QLineEdit* field(const char* name) { return home().findChild<QLineEdit*>(name); }

    EntryDataRoot root_;
    std::unique_ptr<app::AccountingApp> window_;
};

void typeInto(QWidget* target, const QString& text) {
    ASSERT_NE(target, nullptr);
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(target, text);
}

} // namespace

// Return and Ctrl+S save the entry, and the keyboard is in the description
// afterwards: typing goes on into the next entry.
TEST_F(HomeKeyboard, AfterASaveTheKeyboardStartsTheNextEntry) {
    typeInto(field("entry-description"), "Conta de luz da oficina");
    typeInto(field("entry-amount"), "18500");
    QTest::keyClick(field("entry-amount"), Qt::Key_Return);
    ASSERT_TRUE(waitEntries(home(), 1)) << "Return did not save";
    EXPECT_TRUE(QTest::qWaitFor([&] { return app::focusedControl() == field("entry-description"); }, 3000))
        << "the keyboard went to "
        << (app::focusedControl() ? app::focusedControl()->objectName().toStdString() : "nothing");
    QTest::keyClicks(QApplication::focusWidget(), "Conta de agua");
    EXPECT_EQ(field("entry-description")->text(), "Conta de agua");
    typeInto(field("entry-amount"), "4200");
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Save);
    ASSERT_TRUE(waitEntries(home(), 2)) << "Ctrl+S did not save";
}

// The key shown in a field's label takes the keyboard to the field, on the
// page drawn inside the window's zoom as anywhere else.
TEST_F(HomeKeyboard, TheKeyOfALabelTakesTheKeyboardToItsField) {
    QLineEdit* amount = field("entry-amount");
    ASSERT_NE(amount, nullptr);
    typeInto(field("entry-description"), "Conta de luz");
    QLabel* label = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QLabel* candidate : home().findChildren<QLabel*>()) {
                if (candidate->buddy() == amount && !QKeySequence::mnemonic(candidate->text()).isEmpty())
                    label = candidate;
            }
            return label != nullptr;
        },
        3000))
        << "the amount's label shows no key";
    EXPECT_EQ(::test::drawnText(label->text()), "Valor em ienes");
    const QKeySequence key = QKeySequence::mnemonic(label->text());
    QTest::keyClick(QApplication::focusWidget(), key[0].key(), Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app::focusedControl() == amount; }, 2000))
        << key.toString().toStdString() << " took the keyboard to "
        << (app::focusedControl() ? app::focusedControl()->objectName().toStdString() : "nothing");
}

// A page switch leaves the keyboard on the page shown, not nowhere.
TEST_F(HomeKeyboard, APageSwitchHandsTheKeyboardToThePageShown) {
    typeInto(field("entry-description"), "x");
    home().chooseSection(2);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QWidget* focus = app::focusedControl();
        return focus && focus->isVisible() && home().isAncestorOf(focus);
    }, 3000));
}

// The keyboard is back on the button that opened a dialog once what the
// dialog saved is stored (the page is busy meanwhile), not on the first
// field of the page.
TEST_F(HomeKeyboard, AfterADialogTheKeyboardIsBackOnTheButtonThatOpenedIt) {
    home().chooseSection(2);
    QPushButton* add = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (auto* button : home().findChildren<QPushButton*>("directory-register"))
            if (button->isVisible()) add = button;
        return add != nullptr;
    }, 3000));
    app::giveFocus(add, Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app::focusedControl() == add; }, 2000));
    bool asked = false;
    onNextDialog([&](QDialog& dialog) {
        asked = true;
        auto* name = dialog.findChild<QLineEdit*>("contact-name");
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, "Auto Pecas Sol");
        QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(asked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home().busy(); }, 10000));
    // The window manager gives the window back its activation (the offscreen
    // test platform has none to do it).
    if (!QApplication::activeWindow()) window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::qWait(50);
    EXPECT_EQ(app::focusedControl(), add)
        << "the keyboard went to "
        << (app::focusedControl() ? app::focusedControl()->objectName().toStdString() : "nothing");
}

// Closing the window over a half-typed entry asks; going on editing keeps
// the window and the text.
TEST_F(HomeKeyboard, ClosingOverAHalfTypedEntryAsks) {
    typeInto(field("entry-description"), "Pneus novos");
    bool asked = false;
    onNextDialog([&](QDialog& question) {
        asked = true;
        EXPECT_EQ(question.windowTitle(), QString::fromUtf8("Descartar o que foi preenchido?"));
        QTest::mouseClick(question.findChild<QPushButton*>("discard-keep-editing"), Qt::LeftButton);
    });
    EXPECT_FALSE(window_->close());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(field("entry-description")->text(), "Pneus novos");
    onNextDialog([&](QDialog& question) {
        QTest::mouseClick(question.findChild<QPushButton*>("discard-confirm"), Qt::LeftButton);
    });
    EXPECT_TRUE(window_->close());
}

namespace {

using test::unnamedControls;

bool reaches(QWidget& window, const QWidget* target) {
    QList<QAccessibleInterface*> seen;
    test::walkAccessible(QAccessible::queryAccessibleInterface(&window), seen);
    for (QAccessibleInterface* control : seen) {
        if (control->object() == target) return true;
    }
    return false;
}

} // namespace

// The page drawn in the zoom view is part of the window's tree, its parent
// the view: the controls are not in a detached object.
TEST_F(HomeKeyboard, AScreenReaderFindsThePageInsideTheWindow) {
    QLineEdit* description = field("entry-description");
    ASSERT_TRUE(reaches(*window_, description));
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(&home());
    ASSERT_NE(page->parent(), nullptr);
    EXPECT_NE(page->parent()->object(), qApp) << "the page hangs off the application, not the window";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window_.get())->text(QAccessible::Name),
              QString::fromUtf8("Tolvek Veículos"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(description)->text(QAccessible::Name), "Descrição");
    auto* amount = QAccessible::queryAccessibleInterface(field("entry-amount"));
    EXPECT_EQ(amount->text(QAccessible::Name), "Valor em ienes");
    EXPECT_EQ(home().findChild<QWidget*>("entry-category")->accessibleName(), QString::fromUtf8("Classificação fiscal (区分)"));
}

// Every focusable control of the main screens has a name a screen reader
// can read (icon buttons by what they do, fields by their labels).
TEST_F(HomeKeyboard, EveryControlOfTheMainScreensHasAName) {
    struct Screen {
        const char* name;
        std::function<void(app::AccountingHome&)> open;
    };
    const std::vector<Screen> screens = {
        {"dashboard", [](app::AccountingHome& home) { home.chooseSection(0); }},
        {"history", [](app::AccountingHome& home) { home.chooseSection(1); }},
        {"suppliers", [](app::AccountingHome& home) { home.chooseSection(2); }},
        {"customers", [](app::AccountingHome& home) { home.chooseSection(3); }},
        {"profile", [](app::AccountingHome& home) { home.editCompany(); }},
        {"accounts", [](app::AccountingHome& home) { home.showInfo(app::AppInfo::finance); }},
        {"assets", [](app::AccountingHome& home) { home.showInfo(app::AppInfo::assets); }},
        {"backup", [](app::AccountingHome& home) { home.showInfo(app::AppInfo::backup); }},
        {"categories", [](app::AccountingHome& home) { home.openCatalog(); }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.open(home());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !home().busy(); }, 10000));
        QTest::qWait(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(unnamedControls(*window_).join(", ").toStdString(), "");
    }
}

// Tab follows the reading order of the wide home: the entry form at the left
// before the month list at the right.
TEST_F(HomeKeyboard, TabReachesTheEntryFormBeforeTheMonthList) {
    QWidget* month = home().findChild<QWidget*>("dashboard-month");
    QWidget* description = field("entry-description");
    ASSERT_NE(month, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home().frame().wide(); }, 3000));
    int at = 0, monthAt = -1, descriptionAt = -1;
    for (QWidget* widget = home().nextInFocusChain(); widget && widget != &home() && at < 5000;
         widget = widget->nextInFocusChain(), ++at) {
        if (widget == month) monthAt = at;
        if (widget == description) descriptionAt = at;
    }
    ASSERT_GE(monthAt, 0);
    ASSERT_GE(descriptionAt, 0);
    EXPECT_LT(descriptionAt, monthAt);
}

// The arrows walk the section buttons and keep the keyboard on them; the
// menu lists the sections too.
TEST_F(HomeKeyboard, TheArrowsWalkTheSections) {
    auto* painel = home().findChild<QAbstractButton*>("home-section-0");
    QAbstractButton* shown = nullptr;
    for (auto* button : home().findChildren<QAbstractButton*>("home-section-0")) {
        if (button->isVisible()) shown = button;
    }
    ASSERT_NE(painel, nullptr);
    ASSERT_NE(shown, nullptr);
    shown->setFocus(Qt::TabFocusReason);
    for (int section : {1, 2, 3}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_TRUE(QTest::qWaitFor([&] { return home().selection().section == section; }, 2000)) << section;
        ASSERT_NE(app::focusedControl(), nullptr);
        EXPECT_EQ(app::focusedControl()->objectName(), QString("home-section-%1").arg(section));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_TRUE(QTest::qWaitFor([&] { return home().selection().section == 2; }, 2000));
    emit home().frame().menuWanted();
    QStringList entries;
    for (QAction* action : home().frame().menu()->actions()) entries << ::test::drawnText(action->text());
    for (const char* section : {"Histórico", "Fornecedor", "Cliente"}) EXPECT_TRUE(entries.contains(QString::fromUtf8(section))) << section;
}

// Tab pressed from the description walks the whole form in its reading
// order, then the month list, and goes on out of the page to the header:
// the keyboard never circles inside a part of the screen.
TEST_F(HomeKeyboard, TabFromTheDescriptionWalksTheFormThenLeavesIt) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return home().frame().wide(); }, 3000));
    app::giveFocus(field("entry-description"), Qt::TabFocusReason);
    QStringList visited;
    QSet<QWidget*> passed;
    for (int press = 0; press < 200; ++press) {
        QWidget* control = app::focusedControl();
        ASSERT_NE(control, nullptr) << visited.join(", ").toStdString();
        if (passed.contains(control)) break;
        passed.insert(control);
        visited << control->objectName();
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
    }
    const QStringList inOrder{"entry-description", "entry-category", "entry-contact", "entry-amount",
                              "entry-date",        "entry-save",     "dashboard-month", "home-menu"};
    qsizetype at = -1;
    for (const QString& name : inOrder) {
        const qsizetype found = visited.indexOf(name);
        EXPECT_GT(found, at) << name.toStdString() << " in " << visited.join(", ").toStdString();
        at = std::max(at, found);
    }
}

// Ctrl+S while another action still runs says so at the bottom edge and
// keeps what was typed; asked again once it ended, the entry is saved.
TEST_F(HomeKeyboard, ASaveAskedWhileAnotherActionRunsSaysSoAndWorksWhenAskedAgain) {
    typeInto(field("entry-description"), "Conta de luz da oficina");
    typeInto(field("entry-amount"), "18500");
    std::atomic<bool> release{false};
    ASSERT_TRUE(home().run([&release](app::Ledger&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }, "another action", {}, false));
    ASSERT_TRUE(home().busy());
    QTest::keySequence(QGuiApplication::focusWindow(), QKeySequence::Save);
    EXPECT_EQ(home().lastNotice().toStdString(), "Outra operação ainda está em andamento. Nada foi salvo e o que você "
                                                 "digitou continua aqui: tente de novo em instantes.");
    EXPECT_EQ(field("entry-description")->text(), "Conta de luz da oficina");
    EXPECT_EQ(field("entry-amount")->text(), "18500");
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home().busy(); }, 10000));
    QTest::keySequence(QGuiApplication::focusWindow(), QKeySequence::Save);
    EXPECT_TRUE(waitEntries(home(), 1)) << "asked again, the entry was not saved";
}
