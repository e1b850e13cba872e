/*
 * Tests the rental section and the real estate sales by running their dialogs with editRental and
 * editRealEstateSales and comparing the JSON they return. Small builders make book entries, and
 * other helpers read or tick the link tables through their models, so checks cover the text and
 * check state a user would see. Sub-dialogs such as a property, an interest row, a sale or a
 * receipt are handled by nested onNextDialog steps, registered before the click or edit call that
 * sets them off. The amounts in the fixtures are tied together: the rents of a property have to
 * equal the rent booked in the entries, and the receipts plus the balance have to equal the sale
 * price. Changing one of these numbers alone turns an accepted case into a refused one.
 */
#include "app/sections/ui/etax_realty_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemModel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include "app/i18n/app_language.h"
#include "section_dialog_fixture.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Gives an empty string when the label is missing or hidden, so one comparison with QString()
// means that no error is on screen.
QString shownErrorEtaxRealtyDialog(QWidget& dialog, const char* name) {
    auto* error = child<QLabel>(dialog, name);
    return error && error->isVisible() ? error->text() : QString();
}

// An income entry dated 1 June 2026. With 960,000 it matches the property of addProperty, which is
// let for 12 months at 80,000.
Entry rentEntry(std::int64_t amount) {
    Entry entry;
    entry.id = "rent-1";
    entry.isIncome = true;
    entry.category = "賃貸料";
    entry.amount = amount;
    entry.description = "Aluguel";
    // Stored as the start of the local day, which is how the books keep a date.
    entry.date = core::startOfLocalDay(core::CivilDate{std::chrono::year{2026}, std::chrono::month{6}, std::chrono::day{1}});
    return entry;
}

// Starts from the rent entry to share its date, then turns it into an expense with its own id,
// account and description.
Entry expenseEntry(std::string id, const char* category, std::int64_t amount, std::string description) {
    Entry entry = rentEntry(amount);
    entry.id = std::move(id);
    entry.isIncome = false;
    entry.category = category;
    entry.description = std::move(description);
    return entry;
}

// The lines of a link table as shown: the check, the entry (or asset) and its amount.
std::vector<std::string> expenseRows(QDialog& dialog, const char* name = "rental-expense-list") {
    // A line reads like "[x] 2026-06-01 · Internet · 通信費 | ¥ 4.500", so one comparison checks
    // tick, text, amount and order.
    std::vector<std::string> rows;
    auto* table = child<QTableView>(dialog, name);
    // Without the table the result is empty, so the caller's comparison fails instead of the test
    // crashing.
    if (!table) return rows;
    // This is the model the view itself displays, so after a search it holds just the matching
    // rows, in the order shown.
    const QAbstractItemModel& model = *table->model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex entry = model.index(row, 0);
        // The check state belongs to column 0, the same cell as the entry text; column 1 carries
        // the amount.
        const bool ticked = model.data(entry, Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        rows.push_back(std::string(ticked ? "[x] " : "[ ] ") + model.data(entry).toString().toStdString() + " | " +
                       model.data(model.index(row, 1)).toString().toStdString());
    }
    return rows;
}

// Ticks or unticks the shown row whose entry line starts with the date and description.
void tickExpense(QDialog& dialog, const std::string& line, bool on) {
    auto* table = child<QTableView>(dialog, "rental-expense-list");
    QAbstractItemModel& model = *table->model();
    for (int row = 0; row < model.rowCount(); ++row) {
        // Matching by prefix lets callers leave out the account name; the first row that fits is
        // taken.
        if (model.data(model.index(row, 0)).toString().toStdString().starts_with(line)) {
            // The result of setData is not looked at, so a row that refuses its tick passes
            // quietly here and has to be checked through the titles or the saved ids.
            model.setData(model.index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            return;
        }
    }
    // Records a failure without stopping the test, so a misspelt line is reported where it
    // happened.
    ADD_FAILURE() << "no expense line " << line;
}

// Whether the whole widget lies inside the visible part of its dialog's scroll area.
bool inSight(QWidget& widget) {
    // Climbs from the widget to the nearest enclosing scroll area; without one the answer is
    // false.
    for (QWidget* up = widget.parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            QWidget* viewport = scroll->viewport();
            // The widget's corner is translated into viewport coordinates first, because its own
            // position is relative to its parent. A widget cut off at an edge counts as out of
            // sight, since its whole rectangle must fit.
            return widget.isVisible() && viewport->rect().contains(QRect(widget.mapTo(viewport, QPoint()), widget.size()));
        }
    }
    return false;
}

