// The paper documents the engine writes for its golden returns pass the
// reader's guards: every reference they hold leads to an element they hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/forms/etax_document.h"
#include "core/json.h"
#include "etax_lab/integrated_declaration.h"

namespace app {
namespace {

core::Json readCase(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return core::parseObject(text.str());
}

TEST(GoldenPaperDocuments, EveryCompleteReturnParses) {
    int parsed = 0;
    bool blueWithoutProfile = false;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TOLVEK_SOURCE_DIR) / "tests/cases")) {
        if (entry.path().extension() != ".json") continue;
        const core::Json golden = readCase(entry.path());
        if (golden.value("function", "") != "IntegratedDeclaration.evaluate") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const core::Json& input = golden.at("input");
        const core::Json result = etax::IntegratedDeclaration().evaluate(input);
        const auto paper = result.find("paper_document");
        if (paper == result.end() || !paper->is_string()) continue;
        try {
            const FiscalDocument document(paper->get<std::string>());
            ++parsed;
            EXPECT_TRUE(document.first("KOA020"));
            if (!input.contains("profile") && document.first("KOA210")) blueWithoutProfile = true;
        } catch (const std::exception& refused) {
            ADD_FAILURE() << refused.what();
        }
    }
    EXPECT_GE(parsed, 5);
    // The blue-return statements of a document without a taxpayer profile are among them.
    EXPECT_TRUE(blueWithoutProfile);
}

} // namespace
} // namespace app
