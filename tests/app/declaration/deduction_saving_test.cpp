/*
 * Follows a deduction row from the form into the draft. placeDeductionRow files the row and
 * answers with a DeductionFit: ready, a refusal, or a request to confirm; writeRowDocument then
 * records the document that backs it. The medical case needs a confirmation between those two
 * calls. Each test builds a small draft, runs the calls in that order and reads the resulting
 * JSON.
 */
#include <gtest/gtest.h>

#include "app/declaration/deduction_saving.h"
#include "app/declaration/etax_gaps.h"
#include "core/json.h"

namespace app {
namespace {

using core::Json;

// The taxpayer's name is set because the document written for a row copies it.
Json deductionDraftWith(Json details, Json extra) {
    Json draft = Json::object();
    draft["input"]["details"] = std::move(details);
    draft["input"]["extra"] = std::move(extra);
    draft["input"]["identity"]["name"] = "山本 太郎";
    return draft;
}

Json person(const char* id, const char* relation, const char* birth, std::int64_t income) {
    return {{"id", id}, {"relation", relation}, {"birth", birth}, {"income", income}};
}

// The pointer names the expected place; a trailing /0 means the first entry of a list, and no
// index means a single object.
struct FamilyCase {
    const char* name;
    Json row;
    const char* whereTo; // JSON pointer of the list or map that must hold it
};

TEST(DeductionSaving, FamilyRowsLandByIncomeAndAge) {
    // The limits are tested on both sides: an income of 620000 keeps the spouse ordinary and
    // 620001 makes it special. Births are counted against 2026, so 2011 gives 15 and 2010 gives
    // 16, which moves the child from under16 to dependents.
    const FamilyCase cases[] = {
        {"spouse at the limit", person("S", "配偶者", "1982-01-10", 620000), "/input/details/spouse"},
        {"spouse above it", person("S", "配偶者", "1982-01-10", 620001), "/input/extra/special_spouse"},
        {"child of 15", person("C", "子", "2011-06-01", 0), "/input/extra/under16/0"},
        {"child of 16", person("C", "子", "2010-06-01", 0), "/input/details/dependents/0"},
        {"student of 20 earning", person("C", "子", "2006-06-01", 700000), "/input/extra/special_relatives/0"},
    };
    for (const auto& c : cases) {
        Json draft = deductionDraftWith(Json::object(), Json::object());
        ASSERT_EQ(placeDeductionRow(draft, "family", std::nullopt, c.row), DeductionFit::ready) << c.name;
        EXPECT_EQ(draft.at(Json::json_pointer(c.whereTo)).at("id"), c.row.at("id")) << c.name;
        // Reading the family across details and extra catches a row that was also left in a second
        // place.
        const Json rows = deductionRowsOf("family", draft["input"]["details"], draft["input"]["extra"]);
        EXPECT_EQ(rows.size(), 1u) << c.name << ": the row lands in exactly one place";
    }
    // A special spouse needs its applicable flag set and the ordinary spouse slot empty, or the
    // same person would be claimed twice.
    Json special = deductionDraftWith(Json::object(), Json::object());
    placeDeductionRow(special, "family", std::nullopt, person("S", "配偶者", "1982-01-10", 620001));
    EXPECT_TRUE(special["input"]["details"]["spouse"].is_null());
    EXPECT_EQ(special["input"]["extra"]["special_spouse_applicable"], true);
}

TEST(DeductionSaving, RefusesASecondSpouseAndARowWithoutAValidBirth) {
    Json draft = deductionDraftWith(Json::object(), Json::object());
    ASSERT_EQ(placeDeductionRow(draft, "family", std::nullopt, person("S", "配偶者", "1982-01-10", 0)), DeductionFit::ready);
    // Each refusal is tried on a copy, so one attempt cannot influence the next.
    Json again = draft;
    EXPECT_EQ(placeDeductionRow(again, "family", std::nullopt, person("T", "配偶者", "1985-01-10", 0)),
              DeductionFit::secondSpouse);
    // The births fail in different ways: empty, not year-first, a day that does not exist, and a
    // date after 2026.
    for (const char* birth : {"", "10/05/2012", "2012-02-30", "2027-01-01"}) {
        Json copy = draft;
        EXPECT_EQ(placeDeductionRow(copy, "family", std::nullopt, person("C", "子", birth, 0)), DeductionFit::familyBirth)
            << birth;
    }
    // The refused row never reached the draft: a later edit of the spouse still places the family.
    Json edit = draft;
    // An index replaces the row at that place, so the existing spouse does not count as a second
    // one; nullopt adds a new row.
    EXPECT_EQ(placeDeductionRow(edit, "family", 0, person("S", "配偶者", "1982-01-10", 100000)), DeductionFit::ready);
    EXPECT_EQ(edit["input"]["details"]["spouse"]["income"], 100000);
}

TEST(DeductionSaving, SeventeenProvidersMakeASeparateStatementThatAsksOnce) {
    // Sixteen receipts with sixteen different providers, numbered 0 to 15, sit right at the limit
    // for an embedded list.
    Json receipts = Json::array();
    for (int i = 0; i < 16; ++i) {
        std::string provider = "病院";
        provider += std::to_string(i);
        receipts.push_back({{"id", "M" + std::to_string(i)}, {"patient", "本人"}, {"provider", provider},
                            {"category", "診療・治療"}, {"paid", 1000}, {"compensated", 0}});
    }
    Json sixteen = deductionDraftWith(Json::object(), {{"medical", {{"receipts", receipts}}}});
    const Json last = receipts.back();
    // Placing the last receipt over itself keeps the count at 16, so the mode is worked out as
    // embedded with no question.
    EXPECT_EQ(placeDeductionRow(sixteen, "medical", 15, last), DeductionFit::ready);
    EXPECT_EQ(sixteen["input"]["extra"]["medical"]["detail_mode"], "embedded");

    Json seventeen = sixteen;
    // A new id and a new provider raise the count from 16 to 17 providers.
    Json extraRow = last;
    extraRow["id"] = "M16";
    extraRow["provider"] = "病院16";
    ASSERT_EQ(placeDeductionRow(seventeen, "medical", std::nullopt, extraRow), DeductionFit::confirmPresentation);
    // The confirmation comes before the document is written, because the document's mode follows
    // the medical detail_mode: separate_statement gives retained_receipt.
    confirmMedicalPresentation(seventeen);
    writeRowDocument(seventeen, "medical", extraRow, 2026);
    EXPECT_EQ(seventeen["input"]["extra"]["medical"]["detail_mode"], "separate_statement");
    EXPECT_EQ(seventeen["input"]["profile"]["documents"][0]["mode"], "retained_receipt");
    // Editing the row again must not repeat the question, since the draft already holds the
    // confirmation.
    Json once = seventeen;
    EXPECT_EQ(placeDeductionRow(once, "medical", 16, extraRow), DeductionFit::ready) << "confirmed already";
}

// Writing the life document twice must leave one entry, not two; the salary then adds the second.
// The amount comes from paid for life and from gross for salary.
TEST(DeductionSaving, EachRowKeepsOneDocumentOfItsKind) {
    Json draft = deductionDraftWith(Json::object(), Json::object());
    const Json life = {{"id", "L1"}, {"paid", 40000}, {"issuer", "第一生命"}};
    placeDeductionRow(draft, "life", std::nullopt, life);
    writeRowDocument(draft, "life", life, 2026);
    writeRowDocument(draft, "life", life, 2026);
    const Json salary = {{"id", "G1"}, {"gross", 3000000}};
    placeDeductionRow(draft, "salary", std::nullopt, salary);
    writeRowDocument(draft, "salary", salary, 2026);
    const Json& documents = draft["input"]["profile"]["documents"];
    ASSERT_EQ(documents.size(), 2u);
    // The whole object is compared, so an added or dropped key fails as well as a wrong value.
    EXPECT_EQ(documents[0], Json::parse(R"({"source_id":"L1","year":2026,"amount":40000,"taxpayer":"山本 太郎",
        "mode":"electronic_details","reviewed":true,"retained_five_years":true,"certificate_details_complete":true,
        "issuer":"第一生命"})"));
    EXPECT_EQ(documents[1]["mode"], "not_required");
    EXPECT_EQ(documents[1]["amount"], 3000000);
}

} // namespace
} // namespace app