// Sets up its own parent, language and id clock instead of using the shared section fixture.
class RealtyDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs the application object before any widget is created, so this comes ahead of
        // parent.
        qtApp();
        AppLanguage::select("pt");
        parent = std::make_unique<QWidget>();
    }
    // Several tests end with Japanese selected; putting Portuguese back keeps that from leaking
    // into the tests that follow.
    void TearDown() override { AppLanguage::select("pt"); }

    // Adds one property of 80,000 a month through its dialog, then acts on the
    // section dialog.
    void addProperty(QDialog& section, std::function<void(QDialog&)> then) {
        // The continuation is copied because it runs after this lambda has moved on to the section
        // dialog, possibly later than the call of addProperty itself.
        onNextDialog([&section, then](QDialog& record) {
            // Twelve months at 80,000 make 960,000 in rent, with the other kinds of income at
            // zero. Tests that expect a save therefore book a rent entry of exactly 960,000.
            fill(record, {{"address", "Rua 1"}, {"tenant_name", "Kenji"}, {"tenant_address", "Rua 2"},
                          {"contract_from", "2025-04"}, {"contract_to", "2027-03"}, {"monthly1", "80000"},
                          {"months1", "12"}, {"key_money", "0"}, {"premium", "0"}, {"renewal", "0"},
                          {"other_income", "0"}, {"deposit_balance", "0"}});
            child<QPushButton>(record, "rental-property-save")->click();
            // Catches a refused property here, with its message, instead of leaving the next step
            // waiting on a dialog that does not come back.
            EXPECT_EQ(shownErrorEtaxRealtyDialog(record, "rental-property-error"), QString());
            onNextDialog(then, &record);
        }, &section);
        child<QPushButton>(section, "rental-properties-add")->click();
    }

    // A fixed clock value makes the generated ids predictable: the first property gets
    // PROP1780000000000000.
    std::int64_t now = 1'780'000'000'000'000;
    // The lambda reads now through this when an id is drawn, so the fixture must outlive the
    // clock.
    RecordIdClock ids{[this] { return now; }};
    std::unique_ptr<QWidget> parent;
};

// Covers the life of a section: created and saved, reopened and saved without changes, then
// removed, with an unrelated key kept throughout.
TEST_F(RealtyDialogTest, ARentalSectionIsSavedAndReopensUnchanged) {
    const std::vector<Entry> entries = {rentEntry(960000)};
    const core::Json given = {{"pensions", core::Json::array()}};
    onNextDialog([this](QDialog& section) {
        // There is nothing to remove yet, so the button is absent; it is clicked in the last
        // round, when a saved section exists.
        EXPECT_EQ(section.findChild<QPushButton*>("rental-remove"), nullptr);
        addProperty(section, [](QDialog& again) {
            child<QCheckBox>(again, "rental-confirmation")->setChecked(true);
            child<QPushButton>(again, "rental-save")->click();
            // Still readable after the save click, and must be empty; a refusal would show its
            // text in the failure.
            EXPECT_EQ(shownErrorEtaxRealtyDialog(again, "rental-error"), QString());
        });
    });
    const std::optional<core::Json> saved = editRental(parent.get(), given, {}, entries, ids);
    ASSERT_TRUE(saved);
    EXPECT_EQ(given, (core::Json{{"pensions", core::Json::array()}}));
    EXPECT_EQ((*saved)["rental"]["properties"][0]["id"], "PROP1780000000000000");

    onNextDialog([](QDialog& section) {
        // The section remembers its confirmation, so saving again needs no new tick, unlike a
        // reopened sale further down.
        EXPECT_TRUE(child<QCheckBox>(section, "rental-confirmation")->isChecked());
        child<QPushButton>(section, "rental-save")->click();
    });
    const std::optional<core::Json> reopened = editRental(parent.get(), *saved, {}, entries, ids);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->dump(), saved->dump());

    // One click both removes the section and ends the edit with a result.
    onNextDialog([](QDialog& section) { child<QPushButton>(section, "rental-remove")->click(); });
    // Taking the section out must give back exactly the JSON from before it was added, without an
    // empty rental key left behind.
    EXPECT_EQ(editRental(parent.get(), *saved, {}, entries, ids)->dump(), given.dump());
}

