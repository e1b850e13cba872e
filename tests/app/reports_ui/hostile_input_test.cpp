// Prepare and its fiscal figures, each field given the values a user may
// type or paste, then saved: nothing throws out of a handler, and what is
// stored is a whole amount the books hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/reports/ui/fiscal_details.h"
#include "app/reports/ui/tax_preparation.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "app/reports/report_entries.h"
#include "support/data_root.h"
#include "support/hostile_input.h"
#include "support/dialogs.h"
#include "support/qt_app.h"
#include "support/typing.h"

namespace app {
namespace {

// Runs the event loop until the screen emits settled, or gives false after 20 seconds. The spy
// sees just what is emitted after it is made, so call this right after showing the screen, before
// anything else lets events run.
template <class Screen>
bool settledOnce(Screen& screen) {
    QSignalSpy spy(&screen, &Screen::settled);
    return spy.wait(20000);
}

// Members are built from top to bottom: the temporary data root exists before Ledger::open() runs,
// and the ledger before the runner that is given it. They are destroyed in the reverse order.
// context() hands out pointers into this object, so a store must outlive the screens made from it.
struct HostileStore {
    TempDataRoot root{"report-hostile"};
    std::optional<Ledger> ledger = Ledger::open();
    BackgroundRunner runner{ledger, {}, {}};
    PageContext context() { return PageContext{&ledger, &runner, {}}; }
};

TEST(HostileInput, PrepareAndTheFiscalFiguresTakeOrRefuseEveryValue) {
    qtApp();
    AppLanguage::select("pt");
    HostileStore store;
    store.ledger->addEntry(test::bookEntry(true, 500'000, "売上（収入）金額", 2026));
    store.ledger->addEntry(test::bookEntry(false, 120'000, "仕入金額", 2026));
    HostileLog log;
    {
        QDialog dialog;
        auto* screen = new TaxPreparation(dialog, {}, 2026, Business{"Oficina Sol"}, store.context(), {});
        (new QVBoxLayout(&dialog))->addWidget(screen);
        dialog.resize(900, 900);
        dialog.show();
        ASSERT_TRUE(settledOnce(*screen));
        // The last argument lets a save come to rest: the workers are finished first, then the
        // event loop runs until the screen is no longer busy.
        hostileForm("prepare", *screen, screen->findChild<QPushButton*>("preparation-save"), log, [screen] {
            finishWorkers();
            EXPECT_TRUE(QTest::qWaitFor([screen] { return !screen->busy(); }, 20000));
        });
    }
    {
        FiscalDetails screen(store.context(), 2026, {}, std::nullopt, std::nullopt, 0);
        screen.resize(900, 900);
        screen.show();
        ASSERT_TRUE(settledOnce(screen));
        hostileForm("fiscal figures", screen, screen.findChild<QPushButton*>("fiscal-save"), log, [&screen] {
            finishWorkers();
            EXPECT_TRUE(QTest::qWaitFor([&screen] { return !screen.busy(); }, 20000));
        });
    }
    log.print();
    // One entry for each of the two forms, which shows that both were really gone through.
    EXPECT_EQ(log.fields.size(), 2u);
    // What was stored is whole yen within what a figure holds.
    const core::Json stored = store.ledger->readFiscalYear(2026);
    ASSERT_TRUE(stored.is_object());
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!it->is_number()) continue;
        EXPECT_TRUE(it->is_number_integer()) << it.key();
        // The limit has fifteen digits and lies below 2^53, so a double holds it exactly and the
        // comparison does not round.
        EXPECT_LE(it->get<double>(), 999'999'999'999'999.0) << it.key();
    }
    EXPECT_EQ(log.failedEvents, 0);
}

// Prepare's two questions over hostile balances: each value typed into a
// balance field, then the blank balances confirmed with Return in the
// question, then a line's sources opened and closed with Return. Nothing
// throws out of a handler; a field the user typed into is no blank
// balance, so its text stays (a refused value is not made a zero).
TEST(HostileInput, PreparesConfirmZerosAndSourceLinesKeepWhatWasTyped) {
    qtApp();
    AppLanguage::select("pt");
    HostileStore store;
    store.ledger->addEntry(test::bookEntry(true, 500'000, "売上（収入）金額", 2026));
    QDialog dialog;
    auto* screen = new TaxPreparation(dialog, {}, 2026, Business{"Oficina Sol"}, store.context(), {});
    (new QVBoxLayout(&dialog))->addWidget(screen);
    dialog.resize(900, 900);
    dialog.show();
    ASSERT_TRUE(settledOnce(*screen));
    screen->changePeriod(2026, TaxRegime::blue);
    QString cashName;
    // Ready once loading is over and an opening balance field exists. It also leaves that field's
    // name in cashName; the loop below looks the field up by name each time, so it does not depend
    // on a widget pointer staying valid.
    const auto balanceShown = [&] {
        if (screen->loading()) return false;
        for (QLineEdit* field : screen->findChildren<QLineEdit*>()) {
            if (field->objectName().contains("Início do ano")) {
                cashName = field->objectName();
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(balanceShown, 20000));
    int failed = 0;
    // Counts the exceptions that the application object catches in event handlers. Those do not
    // reach the EXPECT_NO_THROW checks, which see just what comes out of the call itself.
    const QMetaObject::Connection watch = QObject::connect(
        static_cast<engine::GuardedApplication*>(&qtApp()), &engine::GuardedApplication::eventFailed, &qtApp(),
        [&failed](QObject*) { ++failed; });
    int questions = 0, sources = 0;
    for (const QString& value : hostileValues()) {
        SCOPED_TRACE(value.left(20).toStdString());
        QLineEdit* cash = screen->findChild<QLineEdit*>(cashName);
        ASSERT_NE(cash, nullptr);
        cash->setFocus();
        EXPECT_NO_THROW(pasteInto(cash, value));
        drainEvents();
        // The field may not keep a paste as it was given, so the text it really holds is what the
        // later check compares with.
        const QString typed = cash->text();
        // Turns "amount:X" into "amount-problem:X" by dropping the seven characters of the prefix,
        // so the label belongs to the same balance.
        auto* problem = screen->findChild<QLabel*>("amount-problem:" + cashName.mid(int(std::strlen("amount:"))));
        ASSERT_NE(problem, nullptr);
        // Asks whether the label is shown within the screen, whatever the state of the windows
        // around it.
        const bool refused = problem->isVisibleTo(screen);
        // Set up before the click, because a modal question would hold click() until something
        // answers it.
        onNextDialog([&questions](QDialog& question) {
            ++questions;
            QWidget* focus = question.focusWidget() ? question.focusWidget() : &question;
            QTest::keyClick(focus, Qt::Key_Return);
            // A question that ignores Return is recorded as a failure and then closed, so that the
            // remaining values still get their turn.
            if (question.isVisible()) {
                ADD_FAILURE() << "Return left the question open";
                question.reject();
            }
        });
        EXPECT_NO_THROW(child<QPushButton>(*screen, "preparation-confirm-zeros")->click());
        drainEvents();
        QLineEdit* after = screen->findChild<QLineEdit*>(cashName);
        ASSERT_NE(after, nullptr);
        // Spaces alone, if not refused, count as blank and become "0". A text such as "abc" must
        // stand as typed, and so must a refused value, even one whose text trims to nothing.
        if (typed.trimmed().isEmpty() && !refused) {
            EXPECT_EQ(after->text(), "0") << "a blank balance is confirmed as zero";
        } else {
            EXPECT_EQ(after->text(), typed) << "the typed text was replaced";
        }
        // A line's sources, closed with Return.
        QPushButton* line = nullptr;
        for (QPushButton* button : screen->findChildren<QPushButton*>("preparation-line")) {
            if (!line && button->isVisibleTo(screen)) line = button;
        }
        if (line) {
            onNextDialog([&sources](QDialog& shown) {
                ++sources;
                QWidget* focus = shown.focusWidget() ? shown.focusWidget() : &shown;
                QTest::keyClick(focus, Qt::Key_Return);
                if (shown.isVisible()) shown.reject();
            });
            EXPECT_NO_THROW(line->click());
            drainEvents();
        }
        // Back to a blank field for the next value.
        if (QLineEdit* again = screen->findChild<QLineEdit*>(cashName)) again->clear();
        drainEvents();
    }
    // The lambda holds a reference to the local counter while the application object lives on
    // after this test, so the connection has to end here.
    QObject::disconnect(watch);
    // Without these counts a question that failed to open would go unnoticed for typed values,
    // whose text would be unchanged anyway.
    EXPECT_EQ(questions, static_cast<int>(hostileValues().size())) << "every question was met";
    EXPECT_EQ(sources, static_cast<int>(hostileValues().size())) << "every line's sources were met";
    EXPECT_EQ(failed, 0) << "exceptions left event handlers";
}

} // namespace
} // namespace app
