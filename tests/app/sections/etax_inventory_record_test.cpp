/*
 * Covers stock losses and the yearly inventory review they are weighed in. A loss goes from form
 * to record in two gates: field rules return a map of problems, then the calculator throws
 * core::FormatException for values that are well formed but not acceptable. Saving the inventory
 * takes the losses, a valuation method and the amounts from the books, checks them against one
 * another and writes both the review and the list of losses. Books with a missing amount are
 * treated as unknown, not as zero.
 */
#include "app/sections/etax_inventory_record.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/shell/record_ids.h"
#include "core/errors.h"

namespace app {
namespace {

// A valid loss of 10 units at 10000, or 100000 in all. The last two texts are blank because their
// controls are hidden until a switch shows them.
StockLossForm filledLoss() {
    StockLossForm form = stockLossForm(nullptr);
    form.texts = {{"description", "Peças de reposição"}, {"cause", "Enchente, laudo 12"}, {"date", "2026-08-01"},
                  {"quantity", "10"}, {"unit_cost", "10000"}, {"recoverable_value", "0"}, {"insurance", "0"},
                  {"insurance_entry_id", ""}, {"designation_reference", ""}};
    form.confirmed = true;
    return form;
}

// Builds a stored record directly, so the inventory tests can hand the save combinations without
// going through the form and its checks. A non-null bookedAs sets the flag for an indemnity
// already in revenue and names its ledger entry; with null the entry key is absent.
core::Json loss(const char* id, std::int64_t quantity, std::int64_t unitCost, bool inClosing = false,
                std::int64_t insurance = 0, const char* bookedAs = nullptr) {
    core::Json record = {{"id", id}, {"kind", "trading_stock"}, {"documents_confirmed", true},
                         {"insurance_right_fixed_2026", true}, {"loss_already_in_closing_inventory", inClosing},
                         {"insurance_already_in_revenue", bookedAs != nullptr}, {"description", "Peças"},
                         {"cause", "Enchente"}, {"date", "2026-08-01"}, {"quantity", quantity},
                         {"unit_cost", unitCost}, {"recoverable_value", 0}, {"insurance", insurance}};
    if (bookedAs) record["insurance_entry_id"] = bookedAs;
    return record;
}

struct InventoryRecord : ::testing::Test {
    std::int64_t now = 1'700'000'000'000'000;
    RecordIdClock ids{[this] { return now; }};
    // The amounts serve as limits in the tests below: losses are held against the closing stock of
    // 100000, and booked indemnities against the other revenue of 30000.
    const core::Json book = {{"opening_inventory", 50000}, {"closing_inventory", 100000}, {"other_revenue", 30000}};
    void SetUp() override { AppLanguage::select("pt"); }