// Follows the links between book expenses and the rental through listing, keyboard, search and
// mouse-like ticks, ending with the ids that are saved.
TEST_F(RealtyDialogTest, TheBookExpensesAreListedRentalAccountsFirstSearchedAndLinkedAsBefore) {
    // The order here is deliberately unlike the expected one: 修繕費 and 租税公課 move ahead of 消耗品費 and
    // 通信費 in the table. The rent entry is income and must not be listed at all.
    std::vector<Entry> entries = {rentEntry(960000), expenseEntry("pens", "消耗品費", 1200, "Canetas"),
                                  expenseEntry("roof", "修繕費", 30000, "Telhado"),
                                  expenseEntry("net", "通信費", 4500, "Internet"),
                                  expenseEntry("", "租税公課", 800, "Sem id")};
    // Internet is already linked, so the title starts at 1 and its row is ticked from the
    // beginning.
    const core::Json given = {{"rental", {{"expense_entry_ids", {"net"}}}}};
    onNextDialog([this](QDialog& section) {
        EXPECT_EQ(child<QWidget>(section, "rental-expense-links")->property("title").toString().toStdString(),
                  "Vincular despesas do livro (1)");
        EXPECT_EQ(expenseRows(section), (std::vector<std::string>{
                                            "[ ] 2026-06-01 · Telhado · 修繕費 | ¥ 30.000",
                                            "[ ] 2026-06-01 · Sem id · 租税公課 | ¥ 800",
                                            "[ ] 2026-06-01 · Canetas · 消耗品費 | ¥ 1.200",
                                            "[x] 2026-06-01 · Internet · 通信費 | ¥ 4.500",
                                        }));
        // An entry without an id is shown but cannot be ticked.
        tickExpense(section, "2026-06-01 · Sem id", true);
        // The keyboard reaches the list: Space ticks the current line.
        auto* table = child<QTableView>(section, "rental-expense-list");
        // The key press goes to the table's current line, so focus and current index are set
        // before it is sent.
        table->setFocus();
        // Row 0 is Telhado, so the Space below links the entry "roof".
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Space);
        // Lower case finds "Canetas", so the search ignores case.
        child<QLineEdit>(section, "rental-expense-search")->setText("canetas");
        EXPECT_EQ(expenseRows(section), (std::vector<std::string>{"[ ] 2026-06-01 · Canetas · 消耗品費 | ¥ 1.200"}));
        // The total of 4 includes the entry without an id; the filter narrows the first number
        // alone.
        EXPECT_EQ(child<QLabel>(section, "rental-expense-count")->text().toStdString(), "1 de 4 despesa(s)");
        // Ticked while the other rows are filtered out; their links have to survive the search.
        tickExpense(section, "2026-06-01 · Canetas", true);
        child<QLineEdit>(section, "rental-expense-search")->clear();
        tickExpense(section, "2026-06-01 · Internet", false);
        // The count runs 1 for Internet, 2 with Telhado, 3 with Canetas, and back to 2 once
        // Internet is unticked. The attempt on the entry without an id added nothing.
        EXPECT_EQ(child<QWidget>(section, "rental-expense-links")->property("title").toString().toStdString(),
                  "Vincular despesas do livro (2)");
        EXPECT_EQ(expenseRows(section, "rental-asset-list"),
                  (std::vector<std::string>{"[ ] Prédio | ¥ 1.000.000 · 2020-04-01"}));
        // The assets sit in a separate table with its own title and count, so linking one leaves
        // the expense count alone.
        auto* assets = child<QTableView>(section, "rental-asset-list");
        assets->model()->setData(assets->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        EXPECT_EQ(child<QWidget>(section, "rental-asset-links")->property("title").toString().toStdString(),
                  "Bens alugados do cadastro (1)");
        // Linked expenses stand in for the typed ones, which are hidden.
        EXPECT_FALSE(child<QWidget>(section, "rental-expenses")->isVisible());
        // The section needs a property whose rent agrees with the booked 960,000 before it can be
        // saved with its links.
        addProperty(section, [](QDialog& again) {
            child<QCheckBox>(again, "rental-confirmation")->setChecked(true);
            child<QPushButton>(again, "rental-save")->click();
            EXPECT_EQ(shownErrorEtaxRealtyDialog(again, "rental-error"), QString());
        });
    });
    // The one asset in the register; its name, cost and purchase date make up the row "[ ] Prédio
    // | ¥ 1.000.000 · 2020-04-01" expected above.
    FixedAsset building;
    building.id = "A1";
    building.name = "Prédio";
    building.cost = 1000000;
    building.purchaseDate = core::CivilDate{std::chrono::year{2020}, std::chrono::month{4}, std::chrono::day{1}};
    const std::optional<core::Json> saved = editRental(parent.get(), given, {building}, entries, ids);
    ASSERT_TRUE(saved);
    // "net" was linked in the input and is gone, and the entry without an id never got in. The ids
    // are saved in the order of the table, Telhado before Canetas.
    EXPECT_EQ((*saved)["rental"]["expense_entry_ids"], (core::Json{"roof", "pens"}));
    EXPECT_EQ((*saved)["rental"]["asset_ids"], (core::Json{"A1"}));
}

