/*
 * Checks how a draft's forms are obtained from unfinished input. buildDraftForms runs an engine on
 * the input with placeholders filled in; when that gives no forms it tries with sections taken
 * out, and at last with the book totals alone, reporting what it left out. Most tests pass a
 * counting fake engine so that the order and number of attempts can be seen, and the last one runs
 * the real engine.
 */
#include "app/forms/etax_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/declaration/etax_profile_input.h"
#include "app/i18n/app_language.h"
#include "core/errors.h"
#include "core/log.h"
#include "etax_lab/integrated_declaration.h"

namespace app {
namespace {

using core::Json;

// The two answers of the fake engine: a complete result with its paper, and one that hasForms
// turns down.
const Json forms = {{"calculation_complete", true}, {"paper_document", "<x/>"}};
const Json noForms = {{"calculation_complete", false}};

// An engine that counts its runs and gives forms when asked to.
struct FakeEngine {
    // Each test decides here which inputs give forms; throwing stands for an engine that fails.
    std::function<bool(const Json&)> givesForms;
    int runs = 0;
    // The returned function holds a pointer to this engine, which must outlive it. The run is
    // counted before the decision, so one that throws is counted too.
    EngineRun run() {
        return [this](const Json& input) {
            ++runs;
            return givesForms(input) ? forms : noForms;
        };
    }
};

// One row in each of three sections, so that emptying a section can be noticed. There are no
// business_details, which a later test uses to make attempts fail.
Json rowsInput() {
    return {{"declaration_kind", "business"},
            {"identity", {{"name", "Sato"}}},
            {"details", {{"social", {{{"id", "s1"}, {"kind", "国民年金"}, {"paid", 1000}}}}, {"expenses", Json::object()}}},
            {"extra", {{"life", {{{"id", "l1"}, {"kind", "general"}, {"paid", 1000}}}},
                       {"earthquake", {{{"id", "e1"}, {"paid", 1000}}}}}}};
}

// True only for a list that is present and empty; a missing key doesn't count as a section taken
// out.
bool emptyList(const Json& input, const char* part, const char* key) {
    return input.contains(part) && input[part].contains(key) && input[part][key] == Json::array();
}

TEST(DraftForms, HasFormsNeedsACompleteResultWithItsPaper) {
    EXPECT_TRUE(hasForms(&forms));
    EXPECT_FALSE(hasForms(&noForms));
    EXPECT_FALSE(hasForms(nullptr));
    // A complete result whose paper is null has the key but no document, so it has no forms.
    const Json noPaper = {{"calculation_complete", true}, {"paper_document", nullptr}};
    EXPECT_FALSE(hasForms(&noPaper));
}

TEST(DraftForms, NoInputRunsNothing) {
    FakeEngine engine{[](const Json&) { return true; }};
    EXPECT_FALSE(buildDraftForms(std::nullopt, engine.run()));
    EXPECT_EQ(engine.runs, 0);
}

TEST(DraftForms, PlaceholdersThatGiveFormsLeaveNothingOut) {
    FakeEngine engine{[](const Json&) { return true; }};
    const Json input = rowsInput();
    const auto draft = buildDraftForms(input, engine.run());
    ASSERT_TRUE(draft);
    EXPECT_TRUE(draft->omitted.empty());
    // The draft carries the input that was really run, placeholders included, and the single run
    // shows that no section was tried without need.
    EXPECT_EQ(draft->input, placeholderInput(input));
    EXPECT_EQ(engine.runs, 1);
    EXPECT_EQ(input, rowsInput()); // the user's input is never changed
}

TEST(DraftForms, SectionsTakenOutAreGivenBackWhileTheyAreNotNeeded) {
    AppLanguage::select("pt");
    // Forms exactly when the earthquake rows are gone.
    FakeEngine engine{[](const Json& input) { return emptyList(input, "extra", "earthquake"); }};
    // The engine doesn't care about social or life, so even if those were emptied on the way to a
    // result they must be back in the draft, and only the earthquake section may be named as
    // omitted.
    const auto draft = buildDraftForms(rowsInput(), engine.run());
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->omitted, std::vector<std::string>{"Seguro de terremoto"});
    EXPECT_FALSE(emptyList(draft->input, "details", "social"));
    EXPECT_FALSE(emptyList(draft->input, "extra", "life"));
    EXPECT_LE(engine.runs, 29);
}

TEST(DraftForms, NothingGivesFormsWithinTheRunLimit) {
    FakeEngine engine{[](const Json&) { return false; }};
    EXPECT_FALSE(buildDraftForms(rowsInput(), engine.run()));
    // Placeholders, the sections that change the input, and the book totals.
    EXPECT_LE(engine.runs, 29);
    EXPECT_GE(engine.runs, 3);

    // Engine failures count as runs without forms; the book totals still work.
    FakeEngine failing{[](const Json& input) {
        // The sample has no business_details, so attempts that leave them out throw. Forms come
        // only once asset rows are present and the revenue rows are empty, which the attempt with
        // the book totals satisfies.
        if (!input["extra"].contains("business_details")) throw core::StateError("engine");
        return input["extra"]["business_details"].contains("asset_rows") &&
               input["extra"]["business_details"]["revenue_rows"].empty();
    }};
    const auto minimal = buildDraftForms(rowsInput(), failing.run());
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->omitted,
              std::vector<std::string>{"Deduções e fichas detalhadas (somente os totais da contabilidade)"});
}

