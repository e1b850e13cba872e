#include "app/declaration/deduction_edits.h"

#include <gtest/gtest.h>

#include "app/declaration/etax_gaps.h"

namespace app {
namespace {

using core::Json;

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

TEST(PlaceFamilyTest, SpouseByIncomeAndRelativesByAgeBand) {
    struct Case {
        Json row;
        const char* place;
    };
    const std::vector<Case> cases = {
        {person("s", "配偶者", "1980-01-02", 620000), "spouse"},
        {person("a", "子", "2004-06-01", 620001), "special_relatives"}, // 22
        {person("b", "子", "2007-06-01", 620001), "special_relatives"}, // 19
        {person("c", "子", "2008-06-01", 620001), "dependents"},        // 18
        {person("d", "子", "2003-06-01", 620001), "dependents"},        // 23
        {person("e", "子", "2005-06-01", 620000), "dependents"},        // 21, at the limit
        {person("f", "子", "2010-06-01", 0), "dependents"},             // 16
        {person("g", "子", "2011-01-02", 0), "under16"},                // 15
        {person("h", "子", "2011-01-01", 0), "dependents"},             // born 1 January: 16
        {person("i", "父", "not a date", 0), "dependents"},             // kept, not lost
    };
    Json rows = Json::array();
    for (const Case& c : cases) rows.push_back(c.row);
    Json details = Json::object();
    Json extra = Json::object();
    placeFamily(details, extra, rows);
    auto placeOf = [&](const Json& id) -> std::string {
        if (core::valueAt(details["spouse"], "id") == id) return "spouse";
        if (core::valueAt(extra["special_spouse"], "id") == id) return "special_spouse";
        for (const char* list : {"special_relatives", "under16"}) {
            for (const Json& r : extra[list]) {
                if (r["id"] == id) return list;
            }
        }
        for (const Json& r : details["dependents"]) {
            if (r["id"] == id) return "dependents";
        }
        return "nowhere";
    };
    for (const Case& c : cases) EXPECT_EQ(placeOf(c.row["id"]), c.place) << c.row["id"];
    EXPECT_EQ(details["spouse_applicable"], true);
    EXPECT_EQ(extra["special_spouse_applicable"], false);
    EXPECT_EQ(deductionRowsOf("family", details, extra).size(), cases.size());

    placeFamily(details, extra, Json::array({person("s", "配偶者", "1980-01-02", 620001)}));
    EXPECT_TRUE(details["spouse"].is_null());
    EXPECT_EQ(extra["special_spouse"]["id"], "s");
    EXPECT_EQ(details["spouse_applicable"], false);
    EXPECT_EQ(extra["special_spouse_applicable"], true);
}

TEST(ApplyDeductionRowTest, ASecondSpouseIsRefusedAndNothingChanges) {
    Json draft = draftWith({{"spouse", person("s", "配偶者", "1980-01-02", 0)}, {"dependents", Json::array()}},
                           Json::object());
    const Json before = draft;
    EXPECT_EQ(applyDeductionRow(draft, "family", std::nullopt, person("t", "配偶者", "1981-01-02", 0), {}),
              DeductionSave::secondSpouse);
    // The caller discards the copy; the draft it came from is untouched.
    EXPECT_EQ(draft["input"]["details"]["spouse"], before["input"]["details"]["spouse"]);
    // Editing the one spouse in place is no second spouse.
    EXPECT_EQ(applyDeductionRow(draft, "family", 0, person("s", "配偶者", "1980-01-02", 700000), {}),
              DeductionSave::saved);
    EXPECT_EQ(draft["input"]["extra"]["special_spouse"]["income"], 700000);
    const Json& docs = draft["input"]["profile"]["documents"];
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0]["source_id"], "s");
    EXPECT_EQ(docs[0]["amount"], 700000);
    EXPECT_EQ(docs[0]["taxpayer"], "Sato");
    EXPECT_EQ(docs[0]["mode"], "not_required");
}