// The books keep an entry's day as the instant of its local midnight, read
// back in UTC (15:00 of the day before in Tokyo): each list still shows the
// day the user picked, at the first and the last moment of a day.
TEST_F(RealtyDialogTest, ABookExpenseShowsTheDayItWasEnteredOn) {
    // In Tokyo, nine hours ahead of UTC, midnight of 15 June is 15:00 on 14 June, and 8:59 on 1
    // January is 23:59 on 31 December of the year before. Showing the UTC date would be a day off
    // there. The last case, 23:59 on 31 December, would slip into the next year if the hours were
    // added twice.
    const struct Case {
        core::DateTime when;
        const char* shown;
    } cases[] = {
        {core::startOfLocalDay(core::CivilDate{std::chrono::year{2026}, std::chrono::month{6}, std::chrono::day{15}}).toUtc(),
         "[ ] 2026-06-15 · Telhado · 修繕費 | ¥ 30.000"},
        {core::DateTime::local(2026, 1, 1, 8, 59).toUtc(), "[ ] 2026-01-01 · Telhado · 修繕費 | ¥ 30.000"},
        {core::DateTime::local(2026, 12, 31, 23, 59).toUtc(), "[ ] 2026-12-31 · Telhado · 修繕費 | ¥ 30.000"},
    };
    for (const Case& c : cases) {
        // Puts the expected line into a failure message, so it is clear which of the cases went
        // wrong.
        SCOPED_TRACE(c.shown);
        Entry repair = expenseEntry("roof", "修繕費", 30000, "Telhado");
        // Replaces the shared date of the builder with the instant under test, already converted
        // to UTC.
        repair.date = c.when;
        std::vector<std::string> shown;
        // The table is read before the reject, while the dialog and its model still exist.
        onNextDialog([&shown](QDialog& section) {
            shown = expenseRows(section);
            section.reject();
        });
        EXPECT_FALSE(editRental(parent.get(), core::Json::object(), {}, {rentEntry(960000), repair}, ids));
        // A single row is expected although two entries were passed, because the rent entry is
        // income.
        EXPECT_EQ(shown, (std::vector<std::string>{c.shown}));
    }
}

// Two refused saves in one dialog: first the missing confirmation, then a negative amount. The
// message has to be scrolled to in both, and the second disappears as soon as the field is
// corrected.
TEST_F(RealtyDialogTest, ARefusalAndAFieldProblemAreScrolledIntoSightAndACorrectedFieldLosesItsProblem) {
    const std::vector<Entry> entries = {expenseEntry("pens", "消耗品費", 1200, "Canetas")};
    onNextDialog([](QDialog& section) {
        // A small window makes the form taller than the viewport, without which the checks of what
        // is in sight would prove nothing.
        section.resize(760, 600);
        child<QPushButton>(section, "rental-save")->click();
        // Lets pending layout and scrolling happen before positions are measured.
        QCoreApplication::processEvents();
        QLabel* error = child<QLabel>(section, "rental-error");
        EXPECT_EQ(error->text().toStdString(), "Confirme os comprovantes e a separação do negócio.");
        EXPECT_TRUE(inSight(*error));

        // Moves back to the top of the form, so the second refusal starts from a known position.
        child<QScrollArea>(section, "")->ensureVisible(0, 0);
        child<QCheckBox>(section, "rental-confirmation")->setChecked(true);
        auto* taxes = child<QLineEdit>(section, "taxes");
        // A negative amount can be typed but is refused at the save, with a message beside the
        // field.
        taxes->setText("-5");
        // The user is at the end of the form as they save.
        QScrollBar* bar = child<QScrollArea>(section, "")->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        // Proves that the field is out of view before the save, so finding its message in view
        // afterwards must come from scrolling.
        EXPECT_FALSE(inSight(*taxes));
        child<QPushButton>(section, "rental-save")->click();
        QCoreApplication::processEvents();
        QLabel* problem = child<QLabel>(section, "taxes-problem");
        EXPECT_EQ(problem->text().toStdString(), "Informe um inteiro não negativo");
        EXPECT_TRUE(inSight(*problem));
        taxes->setText("500");
        // Checked without another save: editing the field is enough to hide its message.
        EXPECT_FALSE(problem->isVisible());
        // Ends the edit without a result, as nothing valid was saved.
        child<QPushButton>(section, "rental-cancel")->click();
    });
    EXPECT_FALSE(editRental(parent.get(), core::Json::object(), {}, entries, ids));
}

