/*
 * Feeds JSON text through the fiscal engine and checks the result map for its input kinds:
 * summary, events, mixed use, capitalized asset and categorised entries. A result carries amounts
 * next to a state for each checked field, so a null can be told apart as unknown or out of scope.
 * Incomplete input stays pending with the gaps listed, whereas contradictory input becomes a
 * single error issue and loses its states and assumptions. The helpers create a new engine for
 * each evaluation, so no test depends on another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/fiscal_engine.h"

namespace {

using core::Json;

// Works on the map form from toJson, so the tests cover key names and null values as a reader of
// the JSON sees them. Malformed JSON text would throw here instead of giving an invalid result.
Json evaluate(const std::string& input) { return etax::FiscalEngine().evaluate(core::parseJson(input)).toJson(); }

// Compact text lets one comparison serve numbers, null, lists and objects. The key has to exist,
// because at() throws on an absent one; a field that was not calculated must therefore be present
// as null.
std::string at(const Json& result, const char* key) { return core::compactJson(result.at(key)); }
std::string state(const Json& result, const char* key) { return result["field_states"].at(key).get<std::string>(); }

// Keeps the order of the issues and any repeats, so comparing with a vector also checks how many
// there are and in which order they were raised.
std::vector<std::string> issueCodes(const Json& result) {
    std::vector<std::string> codes;
    for (const auto& issue : result["issues"]) {
        codes.push_back(issue["code"].get<std::string>());
    }
    return codes;
}

// A bare key and value without braces, to be joined between an opening brace and the rest of an
// events object. Events input is refused without this statement.
constexpr const char* recognised = R"("recognition_assumption":"competence_for_test_only")";

TEST(FiscalEngine, SummaryGroupsAndStates) {
    struct Case {
        std::string input;
        std::string expectStatus;
        std::vector<std::pair<const char*, std::string>> values; // key -> value as compact JSON
        // Lists just the states that matter for the row; an empty list leaves them unchecked.
        std::vector<std::pair<const char*, const char*>> states;
        std::string missing;
    };
    // The full row works out as revenue 1000 + 20 + 30 = 1050, cost 100 + 400 - 150 = 350, gross
    // profit 700, expenses 200 + 50 = 250 and income 450. A group with some of its fields is
    // unknown and names the absent ones in missing. Sales alone does not open the revenue group,
    // so that stays out of scope with nothing reported missing. With inventory declared not
    // applicable the cost is a real 0, and null purchases do not contradict that.
    const std::vector<Case> cases = {
        {R"({"sales":100})", "pending",
         {{"revenue", "null"}, {"cost_of_sales", "null"}, {"total_expenses", "null"}},
         {{"revenue", "out_of_scope"},
          {"cost_of_sales", "out_of_scope"},
          {"total_expenses", "out_of_scope"},
          {"gross_profit", "out_of_scope"},
          {"income_before_family_deduction", "out_of_scope"}},
         "[]"},
        {R"({"sales":100,"other_revenue":5,"expenses_excluding_depreciation":10})", "pending",
         {{"revenue", "null"}, {"total_expenses", "null"}},
         {{"revenue", "unknown"},
          {"total_expenses", "unknown"},
          {"cost_of_sales", "out_of_scope"},
          {"gross_profit", "out_of_scope"},
          {"income_before_family_deduction", "out_of_scope"}},
         R"(["depreciation","household_consumption"])"},
        {R"({"inventory_applicable":false})", "calculated",
         {{"cost_of_sales", "0"}},
         {{"cost_of_sales", "not_applicable"}, {"revenue", "out_of_scope"}},
         "[]"},
        {R"({"inventory_applicable":false,"purchases":null})", "calculated", {{"cost_of_sales", "0"}}, {}, "[]"},
        {R"({"opening_inventory":100,"purchases":0,"closing_inventory":100})", "calculated",
         {{"cost_of_sales", "0"}}, {{"cost_of_sales", "known"}}, "[]"},
        {R"({"sales":1000,"other_revenue":20,"household_consumption":30,"opening_inventory":100,"purchases":400,
             "closing_inventory":150,"expenses_excluding_depreciation":200,"depreciation":50})",
         "calculated",
         {{"revenue", "1050"},
          {"cost_of_sales", "350"},
          {"gross_profit", "700"},
          {"total_expenses", "250"},
          {"income_before_family_deduction", "450"}},
         {{"income_before_family_deduction", "known"}},
         "[]"},
        // A car from earlier stock moved to the business's own assets takes
        // its stock value out of purchases, below 0 when the year bought less.
        {R"({"sales":600,"other_revenue":0,"household_consumption":0,"opening_inventory":1000,"purchases":-700,
             "closing_inventory":0,"expenses_excluding_depreciation":0,"depreciation":0})",
         "calculated", {{"cost_of_sales", "300"}, {"income_before_family_deduction", "300"}}, {}, "[]"},
        // A loss stays negative; nothing is clamped.
        {R"({"sales":0,"other_revenue":0,"household_consumption":0,"inventory_applicable":false,
             "expenses_excluding_depreciation":70,"depreciation":0})",
         "calculated", {{"income_before_family_deduction", "-70"}}, {}, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Json result = evaluate(c.input);
        EXPECT_EQ(result["status"], c.expectStatus);
        for (const auto& [key, value] : c.values) {
            EXPECT_EQ(at(result, key), value) << key;
        }
        for (const auto& [key, expected] : c.states) {
            EXPECT_EQ(state(result, key), expected) << key;
        }
        EXPECT_EQ(at(result, "missing"), c.missing);
    }
    // Sales alone leaves no group to calculate, and this issue explains why the status is pending
    // although missing is empty.
    EXPECT_EQ(issueCodes(evaluate(R"({"sales":100})")), std::vector<std::string>{"scope_not_defined"});
    // Complete refers to the groups that were opened: the cost is settled here while revenue
    // remains out of scope.
    EXPECT_EQ(evaluate(R"({"inventory_applicable":false})")["calculation_complete"], true);
}

// Each row breaks one rule. The result must then hold exactly one error, with no states or
// assumptions left over from work done before the refusal.
TEST(FiscalEngine, RefusalsBecomeOneErrorAndDropEverything) {
    struct Case {
        std::string input;
        // The kind is reported even for refused input. It reads invalid for the year conflict,
        // which is an error of the input contract itself, while the other rows pass that stage and
        // keep their kind.
        const char* kind;
        const char* code;
        // Event paths here use the event's id, as in events.q.settles, not its position in the
        // list.
        const char* path;
        const char* message;
    };
    // A shared sale of 100 on 10 March, the reference for the payment rows: a payment dated the
    // day before is refused, and so is one of 101.
    const std::string sale = R"({"id":"s","kind":"sale","date":"2026-03-10","amount":100})";
    // Some rows sit one unit past a limit: sales of 9007199254740991 (2^53 - 1) plus 1 leaves the
    // exact integer range, and depreciation of 101 exceeds a cost of 100. Event q settles p, which
    // exists but is a payment, so it still counts as an orphan. The overpayment is dated 2027,
    // which shows that settlements after the year are included in that check.
    const std::vector<Case> cases = {
        {R"({"year":2025,"sales":1})", "invalid", "year_conflict", "year",
         "Ano da entrada difere do exercício selecionado."},
        {R"({"inventory_applicable":false,"purchases":1})", "summary", "inventory_conflict", "inventory_applicable",
         "Estoque não aplicável contradiz valores de mercadorias."},
        {R"({"opening_inventory":100,"purchases":0,"closing_inventory":150})", "summary", "incoherent_inventory",
         "closing_inventory", "Estoque final excede estoque inicial mais compras neste contrato."},
        {R"({"sales":9007199254740991,"other_revenue":1,"household_consumption":0})", "summary", "arithmetic_limit",
         "calculation", "Resultado excede limite técnico de inteiros exatos do LAB."},
        {R"({"sales":1,"asset_purchase":100,"approved_depreciation_for_test":101,"other_expenses":0})",
         "capitalizedAsset", "depreciation_exceeds_cost", "approved_depreciation_for_test",
         "Quota fornecida excede a aquisição no ensaio."},
        {std::string("{") + recognised + R"(,"events":[)" + sale +
             R"(,{"id":"p","kind":"payment","date":"2026-03-11","amount":1,"settles":"s"},
                {"id":"q","kind":"payment","date":"2026-03-12","amount":1,"settles":"p"}]})",
         "events", "orphan_payment", "events.q.settles", "Quitação sem venda correspondente."},
        {std::string("{") + recognised + R"(,"events":[)" + sale +
             R"(,{"id":"p","kind":"payment","date":"2026-03-09","amount":1,"settles":"s"}]})",
         "events", "payment_before_sale", "events.p.date",
         "Adiantamentos anteriores à venda não são suportados neste contrato."},
        {std::string("{") + recognised + R"(,"events":[)" + sale +
             R"(,{"id":"p","kind":"payment","date":"2027-03-11","amount":101,"settles":"s"}]})",
         "events", "overpayment", "events.s", "Quitações excedem o valor da venda; recebível negativo não foi ocultado."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Json result = evaluate(c.input);
        EXPECT_EQ(result["input_kind"], c.kind);
        EXPECT_EQ(result["status"], "invalid");
        // Stops this test if the count is wrong, since the next check reads the first issue.
        ASSERT_EQ(result["issues"].size(), 1u);
        EXPECT_EQ(core::compactJson(result["issues"][0]),
                  core::compactJson(Json{{"code", c.code}, {"path", c.path}, {"message", c.message}, {"severity", "error"}}));
        EXPECT_TRUE(result["field_states"].empty());
        EXPECT_TRUE(result["assumptions"].empty());
        EXPECT_EQ(result["calculation_complete"], false);
    }
}

// Revenue follows the date of the sale and the receivable follows both sales and payments up to
// the end of 2026. Payment p0 falls on the day of its sale, which is allowed.
TEST(FiscalEngine, EventsRevenueReceivableAndDuplicates) {
    const Json result = evaluate(std::string("{") + recognised + R"(,"events":[
        {"id":"old","kind":"sale","date":"2025-11-01","amount":300},
        {"id":"s","kind":"sale","date":"2026-03-10","amount":100},
        {"id":"late","kind":"sale","date":"2027-01-05","amount":999},
        {"id":"p0","kind":"payment","date":"2026-03-10","amount":40,"settles":"s"},
        {"id":"p1","kind":"payment","date":"2027-02-01","amount":60,"settles":"s"}]})");
    EXPECT_EQ(result["status"], "calculated");
    // Only s is dated 2026: old belongs to 2025 and late to 2027, so neither adds to the 100.
    EXPECT_EQ(result["revenue"], 100);
    // old unpaid 300 + s less the 2026 payment; the 2027 payment does not count yet.
    EXPECT_EQ(result["receivable_at_year_end"], 360);

    // p0 and p1 share date, amount and sale but have different ids. They are neither merged nor
    // refused: the second is flagged and the receivable becomes unknown, while revenue stays 100
    // because it does not depend on payments.
    const Json duplicated = evaluate(std::string("{") + recognised + R"(,"events":[
        {"id":"s","kind":"sale","date":"2026-03-10","amount":100},
        {"id":"p0","kind":"payment","date":"2026-04-01","amount":10,"settles":"s"},
        {"id":"p1","kind":"payment","date":"2026-04-01","amount":10,"settles":"s"}]})");
    EXPECT_EQ(duplicated["status"], "pending");
    EXPECT_EQ(issueCodes(duplicated), std::vector<std::string>{"possible_duplicate_payment"});
    EXPECT_EQ(duplicated["issues"][0]["path"], "events.p1");
    EXPECT_EQ(duplicated["revenue"], 100);
    EXPECT_EQ(state(duplicated, "receivable_at_year_end"), "unknown");

    // The amount key is absent, which parsing allows. It is reported under the event's id, and
    // revenue becomes null instead of being counted as 0.
    const Json nullAmount = evaluate(std::string("{") + recognised + R"(,"events":[
        {"id":"s","kind":"sale","date":"2026-03-10"}]})");
    EXPECT_EQ(at(nullAmount, "missing"), R"(["events.s.amount"])");
    EXPECT_EQ(at(nullAmount, "revenue"), "null");

    // An empty list is complete information: both totals are 0 and nothing is pending, unlike an
    // event without an amount.
    const Json empty = evaluate(std::string("{") + recognised + R"(,"events":[]})");
    EXPECT_EQ(empty["status"], "calculated");
    EXPECT_EQ(empty["revenue"], 0);
    EXPECT_EQ(empty["receivable_at_year_end"], 0);
}

TEST(FiscalEngine, MixedUseAndCapitalizedAsset) {
    // 30% of 1001 is 300.3, not a whole yen. No rounding is chosen, so the business share and the
    // personal part that depends on it both stay null.
    const Json rounding = evaluate(R"({"sales":0,"mixed_expense":1001,"business_percentage":30,"personal_only":0})");
    EXPECT_EQ(issueCodes(rounding), std::vector<std::string>{"rounding_rule_pending"});
    EXPECT_EQ(at(rounding, "business_expense"), "null");
    EXPECT_EQ(at(rounding, "excluded_personal"), "null");

    // The business share is 1000 * 33 / 100 = 330. The excluded part is the remainder plus the
    // purely personal amount, 670 + 7 = 677, and income is 5000 - 330 = 4670.
    const Json exact = evaluate(R"({"sales":5000,"mixed_expense":1000,"business_percentage":33,"personal_only":7})");
    EXPECT_EQ(exact["business_expense"], 330);
    EXPECT_EQ(exact["excluded_personal"], 677);
    EXPECT_EQ(exact["income_before_family_deduction"], 4670);
    // A percentage of 0 is a given value and not a missing one, and the share is calculated even
    // without sales.
    EXPECT_EQ(evaluate(R"({"mixed_expense":1000,"business_percentage":0})")["business_expense"], 0);

    // The purchase itself is not an expense; its depreciation is. Expenses are 500 + 100 = 600 and
    // income is 900 - 600 = 300. Depreciation equal to the full cost is still accepted.
    const Json asset = evaluate(
        R"({"sales":900,"asset_purchase":500,"approved_depreciation_for_test":500,"other_expenses":100})");
    EXPECT_EQ(asset["status"], "calculated");
    EXPECT_EQ(state(asset, "cost_of_sales"), "not_applicable");
    EXPECT_EQ(asset["capitalized_purchase"], 500);
    EXPECT_EQ(asset["total_expenses"], 600);
    EXPECT_EQ(asset["income_before_family_deduction"], 300);
}

TEST(FiscalEngine, CategoriesTotalsAndUnmappedEntries) {
    // The total is 5000 + 250 + 80 = 5330. An entry without a date counts towards the year, 31
    // December 2026 is still inside it and 31 December 2025 is not. The personal entry needs no
    // category, because it goes to excluded_personal instead of a category total.
    const Json result = evaluate(R"({"sales":10000,"entries":[
        {"id":"a","category":"消耗品費","amount":5000},
        {"id":"b","category":"消耗品費","amount":250,"date":"2026-12-31"},
        {"id":"c","category":"通信費","amount":80},
        {"id":"old","category":"雑費","amount":7,"date":"2025-12-31"},
        {"id":"home","usage":"personal","amount":30}]})");
    EXPECT_EQ(result["status"], "calculated");
    EXPECT_EQ(result["total_expenses"], 5330);
    EXPECT_EQ(result["excluded_personal"], 30);
    EXPECT_EQ(at(result, "category_totals"), R"({"消耗品費":5250,"通信費":80})");
    // Sales and expenses are both known, yet income stays out of scope, since entries say nothing
    // about the cost of sales.
    EXPECT_EQ(state(result, "income_before_family_deduction"), "out_of_scope");

    // x has a category with no mapping, and y has neither category nor amount. Both are listed
    // with nulls kept, and the total becomes unknown instead of leaving them out unnoticed.
    const Json unmapped = evaluate(R"({"sales":1,"entries":[{"id":"x","category":"貸倒金","amount":5},{"id":"y"}]})");
    EXPECT_EQ(state(unmapped, "total_expenses"), "unknown");
    EXPECT_EQ(at(unmapped, "unmapped"), R"(["x","y"])");
    EXPECT_EQ(at(unmapped, "unclassified_entries"),
              R"([{"id":"x","amount":5,"category":"貸倒金"},{"id":"y","amount":null,"category":null}])");
    // x accounts for one issue and y for two, as it lacks its amount as well as a category.
    EXPECT_EQ(issueCodes(unmapped),
              (std::vector<std::string>{"unmapped_category", "missing_information", "unmapped_category"}));
    // The 5 yen of x must not appear under its unmapped name.
    EXPECT_EQ(at(unmapped, "category_totals"), "{}");

    // No entries means expenses of 0, not unknown ones; the absent sales figure is still reported
    // as missing.
    const Json empty = evaluate(R"({"entries":[]})");
    EXPECT_EQ(empty["total_expenses"], 0);
    EXPECT_EQ(empty["excluded_personal"], 0);
    EXPECT_EQ(at(empty, "missing"), R"(["sales"])");
}

// Pins the names and order of the keys for summary input, so adding, renaming or moving one fails
// here. The amounts in the middle depend on the kind: events, for example, have
// receivable_at_year_end.
TEST(FiscalEngine, MapFormKeyOrder) {
    const Json result = evaluate(R"({"inventory_applicable":false})");
    std::vector<std::string> keys;
    for (const auto& item : result.items()) {
        keys.push_back(item.key());
    }
    const std::vector<std::string> expected = {
        "year", "currency", "experimental", "input_kind", "revenue", "cost_of_sales", "total_expenses",
        "gross_profit", "income_before_family_deduction", "field_states", "status", "calculation_complete",
        "export_ready", "missing", "unmapped", "unclassified_entries", "category_totals", "issues", "assumptions"};
    EXPECT_EQ(keys, expected);
    // Holds even for a completed calculation such as this one.
    EXPECT_EQ(result["export_ready"], false);
}

} // namespace
