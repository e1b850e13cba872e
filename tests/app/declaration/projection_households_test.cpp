// Golden projections: one case file per household under data/households.
// A case is one JSON object:
//   "books": record file name -> record (written into a fresh data folder),
//   "draft": the declaration draft; with "answers" its input is the
//     questionnaire's skeleton of them (scope as the draft's
//     scope_confirmed), with "input_patch" merged into it (RFC 7386),
//   "preview": whether the projection is the draft-forms preview,
//   "expect": "input" and "result" map JSON pointers to the values expected
//     there; "flags" the projection's flags; "issues" the exact issue list;
//     "paper" whether the result carries the paper document; "forms" (for a
//     preview) the values expected in the evaluation of its draft forms.
// The values were worked out by hand from the books of each case.

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_profile_input.h"
#include "app/declaration/review_rows.h"
#include "app/i18n/app_language.h"
#include "core/crypto.h"
#include "core/json.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using core::Json;

std::vector<fs::path> caseFiles() {
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(fs::path(TOLVEK_TEST_DATA) / "households"))
        if (item.path().extension() == ".json") files.push_back(item.path());
    std::sort(files.begin(), files.end());
    return files;
}

Json readCase(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return core::parseObject(text.str());
}

// A data folder of its own holding the case's record files.
class DataFolder {
public:
    explicit DataFolder(const Json& books) : root_(fs::temp_directory_path() / ("households-" + core::newRandomId())) {
        fs::create_directories(root_);
        for (const auto& [name, record] : books.items()) std::ofstream(root_ / name) << core::compactJson(record);
    }
    ~DataFolder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

Json draftOf(const Json& testCase) {
    Json draft = core::valueAt(testCase, "draft");
    if (const Json* answers = core::find(testCase, "answers")) {
        FiscalAnswers typed;
        for (const auto& [key, value] : answers->items()) typed[key] = value.get<std::string>();
        const Json& business = core::valueAt(core::valueAt(testCase, "books"), "empresa.json");
        Json input = newFiscalInput(typed, core::stringAt(business, "name").value_or(""),
                                    core::boolAt(draft, "scope_confirmed") == true);
        if (const Json* patch = core::find(testCase, "input_patch")) input.merge_patch(*patch);
        draft["input"] = std::move(input);
    }
    return draft;
}

void expectAt(const Json& actual, const Json& expected, const std::string& what) {
    for (const auto& [pointer, value] : expected.items()) {
        const Json::json_pointer at(pointer);
        ASSERT_TRUE(actual.contains(at)) << what << pointer;
        EXPECT_EQ(actual.at(at), value) << what << pointer;
    }
}

class HouseholdTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(HouseholdTest, ProjectsToTheHandCheckedInputAndFigures) {
    AppLanguage::select("pt");
    const Json testCase = readCase(GetParam());
    const DataFolder folder(testCase.at("books"));
    EtaxLedgerProjection projection(Ledger(folder.root()), core::intAt(testCase, "year").value_or(2026),
                                    draftOf(testCase), core::boolAt(testCase, "preview") == true);
    projection.load();

    const Json& expect = testCase.at("expect");
    ASSERT_TRUE(projection.input().has_value());
    expectAt(*projection.input(), core::valueAt(expect, "input"), "input ");
    expectAt(*projection.result(), core::valueAt(expect, "result"), "result ");
    const Json flags = {{"usesPlaceholders", projection.usesPlaceholders()},
                        {"inventoryReady", projection.inventoryReady()},
                        {"wagesReady", projection.wagesReady()},
                        {"aoiroReady", projection.aoiroReady()},
                        {"paperWithheld", projection.paperWithheld()},
                        {"accountingReady", projection.accountingReady()},
                        {"assetsReady", projection.assetsReady()},
                        {"wagesRecorded", projection.wagesRecorded()},
                        {"businessDepreciation", projection.businessDepreciation()}};
    for (const auto& [name, value] : core::valueAt(expect, "flags").items()) EXPECT_EQ(flags.at(name), value) << name;
    EXPECT_EQ(Json(projection.issues()), expect.at("issues"));
    EXPECT_EQ(projection.result()->contains("paper_document"), core::boolAt(expect, "paper").value_or(true));