// The input holds just a name and a deductible amount, enough to show the row's text; grouping
// follows the language, with a dot in Portuguese and a comma in Japanese.
TEST_F(RealtyDialogTest, TheInterestRowsShowTheirDeductiblePartAsAnAmount) {
    const core::Json given = {{"rental", {{"interest_rows", {{{"payee_name", "Banco"}, {"deductible", 550000}}}}}}};
    for (const auto& [language, line] : {std::pair{"pt", "Banco · ¥ 550.000"}, std::pair{"ja", "Banco · ¥ 550,000"}}) {
        AppLanguage::select(language);
        std::string shown;
        onNextDialog([&shown](QDialog& section) {
            QWidget* row = child<QWidget>(section, "rental-interest-rows-row-0");
            // If the row or its label is missing, shown stays empty and the comparison below
            // reports it.
            if (QLabel* text = row ? row->findChild<QLabel*>() : nullptr) shown = text->text().toStdString();
            section.reject();
        });
        EXPECT_FALSE(editRental(parent.get(), given, {}, {}, ids));
        EXPECT_EQ(shown, line) << language;
    }
}

// The property brings 960,000 in rent while the entries passed in are empty, so the books say zero
// and the section is refused in both languages.
TEST_F(RealtyDialogTest, RentsThatDoNotMatchTheBooksAreRefusedOnTheErrorLine) {
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        QString shown;
        onNextDialog([&](QDialog& section) {
            addProperty(section, [&shown](QDialog& again) {
                child<QCheckBox>(again, "rental-confirmation")->setChecked(true);
                child<QPushButton>(again, "rental-save")->click();
                // Captured before the cancel, while the refused dialog is still showing its error
                // line.
                shown = shownErrorEtaxRealtyDialog(again, "rental-error");
                EXPECT_TRUE(again.isVisible());
                child<QPushButton>(again, "rental-cancel")->click();
            });
        });
        EXPECT_FALSE(editRental(parent.get(), core::Json::object(), {}, {}, ids));
        EXPECT_EQ(shown.toStdString(),
                  std::string(language) == "ja"
                      ? "入力内容を確認してください（必須項目・金額・日付・帳簿との一致など）。"
                      : "Os aluguéis do cadastro não conferem com os lançamentos do livro (賃貸料/礼金・権利金・更新料/その他). "
                        "Ajuste o cadastro ou os lançamentos.");
    }
}

