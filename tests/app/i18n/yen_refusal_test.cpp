/*
 * Runs checked yen arithmetic through a wrapper that turns an overflow into a worded refusal, then
 * compares what comes out: the number as text, or the refusal's message. The cases sit at the edge
 * of 64 bits and pair results that just fit with ones that do not. The expected texts depend on
 * the loaded tables and on the selected language, which is shared between tests, so the fixture
 * sets both before each one.
 */
#include "app/i18n/yen_refusal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/i18n/app_language.h"
#include "support/refusals.h"

namespace app {
namespace {

constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();

class YenRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
        AppLanguage::select("pt");
    }
    void TearDown() override { AppLanguage::select("pt"); }
};

// Every checked operation of core::Yen that overflows leaves as the one
// refusal, shown in the language of the moment; what fits passes through.
TEST_F(YenRefusalTest, AnOverflowOfAnyCheckedOperationIsTheOneRefusal) {
    const std::string text = "Confira o valor em ienes inteiros.";
    struct Case {
        const char* name;
        std::int64_t (*compute)();
        std::string outcome;
    };
    // At the limit, kTop - 1 plus 1 is exactly kTop and fits, while kTop plus 1 does not. -2 -
    // kTop is -2^63 - 1, one below the least value. A share of 100 is the whole amount, so
    // rounding up still gives kTop.
    const Case cases[] = {
        {"sum that fits", [] { return core::Yen::sum(std::vector<std::int64_t>{kTop - 1, 1}).value(); },
         std::to_string(kTop)},
        {"sum past 64 bits", [] { return core::Yen::sum(std::vector<std::int64_t>{kTop, 1}).value(); }, text},
        {"difference past 64 bits", [] { return (core::Yen(-2) - core::Yen(kTop)).value(); }, text},
        {"share past 64 bits", [] { return core::Yen(kTop).share(150, core::YenRounding::down).value(); }, text},
        {"share that fits", [] { return core::Yen(kTop).share(100, core::YenRounding::up).value(); },
         std::to_string(kTop)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string outcome;
        const std::string refusal = refusalOf<Refusal>([&] { outcome = std::to_string(refusingYenOverflow(c.compute)); });
        // When the computation throws, outcome stays empty because its assignment never runs. A
        // result that fits makes refusalOf return kAccepted, and the number is compared instead.
        EXPECT_EQ(refusal == kAccepted ? outcome : refusal, c.outcome);
    }
}

TEST_F(YenRefusalTest, TheTextFollowsTheLanguageAndOtherFailuresPassUnchanged) {
    struct Case {
        const char* language;
        const char* shown;
    };
    const Case cases[] = {{"pt", "Confira o valor em ienes inteiros."},
                          {"ja", "金額は円単位の整数で確認してください。"},
                          {"en", "Check the amount in whole yen."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        AppLanguage::select(c.language);
        EXPECT_EQ(yenOverflowText(), c.shown);
        EXPECT_EQ(yenOverflowRefusal().message(), c.shown);
        EXPECT_EQ(yenOverflowRefusal().source(), "Confira o valor em ienes inteiros.");
    }
    // Only the overflow is worded here: any other StateError stays what it was.
    EXPECT_EQ(refusalOf<core::StateError>([] { refusingYenOverflow([] { throw core::StateError("other"); }); }),
              "other");
}

} // namespace
} // namespace app