    // A preview's draft forms: the placeholder copy evaluated without the made-up rows.
    if (const Json* forms = core::find(expect, "forms")) {
        const Json drawn = projection.evaluate(draftPreviewInput(*projection.input()));
        ASSERT_TRUE(drawn.contains("paper_document")) << drawn["issues"];
        const std::string& paper = drawn["paper_document"].get_ref<const std::string&>();
        EXPECT_EQ(paper.find("<AIH00000>"), std::string::npos);
        EXPECT_EQ(paper.find("<AIN00000>"), std::string::npos);
        expectAt(drawn, *forms, "forms ");
    }
}

std::optional<std::int64_t> reviewed(const std::vector<ReviewGroup>& groups, const std::string& label) {
    for (const ReviewGroup& group : groups)
        for (const ReviewRow& row : group.rows)
            if (row.label == label) return row.value;
    ADD_FAILURE() << "no review line " << label;
    return std::nullopt;
}

// The review of a blue return says what its paper says: the employee alone on
// 給料賃金, the wife on 専従者給与, the special deduction; no salary header for
// a filer without a salary.
TEST(HouseholdReview, TheBlueDealersReviewFollowsTheBlueStatement) {
    AppLanguage::select("ja");
    const Json testCase = readCase(fs::path(TOLVEK_TEST_DATA) / "households" / "blue_repair_shop_with_an_employee.json");
    const DataFolder folder(testCase.at("books"));
    EtaxLedgerProjection projection(Ledger(folder.root()), 2026, draftOf(testCase), false);
    projection.load();
    const std::vector<ReviewGroup> groups = reviewGroups(projection, *projection.result());
    EXPECT_EQ(reviewed(groups, "給料賃金"), 1000000);
    EXPECT_EQ(reviewed(groups, "専従者給与"), 2400000);
    EXPECT_EQ(reviewed(groups, "青色申告特別控除前の所得金額"), 819500);
    EXPECT_EQ(reviewed(groups, "青色申告特別控除額"), 100000);
    EXPECT_EQ(reviewed(groups, "所得金額"), 719500);
    // 給料賃金の内訳: the employee's row under the statement, his salary and bonus.
    const auto employees = std::find_if(groups.begin(), groups.end(),
                                        [](const ReviewGroup& group) { return group.key == "wage-rows"; });
    ASSERT_NE(employees, groups.end());
    EXPECT_EQ(employees->title, "給料賃金の内訳");
    ASSERT_EQ(employees->rows.size(), 1u);
    EXPECT_EQ(employees->rows[0].label, "佐藤 浩");
    EXPECT_EQ(employees->rows[0].value, 1000000);
    for (const ReviewGroup& group : groups) {
        EXPECT_NE(group.key, "salary");
        for (const ReviewRow& row : group.rows) EXPECT_NE(row.label, "専従者控除");
    }
    // In every language no two lines of the review read the same (the
    // revenue total and the income total among them).
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    for (const char* language : {"pt", "ja", "en", "es", "vi", "zh"}) {
        AppLanguage::select(language);
        std::set<std::string> labels;
        for (const ReviewGroup& group : reviewGroups(projection, *projection.result()))
            for (const ReviewRow& row : group.rows) EXPECT_TRUE(labels.insert(row.label).second) << language << ": " << row.label;
    }
    AppLanguage::select("pt");
}

std::string caseName(const ::testing::TestParamInfo<fs::path>& info) { return info.param.stem().string(); }

INSTANTIATE_TEST_SUITE_P(Households, HouseholdTest, ::testing::ValuesIn(caseFiles()), caseName);

} // namespace
} // namespace app