// The property a refusal of the engine names is marked on its line, with the
// field's label, in each language; the error line keeps its text.
TEST_F(RealtyDialogTest, ThePropertyTheRefusalNamesIsMarkedOnItsLine) {
    // Everything fits except the contract, which starts in 2027-01 and ends in 2026-03. The rent
    // is again 12 times 80,000, so the comparison with the books cannot be what causes the
    // refusal.
    const core::Json property = {{"id", "p1"}, {"kind", "apartment"}, {"use", "residential"}, {"address", "Rua 1"},
                                 {"tenant_name", "Kenji"}, {"tenant_address", "Rua 2"}, {"contract_from", "2027-01"},
                                 {"contract_to", "2026-03"},
                                 {"rent_periods", core::Json::array({{{"months", 12}, {"monthly", 80000}}})}};
    const core::Json given = {{"rental", {{"year", 2026}, {"documents_confirmed", true}, {"not_in_business_income", true},
                                          {"properties", core::Json::array({property})}}}};
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        const bool ja = std::string(language) == "ja";
        QString error;
        QString mark;
        onNextDialog([&](QDialog& section) {
            child<QCheckBox>(section, "rental-confirmation")->setChecked(true);
            // No sub-dialog is opened: the bad property comes from the stored JSON and is met when
            // the section is saved.
            child<QPushButton>(section, "rental-save")->click();
            error = shownErrorEtaxRealtyDialog(section, "rental-error");
            // The number is the row of the property. A missing or hidden mark gives an empty
            // string, which fails the comparison below.
            auto* problem = section.findChild<QLabel*>("rental-properties-problem-0");
            mark = problem && problem->isVisibleTo(&section) ? problem->text() : QString();
            section.reject();
        });
        // The booked rent of 960,000 equals that of the property, leaving the contract dates as
        // the point to refuse.
        EXPECT_FALSE(editRental(parent.get(), given, {}, {rentEntry(960000)}, ids));
        // The Japanese error line is general, so there the mark on the row is what tells the user
        // which field to correct.
        EXPECT_EQ(error.toStdString(), ja ? "入力内容を確認してください（必須項目・金額・日付・帳簿との一致など）。"
                                          : "Período do contrato inválido (AAAA-MM).")
            << language;
        // Of the two dates it is the end of the contract that gets marked, under its label in the
        // chosen language.
        EXPECT_EQ(mark.toStdString(), ja ? "賃貸契約期間（至）YYYY-MM：この項目を確認してください。"
                                         : "Contrato até AAAA-MM: Confira este campo.")
            << language;
    }
}

// The deductible part of 120 is larger than the 100 of interest paid, so the row's own dialog
// refuses it and stays open.
TEST_F(RealtyDialogTest, AnInterestRowOutOfOrderSaysWhy) {
    onNextDialog([](QDialog& section) {
        onNextDialog([&section](QDialog& record) {
            fill(record, {{"payee_name", "Banco"}, {"payee_address", "Tóquio"}, {"interest", "100"},
                          {"deductible", "120"}, {"land_portion", "0"}});
            child<QPushButton>(record, "rental-interest-save")->click();
            EXPECT_TRUE(record.isVisible());
            EXPECT_EQ(shownErrorEtaxRealtyDialog(record, "rental-interest-error").toStdString(),
                      "Juros: parcela dedutível ou de terreno superior aos juros pagos.");
            record.reject();
            // After the row is given up the section comes back and is rejected too, which leads to
            // the empty result below.
            onNextDialog([](QDialog& again) { again.reject(); }, &record);
        }, &section);
        child<QPushButton>(section, "rental-interest-rows-add")->click();
    });
    EXPECT_FALSE(editRental(parent.get(), core::Json::object(), {}, {}, ids));
}

// Fills a land sale of the given price paid by one receipt and the rest
// still to receive, then acts on the sale dialog again.
void fillSale(QDialog& list, const char* proceeds, const char* receivable, std::function<void(QDialog&)> then) {
    // The continuation is copied into the nested lambdas because it runs last, on the sale dialog,
    // after the receipt has been stored.
    onNextDialog([&list, proceeds, receivable, then](QDialog& sale) {
        fill(sale, {{"property_address", "Chiba 1-2"}, {"counterparty_name", "Sato"}, {"counterparty_address", "Chiba"},
                    {"acquired", "2010-04-01"}, {"contract_date", "2026-03-01"}, {"sale_date", "2026-04-01"},
                    {"proceeds", proceeds}, {"purchase_price", "600000"}, {"acquisition_expenses", "0"},
                    {"receivable", receivable}});
        // Registered before the click on "sale-receipts-add", which opens the receipt dialog.
        onNextDialog([&sale, then](QDialog& receipt) {
            // The receipt is fixed at 600,000, so a sale adds up when receivable equals proceeds
            // minus 600,000: 1,000,010 less 400,010 does, 1,000,000 with 0 left does not.
            fill(receipt, {{"date", "2026-04-01"}, {"amount", "600000"}});
            child<QPushButton>(receipt, "sale-receipt-save")->click();
            onNextDialog(then, &receipt);
        }, &sale);
        child<QPushButton>(sale, "sale-receipts-add")->click();
    }, &list);
    // Starts the sequence: sale, then receipt, then the sale again with the caller's step.
    child<QPushButton>(list, "sales-list-add")->click();
}

