/*
 * These tests follow a tax input from the answers to its preview, with plain Json values standing
 * for the input and for the state around it. Flat answers are first turned into a nested input;
 * later calls edit that input in place, to switch between salary and business or to rewrite flags
 * and amounts. The preview is the exception: it returns a filled copy. In the parking test the
 * order of calls matters, since the refresh works on the state that the parking has left behind.
 */
#include "app/declaration/etax_profile_input.h"

#include <gtest/gtest.h>

#include "core/errors.h"

namespace app {
namespace {

using core::Json;

// Map and key of each flag that follows the single scope confirmation, the last argument of
// newFiscalInput. The same list is checked once with false and once with true, so a flag stuck at
// either value fails in one of the two tests.
const std::vector<std::pair<std::string, std::string>> scopeFlags = {
    {"base", "resident_full_year"},          {"base", "regular_return"},
    {"base", "annual_data_complete"},        {"base", "social_eligibility_confirmed"},
    {"base", "social_excluded_from_business_expenses"},
    {"details", "prepayment_notified"},      {"details", "family_wages_excluded"},
    {"details", "personal_deductions_excluded"},
    {"extra", "all_slips_complete"},         {"extra", "all_personal_claims_complete"},
    {"profile", "current_address_confirmed"}, {"profile", "all_conditions_confirmed"},
};

// Gives the keys in iteration order, unsorted. A comparison with its result therefore fixes the
// order in which the keys were written as well as the set of keys.
std::vector<std::string> keysOf(const Json& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items()) keys.push_back(key);
    return keys;
}

TEST(NewFiscalInputTest, EmptyAnswersGiveNullsUnconfirmedFlagsAndTheFixedValues) {
    const Json input = newFiscalInput({}, "", false);
    EXPECT_EQ(keysOf(input), (std::vector<std::string>{"format", "synthetic", "export_ready", "year", "profile_id",
                                                       "activity", "business", "base", "details", "extra",
                                                       "identity", "profile"}));
    EXPECT_EQ(input["format"], "TOLVEK_ETAX_INPUT_1");
    EXPECT_FALSE(input.contains("declaration_kind"));
    for (const auto& [map, key] : scopeFlags) EXPECT_EQ(input[map][key], false) << key;
    // True although the confirmation passed is false: this value is not one of the scopeFlags.
    EXPECT_EQ(input["base"]["shiroiro"], true);
    EXPECT_EQ(input["profile"]["jan1_year"], 2027);
    // The trade name comes from its own argument and keeps an empty text, while an unanswered
    // field such as the name becomes null.
    EXPECT_EQ(input["profile"]["trade_name"], "");
    EXPECT_TRUE(input["identity"]["name"].is_null());
    EXPECT_TRUE(input["profile"]["phone"]["tel2"].is_null());
    EXPECT_TRUE(input["business"]["opening_inventory"].is_null());
    EXPECT_EQ(input["identity"]["user_id"], "0000000000000000");
    // The row lists start differently: revenue and purchase rows are null, asset rows are an empty
    // array.
    EXPECT_EQ(input["extra"]["business_details"],
              (Json{{"revenue_rows", nullptr}, {"purchase_rows", nullptr}, {"asset_rows", Json::array()}}));
}

TEST(NewFiscalInputTest, AnswersLandWhereTheFormReadsThem) {
    const Json input = newFiscalInput({{"name", "Ana"}, {"filing_date", "2027-03-01"}, {"bad_debts", "12000"},
                                       {"opening_inventory", "-5"}, {"closing_inventory", "1.000"},
                                       {"prepayments", "abc"}, {"tel1", "090"}},
                                      "Oficina Ana", true);
    for (const auto& [map, key] : scopeFlags) EXPECT_EQ(input[map][key], true) << key;
    EXPECT_EQ(input["identity"]["name"], "Ana");
    // One answer feeds two places: filing_date is stored as the creation date of the identity and
    // as the filing date of base.
    EXPECT_EQ(input["identity"]["creation_date"], "2027-03-01");
    EXPECT_EQ(input["base"]["filing_date"], "2027-03-01");
    EXPECT_EQ(input["profile"]["phone"]["tel1"], "090");
    EXPECT_EQ(input["profile"]["trade_name"], "Oficina Ana");
    EXPECT_EQ(input["extra"]["extra_expenses"]["bad_debts"], 12000);
    EXPECT_TRUE(input["extra"]["extra_expenses"]["interest"].is_null());
    // The conversion keeps the sign and does not judge it. Whether a negative amount is acceptable
    // is a separate question, answered by fiscalFieldProblem, which refuses -1 for bad_debts.
    EXPECT_EQ(input["business"]["opening_inventory"], -5);
    // The one whole-yen rule of the amount fields reads their separators.
    EXPECT_EQ(input["business"]["closing_inventory"], 1000);
    // A text that is no amount, here abc, becomes null: it neither throws nor turns into 0, which
    // would look like an answer.
    EXPECT_TRUE(input["details"]["prepayments"].is_null());
}

TEST(BusinessShapeTest, AddsMissingContainersOnlyToABusinessInput) {
    // The empty profile and extra maps give the call something to complete, so equality with the
    // copy shows that the salary kind alone holds it back.
    Json salary = {{"declaration_kind", "salary"}, {"profile", Json::object()}, {"extra", Json::object()}};
    const Json before = salary;
    completeBusinessShape(salary);
    EXPECT_EQ(salary, before);

    // An input without declaration_kind is treated as business. A null rents counts as missing and
    // becomes an empty array, but a business_details that exists is left as it is, so no
    // purchase_rows appear in it.
    Json business = {{"profile", {{"rents", nullptr}}}, {"extra", {{"business_details", {{"revenue_rows", {1}}}}}}};
    completeBusinessShape(business);
    EXPECT_EQ(business["profile"]["rents"], Json::array());
    EXPECT_EQ(business["extra"]["business_details"], (Json{{"revenue_rows", {1}}}));
}

TEST(ParkBusinessExtensionsTest, SalaryParksInventoryAndBlueReturnBusinessBringsInventoryBack) {
    // Parking works in two ways. inventory_review leaves the input and is kept beside it in
    // inventory_saved, while aoiro stays in extensions2026 under the name aoiro_inactive.
    Json state = {{"input", {{"declaration_kind", "salary"},
                             {"extra", {{"extensions2026", {{"inventory_review", "R"}, {"aoiro", "A"}}}}}}}};
    parkBusinessExtensions(state);
    EXPECT_EQ(state["input"]["extra"]["extensions2026"], (Json{{"aoiro_inactive", "A"}}));
    EXPECT_EQ(state["inventory_saved"], (Json{{"inventory_review", "R"}}));

    // A rental extension with content keeps aoiro active even in a salary declaration. With no
    // inventory to park, inventory_saved is not created.
    Json withRental = {{"input", {{"declaration_kind", "salary"},
                                  {"extra", {{"extensions2026", {{"aoiro", "A"}, {"rental", {{"x", 1}}}}}}}}}};
    parkBusinessExtensions(withRental);
    EXPECT_EQ(withRental["input"]["extra"]["extensions2026"]["aoiro"], "A");
    EXPECT_FALSE(withRental.contains("inventory_saved"));

    Json nothing = {{"input", {{"declaration_kind", "salary"}, {"extra", Json::object()}}}};
    parkBusinessExtensions(nothing);
    EXPECT_FALSE(nothing["input"]["extra"].contains("extensions2026"));

    // Back to business through the refresh: the inventory returns, aoiro stays parked.
    syncActivityMode(state);
    EXPECT_EQ(state["input"]["declaration_kind"], "business");
    // The inventory is added after the parked aoiro and its saved copy is removed from the state,
    // so it exists in one place at a time.
    EXPECT_EQ(state["input"]["extra"]["extensions2026"], (Json{{"aoiro_inactive", "A"}, {"inventory_review", "R"}}));
    EXPECT_FALSE(state.contains("inventory_saved"));
    EXPECT_TRUE(state["input"]["extra"].contains("business_details"));

    // Without an extra map the refresh leaves the salary declaration as it is, unlike the state
    // above.
    Json noExtra = {{"input", {{"declaration_kind", "salary"}}}};
    syncActivityMode(noExtra);
    EXPECT_EQ(noExtra["input"]["declaration_kind"], "salary");
    // An extra that is a number cannot hold extensions: the call throws instead of replacing the
    // value.
    Json notAMap = {{"input", {{"extra", 1}}}};
    EXPECT_THROW(parkBusinessExtensions(notAMap), core::Error);
}

TEST(ScopeAndAmountsTest, WriteOnlyIntoMapsThatExistAndDropOtherRevenue) {
    // There is no details map here, and the one flag present starts as true, so the test covers a
    // missing map, an overwritten flag and a flag added to an existing map.
    Json input = {{"base", {{"resident_full_year", true}}}, {"extra", Json::object()}, {"profile", Json::object()}};
    applyScopeConfirmation(input, false);
    EXPECT_FALSE(input.contains("details"));
    EXPECT_EQ(input["base"]["resident_full_year"], false);
    EXPECT_EQ(input["profile"]["all_conditions_confirmed"], false);

    // Zero is an answer and stays 0, while an empty or malformed text gives null. The dot in 1.000
    // is a thousands separator, so the result is 1000, and a leading plus is accepted.
    const std::vector<std::pair<std::string, Json>> answers = {
        {"0", 0}, {"", nullptr}, {"12a", nullptr}, {"1.000", 1000}, {"-300", -300}, {"+40", 40}};
    for (const auto& [text, expected] : answers) {
        // other_revenue is removed whatever the answer is; sales, which is not among the answers,
        // keeps its value.
        Json amounts = {{"business", {{"other_revenue", 9}, {"sales", 1}}}};
        applyBusinessAmounts(amounts, {{"opening_inventory", text}});
        EXPECT_EQ(amounts["business"]["opening_inventory"], expected) << text;
        EXPECT_FALSE(amounts["business"].contains("other_revenue"));
        EXPECT_EQ(amounts["business"]["sales"], 1);
    }
    // Unlike the scope flags, the amounts create their map when it is missing, and write all three
    // keys even without any answers.
    Json bare = Json::object();
    applyBusinessAmounts(bare, {});
    EXPECT_EQ(keysOf(bare["business"]),
              (std::vector<std::string>{"opening_inventory", "closing_inventory", "household_consumption"}));
}

TEST(DraftPreviewInputTest, FillsBlanksOfACopyAndNeverTheInputGiven) {
    // The input mixes null, blank, missing and filled values, because the preview treats them
    // differently depending on the section and the key.
    const Json input = {
        {"business", {{"sales", nullptr}, {"depreciation", nullptr}, {"nested", {{"x", nullptr}}}}},
        {"details", {{"expenses", {{"rent", nullptr}, {"misc", 5}}}, {"social", {{{"paid", nullptr}}}}}},
        {"extra",
         {{"extra_expenses", {{"interest", nullptr}}},
          {"life", {{{"paid", nullptr}, {"issuer", nullptr}}, {{"issuer", "X"}}}},
          {"business_details",
           {{"revenue_rows", {{{"name", "  "}, {"address", nullptr}, {"amount", nullptr}}, {{"name", 42}}}},
            {"asset_rows", {{{"deductible", 30'000}}, {{"deductible", 12'000}}, Json::object()}}}},
          {"all_slips_complete", false}}},
        {"profile", Json::object()},
    };
    const Json before = input;
    const Json preview = draftPreviewInput(input);
    EXPECT_EQ(input, before);
    EXPECT_EQ(draftPreviewInput(input), preview);

    EXPECT_EQ(preview["extra"]["all_slips_complete"], true);
    // prepayments is absent from the input, not null, and is still filled with 0.
    EXPECT_EQ(preview["details"]["prepayments"], 0);
    EXPECT_EQ(preview["details"]["expenses"]["rent"], 0);
    EXPECT_EQ(preview["details"]["social"][0]["paid"], 0);
    EXPECT_EQ(preview["extra"]["extra_expenses"]["interest"], 0);
    EXPECT_EQ(preview["extra"]["life"][0]["paid"], 0);
    // In a life row only the amount is filled. A null issuer stays null, and the second row, which
    // has no paid key, does not gain one.
    EXPECT_TRUE(preview["extra"]["life"][0]["issuer"].is_null());
    EXPECT_FALSE(preview["extra"]["life"][1].contains("paid"));
    const Json& revenue = preview["extra"]["business_details"]["revenue_rows"];
    // A name of two spaces counts as blank just like a null address. Both become a dash, while the
    // amount of the same row becomes 0.
    EXPECT_EQ(revenue[0]["name"], "―");
    EXPECT_EQ(revenue[0]["address"], "―");
    EXPECT_EQ(revenue[0]["amount"], 0);
    // A name that is not text is left alone instead of being taken for blank.
    EXPECT_EQ(revenue[1]["name"], 42);
    EXPECT_EQ(preview["extra"]["business_details"]["purchase_rows"], Json::array());
    // A null depreciation is taken from the asset rows: 30,000 + 12,000, and nothing for the row
    // without deductible, gives 42,000.
    EXPECT_EQ(preview["business"]["depreciation"], 42'000);
    EXPECT_EQ(preview["business"]["sales"], 0);
    // Filling stops at the direct members of business: a null one level deeper is kept.
    EXPECT_TRUE(preview["business"]["nested"]["x"].is_null());

    Json kept = {{"business", {{"depreciation", 0}}}};
    EXPECT_EQ(draftPreviewInput(kept)["business"]["depreciation"], 0);
    // Sections that are absent are not created, so an input holding only the year comes back
    // equal.
    EXPECT_EQ(draftPreviewInput(Json{{"year", 2026}}), (Json{{"year", 2026}}));
}

} // namespace
} // namespace app