TEST(ApplyDeductionRowTest, SeventeenMedicalGroupsAskForTheSeparateStatement) {
    Json draft = draftWith(Json::object(), Json::object());
    int asked = 0;
    auto receipt = [](int i) {
        return Json{{"id", "M" + std::to_string(i)}, {"patient", "P"}, {"provider", "H" + std::to_string(i)},
                    {"category", "treatment"}, {"paid", 1000}};
    };
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(applyDeductionRow(draft, "medical", std::nullopt, receipt(i), [&] { return ++asked, true; }),
                  DeductionSave::saved);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(draft["input"]["extra"]["medical"]["detail_mode"], "embedded");
    EXPECT_EQ(draft["input"]["profile"]["documents"][0]["mode"], "electronic_details");
    EXPECT_EQ(draft["input"]["profile"]["documents"][0]["issuer"], "H0");

    Json refused = draft;
    EXPECT_EQ(applyDeductionRow(refused, "medical", std::nullopt, receipt(16), [&] { return ++asked, false; }),
              DeductionSave::statementRefused);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(applyDeductionRow(draft, "medical", std::nullopt, receipt(16), [&] { return ++asked, true; }),
              DeductionSave::saved);
    const Json& medical = draft["input"]["extra"]["medical"];
    EXPECT_EQ(medical["detail_mode"], "separate_statement");
    EXPECT_EQ(medical["presentation"]["mode"], "paper_separate");
    EXPECT_EQ(medical["receipts"].size(), 17u);
    for (const Json& doc : draft["input"]["profile"]["documents"]) {
        EXPECT_EQ(doc["mode"], "retained_receipt");
        EXPECT_FALSE(doc.contains("issuer"));
    }
    // Once presented, a further receipt asks no more.
    EXPECT_EQ(applyDeductionRow(draft, "medical", std::nullopt, receipt(17), [&] { return ++asked, false; }),
              DeductionSave::saved);
    EXPECT_EQ(asked, 2);
}

TEST(DeleteDeductionTest, RowsLeaveWithTheirDocuments) {
    Json draft = draftWith({{"social", Json::array()}},
                           {{"salaries", {{{"id", "A"}, {"gross", 1}},
                                          {{"id", "B"}, {"included_previous", {{{"slip_id", "A"}}}}}}},
                            {"medical", {{"receipts", {{{"id", "M"}, {"paid", 1}}}}}},
                            {"medical_applicable", true}});
    draft["input"]["profile"]["documents"] = {{{"source_id", "A"}}, {{"source_id", "B"}}, {{"source_id", "M"}}};
    EXPECT_TRUE(salaryIncludedElsewhere(draft, 0));
    EXPECT_FALSE(salaryIncludedElsewhere(draft, 1));
    deleteDeductionRow(draft, "salary", 1);
    EXPECT_EQ(draft["input"]["extra"]["salaries"].size(), 1u);
    deleteDeductionRow(draft, "medical", 0);
    EXPECT_TRUE(draft["input"]["extra"]["medical"].is_null());
    EXPECT_EQ(draft["input"]["extra"]["medical_applicable"], false);
    EXPECT_EQ(draft["input"]["profile"]["documents"], (Json{{{"source_id", "A"}}}));
}

TEST(DeleteDeductionTest, AFamilyRowWithoutBirthNeverBreaksTheNextDelete) {
    Json draft = draftWith({{"dependents", {person("x", "父", "", 0), person("y", "子", "2000-01-02", 0)}}},
                           Json::object());
    int afterFamily = 0;
    deleteDeductionRow(draft, "family", 1, [&](Json&) { ++afterFamily; });
    EXPECT_EQ(afterFamily, 1);
    const Json rows = deductionRowsOf("family", draft["input"]["details"], draft["input"]["extra"]);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], "x");
}

TEST(RestoreOrdinaryMedicalTest, SwapsTheSelfMedicationForTheSavedOrdinaryDeduction) {
    Json draft = draftWith(Json::object(), {{"extensions2026", {{"self_medication", {{"receipts", Json::array()}}}}},
                                            {"medical", nullptr}});
    draft["medical_ordinary_saved"] = {{"receipts", {{{"id", "M"}}}}};
    restoreOrdinaryMedical(draft);
    EXPECT_FALSE(draft["input"]["extra"]["extensions2026"].contains("self_medication"));
    EXPECT_EQ(draft["self_medication_saved"], (Json{{"receipts", Json::array()}}));
    EXPECT_EQ(draft["input"]["extra"]["medical"]["receipts"].size(), 1u);
    EXPECT_EQ(draft["input"]["extra"]["medical_applicable"], true);
    EXPECT_FALSE(draft.contains("medical_ordinary_saved"));

    restoreOrdinaryMedical(draft);
    EXPECT_TRUE(draft["input"]["extra"]["medical"].is_null());
    EXPECT_EQ(draft["input"]["extra"]["medical_applicable"], false);
}

TEST(DeductionRowDisplayTest, TitleAndAmountFallBackInOrder) {
    EXPECT_EQ(deductionRowTitle({{"payer", "Co"}, {"issuer", "X"}}, 0), "Co");
    EXPECT_EQ(deductionRowTitle({{"income", 5}}, 2), "3");
    EXPECT_EQ(deductionRowAmount({{"income", 5}, {"gross", 7}}), 5);
    EXPECT_TRUE(deductionRowAmount(Json::object()).is_null());
}

} // namespace
} // namespace app