// Saves a sale that uses the certified cost field, then opens it again, confirms it and expects
// the same JSON.
TEST_F(RealtyDialogTest, ASaleIsSavedWithItsCertifiedEstimateAndReopensUnchanged) {
    onNextDialog([](QDialog& list) {
        fillSale(list, "1000010", "400010", [&list](QDialog& sale) {
            auto* certified = child<QLineEdit>(sale, "certified_estimated_cost");
            // At this price the certified cost is asked for, while the matching building field
            // stays hidden for this sale of land.
            EXPECT_TRUE(certified->isVisibleTo(&sale));
            EXPECT_FALSE(child<QLineEdit>(sale, "certified_building_depreciation")->isVisibleTo(&sale));
            fill(sale, {{"certified_estimated_cost", "50000"}, {"fractional_assessment_reference", "Consulta 2026-05"}});
            child<QCheckBox>(sale, "sale-confirmation")->setChecked(true);
            child<QPushButton>(sale, "sale-save")->click();
            // An empty error means that the sale was accepted; a refusal would appear here with
            // its text.
            EXPECT_EQ(shownErrorEtaxRealtyDialog(sale, "sale-error"), QString());
            // The list has its own save: accepting the sale only returns to the list, and the
            // result is produced by this click.
            onNextDialog([](QDialog& again) { child<QPushButton>(again, "sales-save")->click(); }, &sale);
        });
    });
    const std::optional<core::Json> saved = editRealEstateSales(parent.get(), core::Json::object(), ids);
    ASSERT_TRUE(saved);
    // Refers into saved, so it is valid as long as saved is left unchanged.
    const core::Json& sale = (*saved)["real_estate_sales"][0];
    EXPECT_EQ(sale["certified_estimated_cost"], 50000);
    EXPECT_EQ(sale["receipts"].size(), 1u);

    onNextDialog([](QDialog& list) {
        onNextDialog([&list](QDialog& again) {
            // The confirmation of a sale is not restored, so each edit has to confirm it anew.
            EXPECT_FALSE(child<QCheckBox>(again, "sale-confirmation")->isChecked());
            child<QCheckBox>(again, "sale-confirmation")->setChecked(true);
            child<QPushButton>(again, "sale-save")->click();
            onNextDialog([](QDialog& back) { child<QPushButton>(back, "sales-save")->click(); }, &again);
        }, &list);
        child<QToolButton>(list, "sales-list-edit-0")->click();
    });
    const std::optional<core::Json> reopened = editRealEstateSales(parent.get(), *saved, ids);
    ASSERT_TRUE(reopened);
    // The certified cost, its reference and the receipt must all pass through the widgets without
    // a change.
    EXPECT_EQ(reopened->dump(), saved->dump());
}

// One receipt of 600,000 and nothing left to receive fall 400,000 short of the price of 1,000,000,
// so the sale's own dialog refuses it in both languages.
TEST_F(RealtyDialogTest, ASaleWhoseReceiptsFallShortIsRefusedAndNothingIsSaved) {
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        QString shown;
        onNextDialog([&shown](QDialog& list) {
            fillSale(list, "1000000", "0", [&shown, &list](QDialog& sale) {
                child<QCheckBox>(sale, "sale-confirmation")->setChecked(true);
                child<QPushButton>(sale, "sale-save")->click();
                shown = shownErrorEtaxRealtyDialog(sale, "sale-error");
                EXPECT_TRUE(sale.isVisible());
                // The sale is dropped first and the list after it; both have to close before
                // editRealEstateSales returns.
                sale.reject();
                onNextDialog([](QDialog& again) { again.reject(); }, &sale);
                (void)list;
            });
        });
        // An empty optional, not an empty list of sales: the caller can tell that the edit was
        // given up.
        EXPECT_FALSE(editRealEstateSales(parent.get(), core::Json::object(), ids));
        EXPECT_EQ(shown.toStdString(), std::string(language) == "ja"
                                           ? "入力内容を確認してください（必須項目・金額・日付・帳簿との一致など）。"
                                           : "Recebimentos e saldo a receber devem somar o preço de venda.");
    }
}

} // namespace
} // namespace app
