/*
 * Checks how medical receipts are grouped and paged, which relatives abroad get a proof plan,
 * which code such a relative receives, and when a loss profile counts as ordinary. The two helpers
 * build JSON, and the tests then change a few fields so that a different result can be traced to
 * them. Groups and plans come back as JSON, while refusals are exceptions whose exact Portuguese
 * text is compared through refusalOf. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/family_documents.h"
#include "support/refusals.h"

namespace {

using core::Json;

// Gives each receipt its own provider (H0, H1 and so on), so n receipts make n groups and the
// count can probe the group limit directly. Each pays 10, which makes the expected total 10 times
// the count.
Json receipts(int groups) {
    Json list = Json::array();
    for (int i = 0; i < groups; ++i) {
        list.push_back(Json{{"id", "r" + std::to_string(i)}, {"patient", "P"}, {"provider", "H" + std::to_string(i)},
                            {"category", "治療"}, {"paid", 10}, {"compensated", 0}});
    }
    return list;
}

TEST(FamilyDocuments, MedicalGroupsAndPlan) {
    // Receipts a and b agree in patient, provider and category, so they merge. Receipt c has no
    // category and stays a group of its own, although its patient and provider match.
    const Json two = core::parseJson(R"([
        {"id":"a","patient":"P","provider":"H","category":"治療","paid":100,"compensated":120,"note":"x"},
        {"id":"b","patient":"P","provider":"H","category":"治療","paid":50,"compensated":0},
        {"id":"c","patient":"P","provider":"H","paid":5,"compensated":0}])");
    const Json groups = etax::groupedMedicalRows(two);
    ASSERT_EQ(groups.size(), 2u);
    // Compensation is capped per receipt before summing: a counts min(100, 120) = 100 and b counts
    // 0, giving 100. Capping the sums instead would give min(150, 120) = 120. Comparing text also
    // fixes the key order, with id and note taken from a.
    EXPECT_EQ(core::compactJson(groups[0]),
              R"({"id":"a","patient":"P","provider":"H","category":"治療","paid":150,"compensated":100,"note":"x",)"
              R"("receipt_ids":["a","b"]})");
    EXPECT_EQ(refusalOf<std::exception>([] { etax::groupedMedicalRows(core::parseJson(R"([{"id":"a","paid":-1,"compensated":0}])")); }),
              "Valor médico desconhecido.");
    EXPECT_EQ(refusalOf<std::exception>([] { etax::groupedMedicalRows(receipts(17)); }),
              "Mais de 16 grupos médicos: continuação oficial ainda não implementada.");
    // Passing true lifts the limit of 16 that refuses the same 17 receipts above.
    EXPECT_EQ(etax::groupedMedicalRows(receipts(17), true).size(), 17u);
    EXPECT_EQ(etax::groupedMedicalRows(receipts(16)).size(), 16u);

    // The counts sit on both sides of the page breaks. They fit 16 groups on the first page and 25
    // on a later one, so 16 + 25 = 41 still needs two pages and 42 starts a third.
    for (const auto& [count, pages] : std::vector<std::pair<int, int>>{{16, 1}, {17, 2}, {41, 2}, {42, 3}}) {
        Json extra = {{"medical", {{"detail_mode", "separate_statement"}, {"receipts", receipts(count)}}}};
        const auto plan = etax::medicalDocumentPlan(extra);
        ASSERT_TRUE(plan) << count;
        EXPECT_EQ((*plan)["pages"], pages) << count;
        EXPECT_EQ((*plan)["group_count"], count);
        EXPECT_EQ((*plan)["paid"], 10 * count);
        // Without a presentation block the plan exists but is not ready; the completed block below
        // makes it ready.
        EXPECT_EQ((*plan)["ready"], false);
    }
    Json ready = {{"medical",
                   {{"detail_mode", "separate_statement"},
                    {"receipts", receipts(1)},
                    {"presentation", {{"mode", "paper_separate"}, {"reviewed", true},
                                      {"receipts_retained_five_years", true}}}}}};
    EXPECT_EQ((*etax::medicalDocumentPlan(ready))["ready"], true);
    // The detail mode decides whether there is a plan at all: embedded yields none, even with the
    // same completed presentation.
    ready["medical"]["detail_mode"] = "embedded";
    EXPECT_FALSE(etax::medicalDocumentPlan(ready));
    EXPECT_FALSE(etax::medicalDocumentPlan(Json::object()));
}

// Builds a non-resident whose confirmations are all true, so a test can withdraw one. Remittance
// starts at 0, which is valid input but too little on its own at age 30.
Json abroad(const char* id, const char* name) {
    Json p = core::parseJson(R"({"birth":"1990-01-02","resident":false,"foreign_reviewed":true,
        "relationship_document":true,"remittance_document":true,"translations_confirmed":true,
        "paper_presentation_confirmed":true,"remittance_yen":0,"country":"VN"})");
    p["id"] = id;
    p["name"] = name;
    return p;
}

TEST(FamilyDocuments, ForeignProofPlans) {
    Json dependent = abroad("d1", "Lan");
    // d2 has no residence or proof fields and must not produce a plan.
    Json details = {{"dependents", Json::array({dependent, Json{{"id", "d2"}, {"name", "Mai"}}})}};
    Json adjusted = abroad("adj", "Lan"); // the same person again in the salary adjustment
    Json other = abroad("adj2", "Hoa");
    other["already_employer_presented"] = true;
    Json third = abroad("adj3", "Thu");
    third["paper_presentation_confirmed"] = false;
    Json extra = {{"extensions2026", {{"salary_adjustment", {{"persons", Json::array({adjusted, other, third})}}}}}};
    const Json plans = etax::foreignFamilyDocumentPlans(details, extra);
    // Five people leave two plans. adj equals d1 in everything but its id, so it is dropped as a
    // repeat, and adj2 was already presented to the employer. adj3 stays listed, because a missing
    // paper confirmation makes a plan not ready instead of removing it.
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0]["source_id"], "d1");
    EXPECT_EQ(plans[0]["ready"], true);
    EXPECT_EQ(plans[1]["source_id"], "adj3");
    EXPECT_EQ(plans[1]["ready"], false);
    EXPECT_EQ(plans[0]["kind"], "foreign_family_proof");
    EXPECT_EQ(plans[0]["electronic_attachment"], false);
    EXPECT_TRUE(etax::foreignFamilyDocumentPlans(Json::object(), Json::object()).empty());
}

TEST(FamilyDocuments, ForeignRelativeCode) {
    const std::string unproven = "Confirme parentesco, remessas individuais e traduções do familiar no exterior.";
    const std::string outside = "Familiar no exterior fora dos requisitos ordinários comprovados; não será deduzido.";
    struct Case {
        int age;
        std::function<void(Json&)> edit;
        int code; // 0: refused with `message`
        std::string message;
    };
    // At 15, 16, 29 and 70 the code is given even with no remittance. The rows aged 30 and 45 need
    // another ground: 380000 yen remitted, a study visa document, a certified disability or being
    // the spouse (配偶者). Broken proof, such as an empty country, is refused with a different
    // message from an unmet requirement.
    const std::vector<Case> cases = {
        {15, nullptr, 5, ""},
        {16, nullptr, 1, ""},
        {29, nullptr, 1, ""},
        {70, nullptr, 1, ""},
        {30, [](Json& p) { p["remittance_yen"] = 379999; }, 0, outside},
        {30, [](Json& p) { p["remittance_yen"] = 380000; }, 4, ""},
        {45, [](Json& p) { p["study_visa_document"] = true; }, 2, ""},
        {45, [](Json& p) { p["disabled"] = p["disability_certificate_confirmed"] = true; }, 3, ""},
        {45, [](Json& p) { p["relation"] = "配偶者"; }, 1, ""},
        {45, [](Json& p) { p["country"] = ""; }, 0, unproven},
        {45, [](Json& p) { p["remittance_yen"] = -1; }, 0, unproven},
        {45, [](Json& p) { p["translations_confirmed"] = false; }, 0, unproven},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        Json p = abroad("x", "X");
        // Calling an empty std::function throws std::bad_function_call, so rows with nullptr use
        // the person unchanged.
        if (c.edit) {
            c.edit(p);
        }
        if (c.code) {
            EXPECT_EQ(etax::foreignRelativeCode(p, c.age), c.code);
        } else {
            EXPECT_EQ(refusalOf<std::exception>([&] { etax::foreignRelativeCode(p, c.age); }), c.message);
        }
    }
}

TEST(FamilyDocuments, LossScopes) {
    const Json base = {{"shiroiro", true}, {"loss_carryforward", 0}};
    Json full = {{"loss_profile",
                  {{"ordinary_business_salary_only", true}, {"no_restricted_losses", true}, {"no_disaster", true},
                   {"no_prior_carryforward", true}, {"no_future_carryforward", true}}}};
    EXPECT_TRUE(etax::ordinaryLossScope(base, full));
    EXPECT_TRUE(etax::ordinaryLossScope2026(base, full));

    // This key separates the two tests: ordinaryLossScope needs it, while ordinaryLossScope2026
    // accepts the profile without it.
    Json noDisasterKey = full;
    noDisasterKey["loss_profile"].erase("no_disaster");
    EXPECT_FALSE(etax::ordinaryLossScope(base, noDisasterKey));
    EXPECT_TRUE(etax::ordinaryLossScope2026(base, noDisasterKey));

    // A null carryforward is not read as 0; the profile that passes with 0 fails both tests.
    Json nullCarry = base;
    nullCarry["loss_carryforward"] = nullptr;
    EXPECT_FALSE(etax::ordinaryLossScope(nullCarry, full));
    EXPECT_FALSE(etax::ordinaryLossScope2026(nullCarry, full));

    // With disposals of the year the capital variant is required, and the 2026 test refuses outright.
    Json disposals = full;
    // An empty object is enough to count as disposals, so no actual disposal has to be listed.
    disposals["disposal_year"] = Json::object();
    EXPECT_FALSE(etax::ordinaryLossScope(base, disposals));
    EXPECT_FALSE(etax::ordinaryLossScope2026(base, disposals));
    disposals["loss_profile"]["ordinary_business_salary_capital_only"] = true;
    EXPECT_TRUE(etax::ordinaryLossScope(base, disposals));
}

} // namespace