TEST(DraftForms, AnEngineFaultIsLoggedWhileItsRefusalsAreOnlyAttemptsWithoutForms) {
    std::vector<std::string> logged;
    // The sink is global and captures a local vector. It is put back before the assertions,
    // because a failing ASSERT leaves the test at once and would otherwise leave a sink pointing
    // at a destroyed vector.
    core::LogSink previous = core::setLogSink(
        [&logged](std::string_view, std::string_view message) { logged.emplace_back(message); });
    // The exception type makes the difference: a FormatException is the engine refusing the input
    // and is not logged, while a StateError is a fault and must be.
    FakeEngine refusing{[](const Json&) -> bool { throw core::FormatException("Falta o nome."); }};
    EXPECT_FALSE(buildDraftForms(rowsInput(), refusing.run()));
    const std::size_t afterRefusals = logged.size();
    FakeEngine faulty{[](const Json&) -> bool { throw core::StateError("engine state"); }};
    EXPECT_FALSE(buildDraftForms(rowsInput(), faulty.run()));
    core::setLogSink(std::move(previous));
    EXPECT_EQ(afterRefusals, 0u);
    ASSERT_GT(logged.size(), afterRefusals);
    EXPECT_NE(logged.back().find("StateError: engine state"), std::string::npos) << logged.back();
}

TEST(PlaceholderInput, RejectedFieldsOnlyGetPlaceholders) {
    Json input = rowsInput();
    input["declaration_kind"] = "salary";
    // 30 February does not exist, so this filing date is replaced by 15 March; the birth date is
    // valid and stays. The phone has only its first part, and just the missing ones are filled.
    input["profile"] = {{"filing_date", "2027-02-30"}, {"birth", "1975-06-01"}, {"phone", {{"tel1", "03"}}},
                        {"documents", Json::array()}};
    // An empty base map is enough to receive the filing date.
    input["base"] = Json::object();
    const Json p = placeholderInput(input);
    EXPECT_EQ(p["profile"]["filing_date"], "2027-03-15");
    EXPECT_EQ(p["base"]["filing_date"], "2027-03-15");
    EXPECT_EQ(p["identity"]["creation_date"], "2027-03-15");
    EXPECT_EQ(p["profile"]["birth"], "1975-06-01"); // a valid value stays
    EXPECT_EQ(p["profile"]["phone"]["tel1"], "03");
    // Without a base map in the input none is added.
    input.erase("base");
    EXPECT_FALSE(placeholderInput(input).contains("base"));
    EXPECT_EQ(p["profile"]["phone"]["tel2"], "0");
    EXPECT_EQ(p["identity"]["office_name"], "\u2015");
    EXPECT_FALSE(p["profile"].contains("trade_name")); // salary-only: no business fields
    // A salary-only input without salaries or pensions gets the preview salary and its record.
    ASSERT_EQ(p["extra"]["salaries"].size(), 1u);
    EXPECT_EQ(p["extra"]["salaries"][0]["id"], "PREVIEW-SALARY");
    // The record is found by its source_id, which must equal the id of the added salary row; its
    // place in the list doesn't matter.
    bool record = false;
    for (const Json& document : p["profile"]["documents"])
        record = record || (document["source_id"] == "PREVIEW-SALARY" && document["mode"] == "not_required");
    EXPECT_TRUE(record);
    // The rows get their confirmations, kept where they are.
    EXPECT_EQ(p["details"]["social"][0]["actually_paid"], true);
    EXPECT_EQ(p["extra"]["life"][0]["old_contract_verified"], false);
}

// Builds a new engine for each run, so no state passes from one attempt to the next.
core::Json evaluate(const Json& input) { return etax::IntegratedDeclaration().evaluate(input); }

TEST(DraftForms, TheEngineDraftsAnEmptyBookAndASalaryOnlyReturn) {
    AppLanguage::select("pt");
    // A business without a single entry: the skeleton the questionnaire makes.
    const Json empty = newFiscalInput({}, "Oficina", true);
    const auto business = buildDraftForms(empty, evaluate);
    ASSERT_TRUE(business);
    EXPECT_TRUE(hasForms(&business->result));

    FiscalAnswers salary{{"declaration_kind", "salary"}};
    Json salaryOnly = newFiscalInput(salary, "", true);
    // Set on the input itself as well, so the return is salary-only whatever newFiscalInput makes
    // of the answer.
    salaryOnly["declaration_kind"] = "salary";
    const auto draft = buildDraftForms(salaryOnly, evaluate);
    ASSERT_TRUE(draft);
    EXPECT_TRUE(hasForms(&draft->result));
}

} // namespace
} // namespace app
