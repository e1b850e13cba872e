/*
 * Checks how deduction rows are found across the fiscal input and how documents whose row is gone
 * are dropped. deductionRowsOf reads the rows of one kind from details or extra,
 * storedDeductionRows gives a pointer into the input itself so rows can be added, and
 * pruneDocuments matches the source_id of each profile document against the ids of existing rows.
 * The helpers build small inputs with just the parts these functions look at.
 */
#include "app/declaration/etax_gaps.h"

#include <gtest/gtest.h>

#include "core/errors.h"

namespace app {
namespace {

using core::Json;

Json document(const std::string& source, std::int64_t amount) {
    return {{"source_id", source}, {"amount", amount}};
}

Json gapsInputWith(Json details, Json extra, Json documents) {
    return {{"details", std::move(details)}, {"extra", std::move(extra)},
            {"profile", {{"documents", std::move(documents)}}}};
}

TEST(DeductionRowsTest, FamilyGathersTheFivePlacesSpecialSpouseFirst) {
    const Json details = {{"spouse", nullptr}, {"dependents", {{{"id", "D1"}}, {{"id", "D2"}}}}};
    const Json extra = {{"special_spouse", {{"id", "S"}}}, {"special_relatives", Json::array()}};
    // A null spouse and an empty list of relatives add nothing, while special_spouse is a single
    // object and dependents a list: S, D1 and D2 make three rows.
    const Json rows = deductionRowsOf("family", details, extra);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["id"], "S");
    EXPECT_EQ(rows[2]["id"], "D2");
}

TEST(DeductionRowsTest, StoredListsAreTheInputsOwnAndMissingOnesStayDetached) {
    Json details = {{"social", {{{"id", "A"}}}}};
    Json extra = {{"medical", {{"receipts", {{{"id", "M"}}}}}}, {"salaries", Json::array()}};
    EXPECT_EQ(deductionRowsOf("medical", details, extra)[0]["id"], "M");
    EXPECT_EQ(deductionRowsOf("life", details, extra), Json::array());

    // The push goes through the returned pointer, so details itself grows from one row to two.
    storedDeductionRows("social", details, extra)->push_back({{"id", "B"}});
    EXPECT_EQ(details["social"].size(), 2u);
    // The kind is called "salary" but its rows are stored under "salaries".
    storedDeductionRows("salary", details, extra)->push_back({{"id", "G"}});
    EXPECT_EQ(extra["salaries"].size(), 1u);
    // A missing list gives null and is not created, so asking leaves no empty "life" key behind.
    // Family rows are gathered from several places, so there is no one list to point at.
    EXPECT_EQ(storedDeductionRows("life", details, extra), nullptr);
    EXPECT_EQ(storedDeductionRows("family", details, extra), nullptr);
    EXPECT_FALSE(extra.contains("life"));

    Json nullMedical = {{"medical", nullptr}};
    EXPECT_EQ(deductionRowsOf("medical", details, nullMedical), Json::array());
    // Null reads as no rows, but a text where the list belongs throws and is not taken for an
    // empty list.
    const Json wrong = {{"life", "x"}};
    EXPECT_THROW(deductionRowsOf("life", details, wrong), core::TypeError);
}

TEST(PruneDocumentsTest, KeepsTheLastDocumentOfARowAtTheFirstOnesPlace) {
    Json input = gapsInputWith({{"social", {{{"id", "A"}}}}, {"withholding", {{{"id", "W"}}}}},
                           {{"medical", {{"receipts", {{{"id", "M1"}}}}}}},
                           {document("A", 10'000), document("GONE", 1), document("M1", 5), document("A", 12'000),
                            document("W", 7)});
    // A comes first with 10'000 and again with 12'000: the later amount takes the earlier place.
    // GONE matches no row and drops out.
    pruneDocuments(input);
    EXPECT_EQ(input["profile"]["documents"],
              (Json{document("A", 12'000), document("M1", 5), document("W", 7)}));
}

TEST(PruneDocumentsTest, AdjustmentPersonsKeepDocumentsOnlyWhenNonResidentAndNotFamily) {
    const Json family = {{"id", "F"}, {"name", "Ana"}, {"birth", "1990-01-01"}};
    // P-family has another id than F but the same name and birth, which makes it the same person,
    // so its document goes. P-resident goes for being resident, and P-abroad stays.
    const Json persons = {
        {{"id", "P-family"}, {"resident", false}, {"name", "Ana"}, {"birth", "1990-01-01"}},
        {{"id", "P-resident"}, {"resident", true}, {"name", "Bia"}, {"birth", "1991-01-01"}},
        {{"id", "P-abroad"}, {"resident", false}, {"name", "Caio"}, {"birth", "1992-01-01"}},
    };
    Json input = gapsInputWith({{"dependents", {family}}},
                           {{"extensions2026", {{"salary_adjustment", {{"persons", persons}}}}}},
                           {document("P-family", 1), document("P-resident", 2), document("P-abroad", 3),
                            document("F", 4)});
    pruneDocuments(input);
    EXPECT_EQ(input["profile"]["documents"], (Json{document("P-abroad", 3), document("F", 4)}));
}

TEST(PruneDocumentsTest, LeavesOtherShapesAloneAndRefusesMalformedRowsWithoutChanging) {
    // Inputs with no list of documents to prune pass through unchanged and without an exception,
    // whether the profile is absent or null, the documents are a text, or the input is no object.
    for (Json input : {Json{{"details", Json::object()}}, Json{{"profile", {{"documents", "x"}}}},
                       Json{{"profile", nullptr}}, Json::array()}) {
        const Json before = input;
        pruneDocuments(input);
        EXPECT_EQ(input, before);
    }
    const std::vector<Json> malformed = {
        gapsInputWith({{"social", {"not a row"}}}, Json::object(), {document("A", 1)}),
        gapsInputWith(Json::object(), Json::object(), {"not a document"}),
        gapsInputWith(Json::object(), {{"extensions2026", {{"salary_adjustment", {{"persons", 3}}}}}},
                  {document("A", 1)}),
    };
    for (Json input : malformed) {
        // The input has to equal this copy after the throw, so shapes must be checked before the
        // documents are rewritten.
        const Json before = input;
        EXPECT_THROW(pruneDocuments(input), core::TypeError);
        EXPECT_EQ(input, before);
    }
}

} // namespace
} // namespace app
