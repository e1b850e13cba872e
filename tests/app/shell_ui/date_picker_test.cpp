/*
 * Drives pickCalendarDate through its dialog and checks the day it hands back. Each test registers
 * a handler with onNextDialog before making the call; the handler finds the calendar and buttons
 * by object name, acts as the user would and sees the dialog closed. The answer is a day of the
 * range, or std::nullopt when the dialog is cancelled. Values needed afterwards are copied into
 * locals outside the handler and compared once the call has returned.
 */
#include "app/shell/ui/date_picker.h"

#include <gtest/gtest.h>

#include <vector>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QTest>
#include <QDialog>
#include <QPushButton>
#include <QWidget>

#include "app/i18n/app_language.h"
#include "support/dialogs.h"
#include "support/mnemonic_checks.h"
#include "support/qt_app.h"

namespace app {
namespace {

class DatePickerTest : public ::testing::Test {
protected:
    void SetUp() override { AppLanguage::select("pt"); }

    // Declared before parent because members are built in declaration order and a QWidget needs
    // the QApplication to exist.
    QApplication& qt = qtApp();
    QWidget parent;
};

TEST_F(DatePickerTest, CalendarKeepsItsRangeAndOnlyOkPicks) {
    struct Case {
        const char* button;
        QDate chosen;
        std::optional<QDate> expected;
    };
    const std::vector<Case> cases{
        {"date-picker-ok", QDate(2026, 4, 30), QDate(2026, 4, 30)},
        {"date-picker-ok", QDate(), QDate(2026, 3, 10)}, // nothing chosen: the start day
        {"date-picker-cancel", QDate(2026, 4, 30), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QString confirm;
        onNextDialog([&](QDialog& dialog) {
            auto* calendar = dialog.findChild<QCalendarWidget*>("date-picker");
            ASSERT_NE(calendar, nullptr);
            EXPECT_EQ(calendar->minimumDate(), QDate(2026, 3, 1));
            EXPECT_EQ(calendar->maximumDate(), QDate(2090, 12, 31));
            EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 10));
            if (c.chosen.isValid()) calendar->setSelectedDate(c.chosen);
            confirm = dialog.findChild<QPushButton*>("date-picker-ok")->text();
            dialog.findChild<QPushButton*>(c.button)->click();
        });
        EXPECT_EQ(pickCalendarDate(&parent, QDate(2026, 3, 1), QDate(2090, 12, 31), QDate(2026, 3, 10),
                                   QStringLiteral("Selecionar")),
                  c.expected);
        // The button text may carry a mnemonic mark, so the words as drawn are compared.
        EXPECT_EQ(::test::drawnText(confirm), "Selecionar");
    }
}

// Digits typed into the calendar pick no date of their own: the day stays
// the one shown until a day is chosen.
TEST_F(DatePickerTest, TypedDigitsPickNoDate) {
    onNextDialog([&](QDialog& dialog) {
        auto* calendar = dialog.findChild<QCalendarWidget*>("date-picker");
        ASSERT_NE(calendar, nullptr);
        QWidget* view = calendar->findChild<QAbstractItemView*>();
        ASSERT_NE(view, nullptr);
        view->setFocus();
        // Read as a date, these digits are 1 January 1900, the first day of the range passed
        // below, so a typed date that got through would not be hidden by clamping.
        QTest::keyClicks(view, "19000101");
        QTest::keyClick(view, Qt::Key_Return);
        // Return may have closed the dialog already; Ok is pressed only if it is still open, so
        // the call below returns either way.
        if (dialog.isVisible()) dialog.findChild<QPushButton*>("date-picker-ok")->click();
    });
    EXPECT_EQ(pickCalendarDate(&parent, QDate(1900, 1, 1), QDate(2090, 12, 31), QDate(2026, 3, 10),
                               QStringLiteral("Selecionar")),
              QDate(2026, 3, 10));
}

// A day the caller cannot take never comes back: a start outside the range
// or none opens on the nearest day allowed, and whatever is typed into the
// calendar, Return answers a day of the range and Escape none.
TEST_F(DatePickerTest, AStartOutsideTheRangeAndTypedKeysStillAnswerADayOfTheRange) {
    struct Case {
        QDate start;
        QString typed;
        Qt::Key key;
        QDate shown;  // the day the calendar opens on
        std::optional<QDate> expected;
    };
    const QDate earliest(2026, 1, 1);
    const QDate latest(2026, 12, 31);
    const QDate today = QDate::currentDate();
    // With no start given the calendar opens on today, limited to the range: a day before 2026
    // gives 1 January 2026, a day after it 31 December 2026. Working it out here keeps the
    // expectation right whatever day the test runs.
    const QDate todayInRange = today < earliest ? earliest : (today > latest ? latest : today);
    const std::vector<Case> cases{
        {QDate(2099, 12, 31), QStringLiteral("31022026"), Qt::Key_Return, latest, latest},
        {QDate(1900, 1, 1), QStringLiteral("abc"), Qt::Key_Return, earliest, earliest},
        {QDate(), QStringLiteral("12/13/2026"), Qt::Key_Return, todayInRange, todayInRange},
        {QDate(2026, 6, 15), QString(300, QChar('9')), Qt::Key_Escape, QDate(2026, 6, 15), std::nullopt},
        {QDate(2099, 12, 31), QStringLiteral("-1500"), Qt::Key_Escape, latest, std::nullopt},
    };
    for (const Case& c : cases) {
        // Ten characters of the typed text are enough for the trace, as one case types 300 nines.
        SCOPED_TRACE(c.start.toString(Qt::ISODate).toStdString() + " " + c.typed.left(10).toStdString());
        QDate shown;
        onNextDialog([&](QDialog& dialog) {
            auto* calendar = dialog.findChild<QCalendarWidget*>("date-picker");
            ASSERT_NE(calendar, nullptr);
            shown = calendar->selectedDate();
            QWidget* view = calendar->findChild<QAbstractItemView*>();
            ASSERT_NE(view, nullptr);
            view->setFocus();
            QTest::keyClicks(view, c.typed);
            QTest::keyClick(view, c.key);
            // Closes the dialog if the key did not, so a Return that fails to accept shows up as
            // std::nullopt against an expected day.
            if (dialog.isVisible()) dialog.reject();
        });
        EXPECT_EQ(pickCalendarDate(&parent, earliest, latest, c.start), c.expected);
        EXPECT_EQ(shown, c.shown);
    }
}

} // namespace
} // namespace app
