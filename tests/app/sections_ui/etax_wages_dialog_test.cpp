/*
 * Checks the employee wages dialog, where rows per employee are compared with the wage entries in
 * the books. Unlike a list with separate records, its rows are edited in place under names ending
 * in the row index, so a row added after one stored row has the suffix 1. A session ends with rows
 * to save, with one entry to classify again, or with nothing when it is rejected. Adding or
 * deleting a row is followed by drainEvents before the test goes on. Results and labels are copied
 * into locals inside the handler, because the dialog is gone once the call returns.
 */
#include "app/sections/ui/etax_wages_dialog.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "app/i18n/app_language.h"
#include "support/dialogs.h"
#include "support/qt_app.h"
#include "section_dialog_fixture.h"

namespace app {
namespace {

using core::Json;

// A complete, confirmed row that the dialog accepts for 2026. Tests spoil one value at a time,
// such as the year or the months, so a refusal has a single cause.
Json storedRow(std::string id, int year = 2026) {
    return {{"id", std::move(id)}, {"year", year}, {"name", "Sato"}, {"age", 30}, {"months", 12},
            {"salary", 300000}, {"bonus", 0}, {"withholding", 0}, {"not_family_confirmed", true}};
}

Entry wageEntry(std::string id, std::int64_t amount) {
    Entry entry;
    entry.id = std::move(id);
    entry.amount = amount;
    entry.description = "Folha de maio";
    entry.date = core::DateTime::utc(2026, 5, 25);
    entry.category = "給料賃金";
    return entry;
}

class WagesDialogTest : public SectionDialogFixture {
protected:

    // The book total of 500000 equals the two default entries, 300000 + 200000. It is passed
    // separately, so a test that replaces the entries does not change it. The clock is fixed at
    // 900, which makes the id of an added row predictable: WAGE-900.
    std::optional<WagesResult> open(const std::vector<Json>& rows, bool highlight = false) {
        return editEmployeeWages(parent.get(), rows, entries, highlight, 500000, [] { return std::int64_t{900}; });
    }
    static void type(QDialog& dialog, const std::string& name, const char* text) {
        // A missing field is skipped here instead of being dereferenced, so the test goes on to
        // its own checks.
        if (auto* field = child<QLineEdit>(dialog, name.c_str())) field->setText(text);
    }

    std::vector<Entry> entries{wageEntry("lancamento-1", 300000), wageEntry("lancamento-2", 200000)};
};

TEST_F(WagesDialogTest, ARowAddedIsSavedOnceNotFamilyIsConfirmed) {
    // The two flags start at the opposite of what is expected, so a handler that never ran would
    // fail the test.
    bool orangeBefore = false;
    bool orangeAfter = true;
    onNextDialog([&](QDialog& dialog) {
        // At this point the rows hold 300000 against 500000 in the books, so the line is marked as
        // differing.
        orangeBefore = child<QLabel>(dialog, "wage-totals")->property("differs").toBool();
        child<QPushButton>(dialog, "wage-add")->click();
        drainEvents();
        auto* save = child<QPushButton>(dialog, "wage-save");
        type(dialog, "wage-name-1", "Suzuki");
        type(dialog, "wage-age-1", "1000");
        type(dialog, "wage-months-1", "6");
        type(dialog, "wage-salary-1", "180000");
        type(dialog, "wage-bonus-1", "20000");
        type(dialog, "wage-withholding-1", "0");
        orangeAfter = child<QLabel>(dialog, "wage-totals")->property("differs").toBool();
        EXPECT_FALSE(save->isEnabled()); // the new row is not confirmed as not family
        child<QCheckBox>(dialog, "wage-not-family")->setChecked(true);
        // A click on a disabled button does nothing in Qt, so the box must be ticked before this.
        // The save then gets as far as the age check: 1000 is refused under its field and the
        // dialog stays open for the correction to 41.
        save->click();
        drainEvents();
        EXPECT_EQ(child<QLabel>(dialog, "wage-age-1-problem")->text().toStdString(), "Confira a idade");
        type(dialog, "wage-age-1", "41");
        save->click();
    });
    Json unconfirmed = storedRow("WAGE-1");
    // storedRow marks the row as confirmed. With the key removed, the save stays disabled until
    // the handler ticks the box.
    unconfirmed.erase("not_family_confirmed");
    const std::optional<WagesResult> result = open({unconfirmed});
    EXPECT_TRUE(orangeBefore);
    EXPECT_FALSE(orangeAfter); // 300,000 + 180,000 + 20,000 match the books
    ASSERT_TRUE(result && result->rows);
    ASSERT_EQ(result->rows->size(), 2u);
    // The whole row is compared: the typed texts have become numbers, and the one box has set the
    // confirmation on the added row.
    EXPECT_EQ((*result->rows)[1], (Json{{"id", "WAGE-900"}, {"year", 2026}, {"name", "Suzuki"}, {"age", 41},
                                        {"months", 6}, {"salary", 180000}, {"bonus", 20000}, {"withholding", 0},
                                        {"not_family_confirmed", true}}));
}

// Clicking a book entry ends the dialog with that entry and no rows. The row deleted just before
// is therefore not reported: rows stays empty rather than holding an empty list.
TEST_F(WagesDialogTest, AnEntryThatIsNotAWageGoesBackToClassification) {
    onNextDialog([](QDialog& dialog) {
        child<QToolButton>(dialog, "wage-delete-0")->click();
        drainEvents();
        child<QPushButton>(dialog, "wage-entry-lancamento-2")->click();
    });
    const std::optional<WagesResult> result = open({storedRow("WAGE-1")});
    ASSERT_TRUE(result && result->reclassify);
    EXPECT_FALSE(result->rows);
    EXPECT_EQ(result->reclassify->id, "lancamento-2");
}

// A wage entered on 25 May is read back from the books as 15:00 UTC of the
// day before: its line still says 25 May.
TEST_F(WagesDialogTest, ABookWageShowsTheDayItWasEnteredOn) {
    entries = {wageEntry("lancamento-9", 180000)};
    // This is local midnight expressed in UTC. In a zone ahead of UTC, a line built from the
    // stored date without converting it back would begin with 2026-05-24 and fail the check.
    entries[0].date = core::DateTime::local(2026, 5, 25).toUtc();
    QString shown;
    onNextDialog([&shown](QDialog& dialog) {
        // If the button is missing, shown stays empty and the check on the text fails without a
        // crash.
        if (auto* line = child<QPushButton>(dialog, "wage-entry-lancamento-9")) shown = line->text();
        dialog.reject();
    });
    open({});
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("2026-05-25 · Folha de maio\n"))) << shown.toStdString();
}

