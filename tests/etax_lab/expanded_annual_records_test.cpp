/*
 * Checks the small helpers that read JSON before any tax is calculated, and the result object that
 * reports the outcome. They cover whole yen amounts, objects, lists of objects, deep copies and
 * the age at the end of 2026. The helpers throw on bad input, and refusalOf turns that into a
 * message, or into the accepted marker when nothing is thrown. Two of them are also registered by
 * name so that they can be run on JSON input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/expanded_annual.h"
#include "tests/etax_lab/case_registry.h"
#include "tests/etax_lab/engine_refusal.h"

namespace etax {
namespace {

using core::Json;
using testing::refusalOf;

// The JSON type counts as much as the value: 1000.0, "1000" and true are refused although each
// could be converted. Amounts of sixteen digits get a separate message about the limit.
TEST(YenTest, AcceptsWholeYenUpToFifteenDigitsAndRefusesTheRest) {
    struct Case {
        Json value;
        std::string refusal;
        std::int64_t result;
    };
    // The largest unsigned 64-bit number would turn into -1 if cast to a signed one. Expecting the
    // limit message shows that the size is checked before any such conversion.
    const std::vector<Case> cases{
        {0, testing::accepted, 0},
        {999999999999999, testing::accepted, 999999999999999},
        {Json(std::uint64_t{12}), testing::accepted, 12},
        {-1, testing::moneyRefused, 0},
        {1.5, testing::moneyRefused, 0},
        {1000.0, testing::moneyRefused, 0},
        {"1000", testing::moneyRefused, 0},
        {true, testing::moneyRefused, 0},
        {Json(), testing::moneyRefused, 0},
        {1000000000000000, testing::moneyLimit, 0},
        {Json(std::uint64_t{18446744073709551615u}), testing::moneyLimit, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // Starts at -1, which yen does not return, so an accepted zero must really have been
        // assigned.
        std::int64_t result = -1;
        EXPECT_EQ(refusalOf([&] { result = yen(c.value); }), c.refusal);
        if (c.refusal == testing::accepted) {
            EXPECT_EQ(result, c.result);
        }
    }
    // The pointer overload treats a null pointer, such as a field that was not found, like any
    // other value that is not money.
    EXPECT_EQ(refusalOf([] { yen(static_cast<const Json*>(nullptr)); }), testing::moneyRefused);
}

TEST(RecordTest, CopiesMapsAndRefusesOtherValues) {
    // Key b stands before a on purpose, so a copy that sorted the keys would give different text.
    const Json map = Json::parse(R"({"b":1,"a":{"x":[1]}})");
    const Json copy = record(map);
    EXPECT_EQ(core::compactJson(copy), core::compactJson(map));
    for (const Json& value : {Json(), Json::array(), Json(3), Json("map")}) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(refusalOf([&] { record(value); }), testing::objectRefused);
    }
}

// An empty list is valid, but null and an object are not lists. One bad item refuses the whole
// list, with the message for objects instead of the one for lists.
TEST(RecordsTest, MapsEveryItemAndRefusesNonLists) {
    EXPECT_EQ(records(Json::array()), Json::array());
    EXPECT_EQ(records(Json::parse(R"([{"id":"a"},{"id":"b"}])")).size(), 2u);
    EXPECT_EQ(refusalOf([] { records(Json()); }), testing::listRefused);
    EXPECT_EQ(refusalOf([] { records(Json::object()); }), testing::listRefused);
    EXPECT_EQ(refusalOf([] { records(Json::parse(R"([{"id":"a"},[1]])")); }), testing::objectRefused);
}

TEST(CopyRecordTest, DeepCopyLeavesTheOriginalUntouched) {
    const Json original = Json::parse(R"({"expenses":{"misc":1},"rows":[{"id":"a"}]})");
    Json copy = copyRecord(original);
    // Both changes are made below the top level, where a shallow copy would still share its data
    // with the original.
    copy["expenses"]["misc"] = 2;
    copy["rows"][0]["id"] = "b";
    EXPECT_EQ(original["expenses"]["misc"], 1);
    EXPECT_EQ(original["rows"][0]["id"], "a");
    EXPECT_EQ(refusalOf([] { copyRecord(Json::array()); }), testing::objectRefused);
}

// The age rises on the day before the birthday. Someone born on 2000-01-01 turns 27 on 2026-12-31,
// while one day later gives 26.
TEST(Age2026Test, CountsTheYearEndAgeOfTheBirthDate) {
    struct Case {
        std::string birth;
        int age;
    };
    const std::vector<Case> cases{
        {"2000-01-01", 27}, {"2000-01-02", 26}, {"2026-01-01", 1}, {"2026-12-31", 0},
        {"2007-01-01", 20}, {"2010-06-01", 16}, {"2011-01-02", 15}, {"2011-01-01", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.birth);
        EXPECT_EQ(age2026(Json{{"birth", c.birth}}), c.age);
    }
}

TEST(Age2026Test, RefusesLaterAndMalformedBirths) {
    EXPECT_EQ(refusalOf([] { age2026(Json{{"birth", "2027-01-01"}}); }), "Nascimento posterior ao exercício.");
    for (const Json& person : {Json{{"birth", "2000-02-30"}}, Json{{"birth", 20000101}}, Json::object()}) {
        SCOPED_TRACE(person.dump());
        const std::string refusal = refusalOf([&] { age2026(person); });
        // rfind with position 0 tests only the start of the text. An impossible day, a number and
        // a missing field share this prefix, and the wording after it is left open.
        EXPECT_EQ(refusal.rfind("invalid_date (birth): ", 0), 0u) << refusal;
    }
}

// The status is derived from the issues: none means calculated, one is enough to block. Even a
// calculated result is marked experimental and not ready for export.
TEST(ExpandedResultTest, StatusFollowsTheIssuesAndKeysKeepTheirOrder) {
    const ExpandedResult clean(Json{{"tax", 1000}}, {});
    EXPECT_TRUE(clean.allowed());
    EXPECT_EQ(core::compactJson(clean.toJson()),
              R"({"year":2026,"status":"calculated_expanded_subset","experimental":true,"export_ready":false,)"
              R"("values":{"tax":1000},"issues":[]})");
    const ExpandedResult blocked(Json::object(), {EngineIssue{IssueCode::returnSummary, {}, "Falha."}});
    EXPECT_FALSE(blocked.allowed());
    EXPECT_EQ(blocked.toJson()["status"], "blocked");
    // Only the message of an issue reaches the JSON; its code is left out.
    EXPECT_EQ(blocked.toJson()["issues"], Json::array({"Falha."}));
}

// The integer is wrapped in Json again because a registered case both takes and returns JSON. A
// refusal is not caught here and passes on to the caller.
TOLVEK_REGISTER_CASE("etax.yen", [](const Json& input) { return Json(yen(input)); });
TOLVEK_REGISTER_CASE("etax.age2026", [](const Json& input) { return Json(age2026(input)); });

} // namespace
} // namespace etax
