/*
 * Exercises edits to a declaration draft held as JSON: deleting a deduction row, bringing back a
 * saved ordinary medical deduction, and choosing a row's title and amount. Rows live under the
 * input's details and extra, while their documents sit in the profile and are tied to them by
 * source_id. A deletion therefore has to change both places, and the tests inspect the draft
 * itself after each call.
 */
#include "app/declaration/deduction_edits.h"

#include <gtest/gtest.h>

#include "app/declaration/etax_gaps.h"
#include "core/errors.h"

namespace app {
namespace {

using core::Json;

// The income is taken as Json and moved in, so a caller can pass a number or another JSON value.
Json person(const char* id, const char* relation, const char* birth, Json income) {
    return {{"id", id}, {"relation", relation}, {"birth", birth}, {"income", std::move(income)}};
}

Json draftWith(Json details, Json extra) {
    return {{"input",
             {{"details", std::move(details)},
              {"extra", std::move(extra)},
              {"identity", {{"name", "Sato"}}},
              {"profile", {{"documents", Json::array()}}}}}};
}

TEST(DeleteDeductionTest, RowsLeaveWithTheirDocuments) {
    // Salary B lists slip A as included, so the check is true for index 0 and false for index 1.
    Json draft = draftWith({{"social", Json::array()}},
                           {{"salaries", {{{"id", "A"}, {"gross", 1}},
                                          {{"id", "B"}, {"included_previous", {{{"slip_id", "A"}}}}}}},
                            {"medical", {{"receipts", {{{"id", "M"}, {"paid", 1}}}}}},
                            {"medical_applicable", true}});
    draft["input"]["profile"]["documents"] = {{{"source_id", "A"}}, {{"source_id", "B"}}, {{"source_id", "M"}}};
    EXPECT_TRUE(salaryIncludedElsewhere(draft, 0));
    EXPECT_FALSE(salaryIncludedElsewhere(draft, 1));
    // Removing B must take B's document with it and leave A's.
    deleteDeductionRow(draft, "salary", 1);
    EXPECT_EQ(draft["input"]["extra"]["salaries"].size(), 1u);
    // M is the only receipt, so its removal clears the whole medical entry and its applicable flag
    // rather than leaving an empty list.
    deleteDeductionRow(draft, "medical", 0);
    EXPECT_TRUE(draft["input"]["extra"]["medical"].is_null());
    EXPECT_EQ(draft["input"]["extra"]["medical_applicable"], false);
    // Three documents were linked to A, B and M; after both deletions only A's remains, which
    // shows that matching goes by source_id and not by position.
    EXPECT_EQ(draft["input"]["profile"]["documents"], (Json{{{"source_id", "A"}}}));
}

TEST(DeleteDeductionTest, TheRemainingFamilyIsPlacedAgain) {
    Json draft = draftWith({{"dependents", {person("x", "父", "1950-03-03", 0), person("y", "子", "2000-01-02", 0)}}},
                           Json::object());
    // The callback counts its calls: deleting one family row must run it exactly once.
    int afterFamily = 0;
    deleteDeductionRow(draft, "family", 1, [&](Json&) { ++afterFamily; });
    EXPECT_EQ(afterFamily, 1);
    // Rows are read back through the family list, so the check does not depend on which part of
    // the draft the parent was placed in.
    const Json rows = deductionRowsOf("family", draft["input"]["details"], draft["input"]["extra"]);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], "x");
}

TEST(RestoreOrdinaryMedicalTest, SwapsTheSelfMedicationForTheSavedOrdinaryDeduction) {
    Json draft = draftWith(Json::object(), {{"extensions2026", {{"self_medication", {{"receipts", Json::array()}}}}},
                                            {"medical", nullptr}});
    // The saved copy lies at the top of the draft, outside input, and must be gone once it has
    // been restored.
    draft["medical_ordinary_saved"] = {{"receipts", {{{"id", "M"}}}}};
    restoreOrdinaryMedical(draft);
    EXPECT_FALSE(draft["input"]["extra"]["extensions2026"].contains("self_medication"));
    EXPECT_EQ(draft["self_medication_saved"], (Json{{"receipts", Json::array()}}));
    EXPECT_EQ(draft["input"]["extra"]["medical"]["receipts"].size(), 1u);
    EXPECT_EQ(draft["input"]["extra"]["medical_applicable"], true);
    EXPECT_FALSE(draft.contains("medical_ordinary_saved"));

    // With nothing saved any more, a second call does not keep receipt M: the medical entry
    // becomes null and its flag false.
    restoreOrdinaryMedical(draft);
    EXPECT_TRUE(draft["input"]["extra"]["medical"].is_null());
    EXPECT_EQ(draft["input"]["extra"]["medical_applicable"], false);
}

// The payer wins over the issuer. With no naming field the title is the one-based position, so
// index 2 reads "3".
TEST(DeductionRowDisplayTest, TitleAndAmountFallBackInOrder) {
    EXPECT_EQ(deductionRowTitle({{"payer", "Co"}, {"issuer", "X"}}, 0), "Co");
    EXPECT_EQ(deductionRowTitle({{"income", 5}}, 2), "3");
    // A listed kind reads as its label; a value off the list as it is.
    EXPECT_EQ(deductionRowTitle({{"kind", "general"}, {"issuer", "X"}}, 0, "life"), "Vida — geral");
    EXPECT_EQ(deductionRowTitle({{"kind", "国民年金"}}, 0, "social"), "Pensão nacional");
    EXPECT_EQ(deductionRowTitle({{"kind", "outro"}}, 0, "social"), "outro");
    // Without a row type there is no list to look the kind up in, so the stored value is shown.
    EXPECT_EQ(deductionRowTitle({{"kind", "general"}}, 0), "general");
    // Income comes before gross, and a row with neither gives null instead of 0.
    EXPECT_EQ(deductionRowAmount({{"income", 5}, {"gross", 7}}), 5);
    EXPECT_TRUE(deductionRowAmount(Json::object()).is_null());
}

} // namespace
} // namespace app
