// Households' books through the real road of their return: the projection,
// the engine, the paper document and the drawn pages. Each official line is
// checked where the filer reads it: in the paper and on its page.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_profile_input.h"
#include "app/forms/etax_document.h"
#include "app/forms/etax_graphic_pages.h"
#include "app/i18n/app_language.h"
#include "core/crypto.h"
#include "core/json.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using core::Json;

Json householdCase(const std::string& name) {
    std::ifstream in(fs::path(TOLVEK_SOURCE_DIR) / "tests/app/declaration/data/households" / (name + ".json"),
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return core::parseObject(text.str());
}

// A data folder of its own holding the case's record files.
class Books {
public:
    explicit Books(const Json& records) : root_(fs::temp_directory_path() / ("return-lines-" + core::newRandomId())) {
        fs::create_directories(root_);
        for (const auto& [name, record] : records.items()) std::ofstream(root_ / name) << core::compactJson(record);
    }
    ~Books() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

struct ProjectedReturn {
    Json input;
    std::string paper;
    std::vector<FiscalGraphicPage> pages;
};

ProjectedReturn projected(const std::string& name, const std::function<void(Json&)>& change = {}) {
    AppLanguage::select("pt");
    Json testCase = householdCase(name);
    if (change) change(testCase);
    Json draft = testCase.at("draft");
    FiscalAnswers answers;
    for (const auto& [key, value] : testCase.at("answers").items()) answers[key] = value.get<std::string>();
    const Json& business = testCase.at("books").at("empresa.json");
    Json input = newFiscalInput(answers, core::stringAt(business, "name").value_or(""),
                                core::boolAt(draft, "scope_confirmed") == true);
    if (const Json* patch = core::find(testCase, "input_patch")) input.merge_patch(*patch);
    draft["input"] = std::move(input);
    const Books books(testCase.at("books"));
    EtaxLedgerProjection projection(Ledger(books.root()), 2026, draft, false);
    projection.load();
    ProjectedReturn out;
    out.input = *projection.input();
    const Json& result = *projection.result();
    EXPECT_TRUE(result.contains("paper_document")) << core::compactJson(Json(projection.issues()));
    if (!result.contains("paper_document")) return out;
    out.paper = result.at("paper_document").get<std::string>();
    out.pages = fiscalGraphicPages(FiscalDocument(out.paper), out.input, FiscalModels{});
    return out;
}

const FiscalGraphicPage* pageNamed(const std::vector<FiscalGraphicPage>& pages, std::string_view title) {
    for (const auto& page : pages)
        if (page.title == title) return &page;
    return nullptr;
}

const PlacedFiscalText* placedLine(const FiscalGraphicPage& page, std::string_view text) {
    for (const auto& t : page.texts)
        if (t.text == text) return &t;
    return nullptr;
}

// The dealer pays an employee 1,000,000 (900,000 and a bonus of 100,000) and
// his wife 2,400,000 as a family worker: the employee on 給料賃金 with a row of
// his own in 給料賃金の内訳, the wife on 専従者給与, nothing on 雑費.
TEST(ProjectedReturnLines, TheBlueDealersEmployeeIsOnTheWagesLine) {
    const ProjectedReturn blue = projected("blue_repair_shop_with_an_employee");
    ASSERT_FALSE(blue.paper.empty());
    const FiscalDocument document(blue.paper);
    const pugi::xml_node statement = document.first("KOA210-1");
    ASSERT_TRUE(statement);
    EXPECT_EQ(document.text("AMF00310", statement), "1000000");
    EXPECT_EQ(document.text("AMF00370", statement), "0");
    EXPECT_EQ(document.text("AMF00460", statement), "2400000");
    EXPECT_EQ(document.text("AMF00380", statement), "1280500"); // all expenses but the family's pay

    const FiscalGraphicPage* income = pageNamed(blue.pages, "青色申告決算書（一般用）1");
    ASSERT_TRUE(income);
    const PlacedFiscalText* wages = placedLine(*income, "1,000,000");
    ASSERT_TRUE(wages);
    EXPECT_DOUBLE_EQ(wages->x, 822);
    EXPECT_DOUBLE_EQ(wages->y, 408 + 3 * 38.7); // the 給料賃金 row of the second column
    EXPECT_TRUE(placedLine(*income, "2,400,000"));

    const FiscalGraphicPage* second = pageNamed(blue.pages, "青色申告決算書（一般用）2");
    ASSERT_TRUE(second);
    const PlacedFiscalText* employee = placedLine(*second, "佐藤 浩");
    ASSERT_TRUE(employee);
    for (const char* amount : {"900,000", "100,000", "30,000"}) {
        const PlacedFiscalText* cell = placedLine(*second, amount);
        ASSERT_TRUE(cell) << amount;
        EXPECT_DOUBLE_EQ(cell->y, employee->y) << amount;
    }
    // The family worker keeps her row in 専従者給与の内訳, below the employees.
    const PlacedFiscalText* wife = placedLine(*second, "加藤 恵子");
    ASSERT_TRUE(wife);
    EXPECT_GT(wife->y, employee->y);
}

// A white return with rental income: 不動産 収入 and 所得 are drawn on the
// first sheet, as 合計 counts them.
TEST(ProjectedReturnLines, TheWhiteLandlordsRentalLinesAreOnTheFirstSheet) {
    const ProjectedReturn white = projected("landlord_two_properties");
    ASSERT_FALSE(white.paper.empty());
    const FiscalDocument document(white.paper);
    EXPECT_FALSE(document.first("KOA210"));
    EXPECT_EQ(document.text("ABB00050"), "1740000");
    EXPECT_EQ(document.text("ABB00340"), "1080000");
    ASSERT_FALSE(white.pages.empty());
    const FiscalGraphicPage& first = white.pages.front();
    const PlacedFiscalText* revenue = placedLine(first, "1,740,000");
    const PlacedFiscalText* income = placedLine(first, "1,080,000");
    ASSERT_TRUE(revenue);
    ASSERT_TRUE(income);
    EXPECT_DOUBLE_EQ(revenue->x, 380);
    EXPECT_DOUBLE_EQ(income->x, 380);
    EXPECT_TRUE(placedLine(first, "1,260,000")); // 合計
}

// The statements a return attaches follow the income it holds: a white
// landlord without business income attaches the realty statement and no
// general one (it would be a page of zeros); with a side job, both.
TEST(ProjectedReturnLines, AStatementIsAttachedOnlyForTheIncomeItShows) {
    // The landlord's books without the consultancy job he also did.
    const auto onlyTheRent = [](Json& testCase) {
        Json& books = testCase["books"];
        books.erase("lancamento-00000000000000000000000000000006.json");
        books.erase("lancamento-00000000000000000000000000000007.json");
        testCase["input_patch"]["extra"].erase("business_details");
    };
    struct Case {
        const char* name;
        const char* household;
        std::function<void(Json&)> change;
        bool general;
        bool realty;
    };
    const std::vector<Case> cases = {
        {"a landlord with a side job", "landlord_two_properties", {}, true, true},
        {"a landlord without business", "landlord_two_properties", onlyTheRent, false, true},
        {"a salaried filer with a side business", "salaried_with_side_business", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProjectedReturn filed = projected(c.household, c.change);
        ASSERT_FALSE(filed.paper.empty());
        const FiscalDocument document(filed.paper);
        EXPECT_EQ(static_cast<bool>(document.first("KOA110")), c.general);
        EXPECT_EQ(static_cast<bool>(document.first("KOA130")), c.realty);
        EXPECT_EQ(filed.paper.find("KOA110") != std::string::npos, c.general) << "the catalogue lists what is attached";
        EXPECT_EQ(pageNamed(filed.pages, "収支内訳書（一）") != nullptr, c.general);
        EXPECT_EQ(pageNamed(filed.pages, "収支内訳書（二）") != nullptr, c.general);
        EXPECT_EQ(pageNamed(filed.pages, "不動産所得の収支内訳書（一）") != nullptr, c.realty);
    }
}

} // namespace
} // namespace app