    // Gives the message of a rejected save, or an empty string when the losses fit the books.
    std::string refusalOf(const std::vector<core::Json>& losses, const core::Json& amounts) {
        try {
            saveInventory(core::Json::object(), losses, "fifo", amounts);
        } catch (const core::FormatException& e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(InventoryRecord, ANewLossIsBuiltInItsOrderAndHiddenControlsContributeNothing) {
    StockLossForm form = filledLoss();
    // Both texts are filled while their switches are off, so neither may appear in the saved
    // record.
    form.texts["insurance_entry_id"] = "lancamento-1";
    form.texts["designation_reference"] = "令和8年政令";
    const StockLossSave save = saveStockLoss(form, nullptr, ids);
    ASSERT_TRUE(save.record);
    const core::Json expected = {
        {"id", "STOCK1700000000000000"}, {"kind", "trading_stock"}, {"documents_confirmed", true},
        {"insurance_right_fixed_2026", true}, {"loss_already_in_closing_inventory", false},
        {"insurance_already_in_revenue", false}, {"description", "Peças de reposição"},
        {"cause", "Enchente, laudo 12"}, {"date", "2026-08-01"}, {"quantity", 10}, {"unit_cost", 10000},
        {"recoverable_value", 0}, {"insurance", 0}};
    EXPECT_EQ(save.record->dump(), expected.dump());

    // Turning the switches on brings back the texts typed earlier, since hiding a control does not
    // clear it.
    form.specifiedDisaster = true;
    form.insuranceInRevenue = true;
    const core::Json shown = stockLossRecord(form, "STOCK1");
    EXPECT_EQ(shown["specified_disaster"], true);
    EXPECT_EQ(shown["specified_disaster_confirmed"], true);
    EXPECT_EQ(shown["designation_reference"], "令和8年政令");
    EXPECT_EQ(shown["insurance_entry_id"], "lancamento-1");
}

TEST_F(InventoryRecord, AnEditedLossKeepsItsIdStartsUnconfirmedAndDropsUnknownKeys) {
    // The stored loss has its documents confirmed and is marked as already in the closing count.
    // Reopening keeps the second mark but clears the confirmation, so the first save below yields
    // no record.
    core::Json edited = loss("STOCK42", 3, 500, true);
    edited["stale"] = 1;
    StockLossForm form = stockLossForm(&edited);
    EXPECT_FALSE(form.confirmed);
    EXPECT_TRUE(form.lossInClosingInventory);
    EXPECT_EQ(form.texts["quantity"], "3");
    EXPECT_FALSE(saveStockLoss(form, &edited, ids).record);
    form.confirmed = true;
    const StockLossSave save = saveStockLoss(form, &edited, ids);
    ASSERT_TRUE(save.record);
    EXPECT_EQ((*save.record)["id"], "STOCK42");
    // The record is rebuilt from the form's fields, and of the old one the id is what identifies
    // it. A key the form doesn't know is therefore lost on saving.
    EXPECT_FALSE(save.record->contains("stale"));
}

TEST_F(InventoryRecord, FieldRulesAndCalculatorRefusalsOfOneLoss) {
    // A case expects one of three outcomes: problem is a message returned for the field, refusal
    // is one thrown by the calculator, and both null means the loss is accepted.
    struct Case {
        const char* key;
        const char* text;
        const char* problem;
        const char* refusal;
    };
    // Quantity shows the two gates apart: -1 fails the field rule, while 0 passes it and is
    // rejected by the calculator, whose range runs from 1 to 1000000. The recoverable value may
    // not exceed the cost, 10 × 10000 = 100000, so 100001 is one yen too many.
    const std::vector<Case> cases = {
        {"description", "  ", "Preencha este campo", nullptr},
        {"quantity", "-1", "Informe um inteiro não negativo", nullptr},
        {"quantity", "0", nullptr, "Quantidade de estoque desconhecida."},
        {"quantity", "1000000", nullptr, nullptr},
        {"quantity", "1000001", nullptr, "Quantidade de estoque desconhecida."},
        {"date", "2025-12-31", nullptr, "Sinistro de estoque incompleto, duplicado ou fora de2026."},
        {"recoverable_value", "100001", nullptr, "Valor recuperável superior ao custo do estoque atingido."},
    };
    for (const Case& c : cases) {
        StockLossForm form = filledLoss();
        form.texts[c.key] = c.text;
        std::string refusal;
        StockLossSave save;
        // Saving can answer in two ways, a returned map or an exception, so both are captured
        // before the case is judged.
        try {
            save = saveStockLoss(form, nullptr, ids);
        } catch (const core::FormatException& e) {
            refusal = e.message();
        }
        if (c.problem) {
            EXPECT_EQ(save.problems.at(c.key), c.problem) << c.text;
        } else if (c.refusal) {
            EXPECT_EQ(refusal, c.refusal) << c.text;
        } else {
            EXPECT_TRUE(save.record) << c.text << " " << refusal;
        }
    }
    // The designation, once its switch shows it, must be filled; the booked
    // indemnity needs its entry.
    StockLossForm form = filledLoss();
    form.specifiedDisaster = true;
    EXPECT_EQ(saveStockLoss(form, nullptr, ids).problems.at("designation_reference"), "Preencha este campo");
    form = filledLoss();
    form.insuranceInRevenue = true;
    EXPECT_EQ(saveStockLoss(form, nullptr, ids).problems.at("insurance_entry_id"), "Preencha este campo");
}

TEST_F(InventoryRecord, TheReviewIsWrittenWithTheBookAmounts) {
    const core::Json given = {{"pensions", core::Json::array()}, {"inventory_review", {{"method", "fifo"}}}};
    EXPECT_EQ(inventoryMethodOf(given), "fifo");
    EXPECT_EQ(inventoryMethodOf(core::Json::object()), "latest_purchase_cost");
    // The method passed in replaces the stored fifo, the book's amounts are copied into the
    // review, and unrelated keys such as pensions survive. No losses means an empty array, not a
    // missing key.
    const core::Json saved = saveInventory(given, {}, "weighted_average", book);
    const core::Json expected = {
        {"pensions", core::Json::array()},
        {"inventory_review",
         {{"year", 2026}, {"method", "weighted_average"}, {"method_election_confirmed", true},
          {"opening_confirmed", true}, {"closing_count_confirmed", true}, {"valuation_confirmed", true},
          {"documents_retained", true}, {"other_revenue_reconciled", true}, {"opening_inventory", 50000},
          {"closing_inventory", 100000}, {"other_revenue", 30000}}},
        {"inventory_disasters", core::Json::array()}};
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(inventoryBookAmountText(book, "closing_inventory"), "¥ 100.000");
    // A missing amount is shown as not informed, so it can't be mistaken for a stock of zero.
    EXPECT_EQ(inventoryBookAmountText(core::Json::object(), "closing_inventory"), "não informado");
}

TEST_F(InventoryRecord, LossesAreWeighedAgainstTheBooks) {
    const std::string insufficient = "Saldo de estoque insuficiente ou desconhecido.";
    struct Case {
        std::vector<core::Json> losses;
        core::Json amounts;
        std::string refusal;
    };
    // The first loss uses up the closing stock exactly, 10 × 10000 = 100000, so one more yen in
    // the second case is refused. An indemnity of 30000 equals the book's other revenue and
    // passes, while 30001 doesn't. Two losses naming the entry L-1 are refused although their
    // total of 20 would fit, because an entry can back only one indemnity.
    const std::vector<Case> cases = {
        {{loss("S1", 10, 10000)}, book, ""},
        {{loss("S1", 10, 10000), loss("S2", 1, 1)}, book, insufficient},
        // A loss already in the count lowers nothing.
        {{loss("S1", 10, 10000), loss("S2", 1, 1, true)}, book, ""},
        {{loss("S1", 1, 1)}, {{"opening_inventory", 0}, {"other_revenue", 0}}, insufficient},
        {{loss("S1", 1, 1)}, {{"opening_inventory", 0}, {"closing_inventory", 10}}, insufficient},
        // Booked indemnities add nothing, and must fit in the book's other revenue.
        {{loss("S1", 1, 100, false, 30000, "L-1")}, book, ""},
        {{loss("S1", 1, 100, false, 30001, "L-1")}, book,
         "Indenizações declaradas como já registradas excedem as outras receitas do livro."},
        {{loss("S1", 1, 100, false, 10, "L-1"), loss("S2", 1, 100, false, 10, "L-1")}, book,
         "Identifique o lançamento único da indenização já registrada."},
        {{loss("S1", 1, 100), loss("S1", 1, 100)}, book, "Sinistro de estoque incompleto, duplicado ou fora de2026."},
    };
    for (std::size_t at = 0; at < cases.size(); ++at) {
        // The index is the label that tells which case failed.
        EXPECT_EQ(refusalOf(cases[at].losses, cases[at].amounts), cases[at].refusal) << at;
    }
    // Unbooked indemnity joins other revenue inside the return only: the review keeps the book's figures.
    const core::Json saved = saveInventory(core::Json::object(), {loss("S1", 2, 100, false, 5000)}, "fifo", book);
    EXPECT_EQ(saved["inventory_review"]["closing_inventory"], 100000);
    EXPECT_EQ(saved["inventory_review"]["other_revenue"], 30000);
}

} // namespace
} // namespace app
