/*
 * Pins down how personalCasualty2026 turns a list of loss rows and a total income into one
 * deduction. casualtyPersonalCasualty2026 builds a row that passes the checks, and the cases patch
 * the few fields they need, so an outcome can be traced to those fields. The tests go from the
 * sums across rows to the figures kept on each row and then to the refusals, which are mostly
 * matched by their exact message.
 */
#include "etax_lab/personal_casualty_2026.h"

#include <gtest/gtest.h>

#include "etax_lab/koa110_adapter.h"
#include "etax_lab/calculator_checks.h"
#include "tests/etax_lab/calculator_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace etax {
namespace {

using core::Json;

// Input: {"rows", "total_income"}.
TOLVEK_REGISTER_CASE("personalCasualty2026", [](const Json& input) {
    return personalCasualty2026(valueAt(input, "rows"), core::requireInt(input, "total_income"));
});

using testing::expectSubset;
using testing::formatRefusal;
using testing::patched;

// Unpatched, the row has damage of 500,000 and insurance of 100,000, so a net loss of 400,000.
// Changing a default here shifts the figures expected below.
Json casualtyPersonalCasualty2026(const std::string& id, const Json& patch = Json::object()) {
    return patched({{"asset_description", "Casa"}, {"id", id}, {"date", "2026-08-01"}, {"cause", "disaster"},
                    {"asset_kind", "home"}, {"not_business_or_stock", true}, {"ordinary_living_asset", true},
                    {"documents_confirmed", true}, {"owner", "self"}, {"value_before", 500000},
                    {"recoverable_value", 0}, {"related_expenses", 0}, {"insurance", 100000}},
                   patch);
}

TEST(PersonalCasualty2026, WorkedDeductions) {
    struct Case {
        const char* name;
        std::vector<Json> rows;
        std::int64_t totalIncome;
        Json expected;
    };
    // Net loss is value before less recoverable value, plus expenses, less insurance: 100,000 +
    // 80,000 - 150,000 = 30,000. The deduction is the larger of two results, neither below zero:
    // net loss less a tenth of the income, and net disaster expenses less 50,000. With an income
    // of 2,000,000 and removal costs of 120,000 the first gives nothing and the second 70,000. A
    // negative income sets the threshold to zero. The tenth is taken once from the summed rows:
    // 500,000 - 100,000 = 400,000.
    const std::vector<Case> cases = {
        {"no rows", {}, 3000000,
         {{"damage", 0}, {"insurance", 0}, {"expenses", 0}, {"net_loss", 0}, {"disaster_expenses", 0},
          {"deduction", 0}, {"rows", Json::array()}, {"export_ready", false}}},
        {"loss beyond a tenth of the income", {casualtyPersonalCasualty2026("a")}, 3000000,
         {{"damage", 500000}, {"insurance", 100000}, {"net_loss", 400000}, {"deduction", 100000}}},
        {"surplus insurance covers expenses",
         {casualtyPersonalCasualty2026("a", {{"value_before", 100000}, {"insurance", 150000}, {"related_expenses", 80000}})}, 0,
         {{"damage", 100000}, {"expenses", 80000}, {"net_loss", 30000}, {"disaster_expenses", 0}, {"deduction", 30000}}},
        {"disaster expenses above 50,000 win",
         {casualtyPersonalCasualty2026("a", {{"value_before", 0}, {"insurance", 0}, {"related_expenses", 120000},
                         {"disaster_removal_expenses", true}})},
         2000000, {{"net_loss", 120000}, {"disaster_expenses", 120000}, {"deduction", 70000}}},
        {"removal expenses of a theft do not count",
         {casualtyPersonalCasualty2026("a", {{"cause", "theft"}, {"value_before", 0}, {"insurance", 0}, {"related_expenses", 120000},
                         {"disaster_removal_expenses", true}})},
         2000000, {{"disaster_expenses", 0}, {"deduction", 0}}},
        {"negative income leaves no threshold", {casualtyPersonalCasualty2026("a")}, -1000000, {{"deduction", 400000}}},
        {"insurance covering everything", {casualtyPersonalCasualty2026("a", {{"insurance", 600000}})}, 0,
         {{"net_loss", 0}, {"deduction", 0}}},
        {"two rows summed", {casualtyPersonalCasualty2026("a"), casualtyPersonalCasualty2026("b", {{"value_before", 300000}, {"recoverable_value", 100000}})},
         1000000, {{"damage", 700000}, {"insurance", 200000}, {"net_loss", 500000}, {"deduction", 400000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The subset comparison lets a case name just the figures that matter to it.
        expectSubset(personalCasualty2026(Json(c.rows), c.totalIncome), c.expected);
    }
}

TEST(PersonalCasualty2026, RowCopiesCarryTheirFigures) {
    // Row a gives 500,000 + 70,000 - 100,000 = 470,000, and its designated disaster raises
    // carry_years from 3 to 5. Row b belongs to a relative whose income of 620,000 sits exactly on
    // the limit; one yen more is refused in the next test.
    const Json rows = Json::array(
        {casualtyPersonalCasualty2026("a", {{"five_year", true}, {"specified_disaster_confirmed", true}, {"designation_reference", "D-1"},
                        {"related_expenses", 70000}, {"disaster_removal_expenses", true}}),
         casualtyPersonalCasualty2026("b", {{"cause", "embezzlement"}, {"owner", "relative"}, {"same_household", true},
                        {"owner_income", 620000}})});
    const Json before = rows;
    const Json result = personalCasualty2026(rows, 0);
    // The figures are added to copies, and the caller's rows must stay as they were.
    EXPECT_EQ(rows, before);
    ASSERT_EQ(result["rows"].size(), 2u);
    // Comparing the whole text also fixes the key order: the new figures follow the row's own
    // keys.
    EXPECT_EQ(core::compactJson(result["rows"][0]),
              core::compactJson(patched(rows[0], {{"damage", 500000}, {"net_loss", 470000},
                                                  {"net_disaster_expenses", 70000}, {"carry_years", 5}})));
    expectSubset(result["rows"][1], {{"net_loss", 400000}, {"net_disaster_expenses", 0}, {"carry_years", 3}});
}

TEST(PersonalCasualty2026, Refusals) {
    const std::string description = "Descreva o bem atingido em até24 caracteres.";
    const std::string identity = "Sinistro pessoal duplicado ou data inválida.";
    const std::string eligible =
        "O sinistro deve atingir bem de vida cotidiana, sem dupla despesa profissional. Fraude/extorsão não são "
        "elegíveis.";
    const std::string owner = "Confira o proprietário e a renda do familiar para a dedução pessoal.";
    const std::string special = "O prazo especial exige desastre legalmente designado e referência documental.";
    const Json relative = {{"owner", "relative"}, {"same_household", true}, {"owner_income", 620001}};
    const Json fiveYear = {{"five_year", true}, {"specified_disaster_confirmed", true}, {"designation_reference", "D-1"}};
    struct Case {
        const char* name;
        std::vector<Json> rows;
        std::string message;
    };
    // The leading space counts towards the 24 characters, so the length is not taken from trimmed
    // text, yet a lone ideographic space counts as blank. An income of 0.0 is refused although it
    // equals zero, because amounts must be JSON integers. The five-year term is refused for a
    // theft and for an empty reference even when the other conditions hold.
    const std::vector<Case> cases = {
        {"description of 25 characters", {casualtyPersonalCasualty2026("a", {{"asset_description", std::string(25, 'x')}})}, description},
        {"24 characters plus leading space", {casualtyPersonalCasualty2026("a", {{"asset_description", " " + std::string(24, 'x')}})},
         description},
        {"blank description", {casualtyPersonalCasualty2026("a", {{"asset_description", "\u3000"}})}, description},
        {"dated 2025", {casualtyPersonalCasualty2026("a", {{"date", "2025-12-31"}})}, identity},
        {"duplicate id", {casualtyPersonalCasualty2026("a"), casualtyPersonalCasualty2026("a")}, identity},
        {"fraud is no cause", {casualtyPersonalCasualty2026("a", {{"cause", "fraud"}})}, eligible},
        {"unknown asset kind", {casualtyPersonalCasualty2026("a", {{"asset_kind", "jewel"}})}, eligible},
        {"business asset", {casualtyPersonalCasualty2026("a", {{"not_business_or_stock", false}})}, eligible},
        {"unknown owner", {casualtyPersonalCasualty2026("a", {{"owner", "friend"}})}, owner},
        {"relative elsewhere", {casualtyPersonalCasualty2026("a", patched(relative, {{"same_household", nullptr}, {"owner_income", 0}}))},
         owner},
        {"relative income above 620,000", {casualtyPersonalCasualty2026("a", relative)}, owner},
        {"relative income as real", {casualtyPersonalCasualty2026("a", patched(relative, {{"owner_income", 0.0}}))},
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {"insurance missing", {casualtyPersonalCasualty2026("a", {{"insurance", nullptr}})},
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {"recoverable above value", {casualtyPersonalCasualty2026("a", {{"recoverable_value", 500001}})},
         "Valor recuperável superior ao valor anterior ao sinistro."},
        {"five years on a theft", {casualtyPersonalCasualty2026("a", patched(fiveYear, {{"cause", "theft"}}))}, special},
        {"five years without reference", {casualtyPersonalCasualty2026("a", patched(fiveYear, {{"designation_reference", ""}}))}, special},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { personalCasualty2026(Json(c.rows), 0); }), c.message);
    }
    // Length counts UTF-16 units: 24 of them pass, even as 12 surrogate pairs.
    std::string pairs;
    // This character takes two UTF-16 units, so twelve of them make 24, exactly the limit. A count
    // of UTF-8 bytes would give 48 and refuse them. The extra x in the later check makes 25.
    for (int i = 0; i < 12; ++i) pairs += "\U0001F3E0";
    EXPECT_EQ(formatRefusal([&] { personalCasualty2026(Json::array({casualtyPersonalCasualty2026("a", {{"asset_description", pairs}})}), 0); }),
              "<accepted>");
    EXPECT_EQ(formatRefusal([&] {
                  personalCasualty2026(Json::array({casualtyPersonalCasualty2026("a", {{"asset_description", pairs + "x"}})}), 0);
              }),
              description);
    // An amount of this size is refused with Koa110Exception; the test fixes the type and leaves
    // the wording open.
    EXPECT_THROW(personalCasualty2026(Json::array({casualtyPersonalCasualty2026("a", {{"value_before", 1000000000000000}})}), 0),
                 Koa110Exception);
}

} // namespace
} // namespace etax