// The row is sound field by field and differs from the accepted one by its year alone, 2025
// instead of 2026. The refusal therefore appears in the dialog's general error label and not under
// a field.
TEST_F(WagesDialogTest, RowsTheEngineRefusesAreNotSavedAndSayWhy) {
    QString error;
    bool stayed = false;
    onNextDialog([&](QDialog& dialog) {
        child<QPushButton>(dialog, "wage-save")->click();
        drainEvents();
        error = child<QLabel>(dialog, "wage-error")->text();
        stayed = dialog.isVisible();
        dialog.reject();
    });
    EXPECT_FALSE(open({storedRow("WAGE-1", 2025)}));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(error.toStdString(), "Salários de funcionários: linha duplicada ou de outro ano.");
}

TEST_F(WagesDialogTest, NineteenDigitsAreRefusedUnderTheirFieldAndTheTotalsLineStays) {
    QString totals;
    QString salaryProblem;
    QString bonusProblem;
    bool stayed = false;
    onNextDialog([&](QDialog& dialog) {
        child<QPushButton>(dialog, "wage-add")->click();
        drainEvents();
        type(dialog, "wage-name-1", "Suzuki");
        // setText runs the connected handlers before it returns, so an exception from the totals
        // would surface right here. One such number still fits in 64 bits, but two add up to
        // 18000000000000000000, which does not.
        EXPECT_NO_THROW(type(dialog, "wage-salary-1", "9000000000000000000"));
        EXPECT_NO_THROW(type(dialog, "wage-bonus-1", "9000000000000000000"));
        // Read before the save click: the refused fields add nothing, so the total is still the
        // 300000 of the stored row.
        totals = child<QLabel>(dialog, "wage-totals")->text();
        child<QPushButton>(dialog, "wage-save")->click();
        drainEvents();
        salaryProblem = child<QLabel>(dialog, "wage-salary-1-problem")->text();
        bonusProblem = child<QLabel>(dialog, "wage-bonus-1-problem")->text();
        stayed = dialog.isVisible();
        dialog.reject();
    });
    EXPECT_FALSE(open({storedRow("WAGE-1")}));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(totals.toStdString(), "Total no livro: ¥ 500.000 | Total informado por funcionário: ¥ 300.000");
    EXPECT_EQ(salaryProblem.toStdString(), "Informe um número inteiro; nenhum: 0");
    EXPECT_EQ(bonusProblem.toStdString(), "Informe um número inteiro; nenhum: 0");

    // Stored rows whose sum is beyond 64 bits: the line says so.
    Json huge = storedRow("WAGE-2");
    // The largest 64-bit value fits by itself, and adding the 300000 of the other row is what
    // overflows. It comes from a stored row, so the checks on typing are not what has to catch it.
    huge["salary"] = std::numeric_limits<std::int64_t>::max();
    onNextDialog([&](QDialog& dialog) {
        totals = child<QLabel>(dialog, "wage-totals")->text();
        dialog.reject();
    });
    EXPECT_FALSE(open({storedRow("WAGE-1"), huge}));
    EXPECT_EQ(totals.toStdString(),
              "Total no livro: ¥ 500.000 | Total informado por funcionário: Confira o valor em ienes inteiros.");
}

TEST_F(WagesDialogTest, HighlightOpensOnlyTheInvalidRowWithItsMessages) {
    Json invalid = storedRow("WAGE-2");
    invalid["months"] = 13;
    QString message;
    bool validOpen = true;
    onNextDialog([&](QDialog& dialog) {
        // The message may take several rounds of events to appear, so the loop polls for it and
        // gives up after 50 rounds rather than hang. It uses findChild because the label may not
        // exist yet.
        for (int round = 0; round < 50; ++round) {
            auto* problem = dialog.findChild<QLabel*>("wage-months-1-problem");
            if (problem && !problem->text().isEmpty()) break;
            drainEvents();
        }
        message = child<QLabel>(dialog, "wage-months-1-problem")->text();
        // A valid row stays folded, and its name field is then absent from the dialog, not just
        // hidden.
        validOpen = dialog.findChild<QLineEdit*>("wage-name-0") != nullptr;
        dialog.reject();
    });
    EXPECT_FALSE(open({storedRow("WAGE-1"), invalid}, true));
    EXPECT_EQ(message.toStdString(), "De 1 a 12 meses");
    EXPECT_FALSE(validOpen);
}

} // namespace
} // namespace app
