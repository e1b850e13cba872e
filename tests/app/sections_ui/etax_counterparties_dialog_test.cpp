#include "app/sections/ui/etax_counterparties_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "app/i18n/app_language.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

using core::Json;

class CounterpartiesDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object has to exist before the parent widget is made, since Qt allows no
        // QWidget without one.
        qtApp();
        AppLanguage::select("pt");
        parent = std::make_unique<QWidget>();
        // Six names are two more than the four rows a pull may give, so Loja B and Loja A have to
        // be left out.
        history.totalsByName = {{"Loja F", 600}, {"Loja E", 500}, {"Loja D", 400},
                                {"Loja C", 300}, {"Loja B", 200}, {"Loja A", 100}};
        history.unnamedTotal = 50;
        // The total agrees with its parts: the six names add up to 2100, and the unnamed 50 makes
        // 2150.
        history.lineTotal = 2150;
    }

    std::optional<std::vector<Json>> open(std::vector<Json> rows, bool highlight = false) {
        // The number source answers 500 every time, yet the pulled rows are expected to be R500
        // and R501, so the dialog itself has to keep the ids apart.
        return editCounterparties(parent.get(), addresses, std::move(rows), highlight, history, "revenue_rows",
                                  "customer-book", editor, [] { return std::int64_t{500}; });
    }

    CounterpartyHistory history;
    // The key is in lower case while the history says "Loja E". The pulled row must find its
    // address all the same.
    std::map<std::string, std::string> addresses{{"loja e", "Rua E, 5"}};
    std::vector<CounterpartyRowRequest> asked;
    std::vector<Json> askedRows;
    std::optional<Json> answer;
    // Each call adds one item to both lists, so asked[i] and askedRows[i] belong together. The row
    // is copied during the call, so the test can read it after the dialog has closed; a request
    // without a row is kept as a null Json.
    CounterpartyRowEditor editor = [this](QWidget*, const CounterpartyRowRequest& request) {
        asked.push_back(request);
        askedRows.push_back(request.row ? *request.row : Json());
        return answer;
    };
    std::unique_ptr<QWidget> parent;
};

TEST_F(CounterpartiesDialogTest, APullOfSixNamesGivesTheFourLargestAndNeedsAFreshConfirmation) {
    onNextDialog([](QDialog& dialog) {
        auto* save = child<QPushButton>(dialog, "counterparty-save");
        EXPECT_TRUE(save->isEnabled()); // no rows yet
        EXPECT_NE(child<QLabel>(dialog, "counterparty-unnamed")->text().indexOf("¥"), -1);
        child<QPushButton>(dialog, "counterparty-pull")->click();
        drainEvents();
        // Rows are numbered from 0, so row 3 is the fourth and last. At that limit the add button
        // is gone too.
        EXPECT_NE(dialog.findChild<QWidget*>("counterparty-row-3"), nullptr);
        EXPECT_EQ(dialog.findChild<QWidget*>("counterparty-row-4"), nullptr);
        EXPECT_EQ(dialog.findChild<QWidget*>("counterparty-add"), nullptr);
        // Four rows without addresses but one: incomplete, still savable once confirmed.
        EXPECT_NE(dialog.findChild<QLabel*>("counterparty-incomplete"), nullptr);
        EXPECT_FALSE(save->isEnabled());
        child<QCheckBox>(dialog, "counterparty-confirm")->setChecked(true);
        EXPECT_TRUE(save->isEnabled());
        // Removes the fourth row, Loja C with 300, leaving F, E and D. The confirmation given for
        // four rows no longer holds for three, so the box is cleared and saving is blocked until
        // it is ticked again.
        child<QToolButton>(dialog, "counterparty-delete-3")->click();
        drainEvents();
        EXPECT_FALSE(save->isEnabled());
        EXPECT_FALSE(child<QCheckBox>(dialog, "counterparty-confirm")->isChecked());
        // Looked up only now, because the button did not exist while there were four rows.
        auto* add = dialog.findChild<QPushButton*>("counterparty-add");
        ASSERT_NE(add, nullptr);
        // Its label begins with its own plus sign: no second one from an icon.
        EXPECT_TRUE(add->text().startsWith(QStringLiteral("+ ")));
        EXPECT_TRUE(add->icon().isNull());
        child<QCheckBox>(dialog, "counterparty-confirm")->setChecked(true);
        save->click();
    });
    const std::optional<std::vector<Json>> rows = open({});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0]["id"], "R500");
    EXPECT_EQ((*rows)[1]["id"], "R501");
    EXPECT_EQ((*rows)[1]["address"], "Rua E, 5");
    EXPECT_EQ((*rows)[2]["amount"], 400);
    EXPECT_EQ((*rows)[0]["included_in_summary"], true);
    EXPECT_EQ((*rows)[0]["in_business_expenses"], false);
}

// R1 is complete and R2 lacks its amount, so the editor must be called once, for R2, with "amount"
// as the only mark.
TEST_F(CounterpartiesDialogTest, HighlightOpensTheFirstIncompleteRowWithItsBlanksMarked) {
    const std::vector<Json> rows{{{"id", "R1"}, {"name", "A"}, {"address", "Rua A"}, {"amount", 1}},
                                 {{"id", "R2"}, {"name", "B"}, {"address", "Rua B"}}};
    answer = Json{{"id", "R2"}, {"name", "B"}, {"address", "Rua B"}, {"amount", 7}};
    onNextDialog([this](QDialog& dialog) {
        // The editor is called from the event loop and not by a click, so events are run until the
        // request arrives. The limit of 50 rounds keeps a request that never comes from hanging
        // the test.
        for (int round = 0; round < 50 && asked.empty(); ++round) drainEvents();
        // One more round lets the editor's answer reach the rows, after which the notice about
        // incomplete rows must be gone.
        drainEvents();
        EXPECT_EQ(dialog.findChild<QLabel*>("counterparty-incomplete"), nullptr);
        child<QCheckBox>(dialog, "counterparty-confirm")->setChecked(true);
        child<QPushButton>(dialog, "counterparty-save")->click();
    });
    const std::optional<std::vector<Json>> saved = open(rows, true);
    // Stops the test when no request came, since the lines below read the first element of both
    // lists.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].marks, (std::vector<std::string>{"amount"}));
    EXPECT_EQ(askedRows[0]["id"], "R2");
    EXPECT_EQ(asked[0].nameGroup, "customer-book");
    EXPECT_EQ(asked[0].informed, 1);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)[1]["amount"], 7);
}

} // namespace
} // namespace app
