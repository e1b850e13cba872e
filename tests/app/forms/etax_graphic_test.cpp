/*
 * Covers the placing of fiscal text on page images. A text's file name and coordinates form a
 * layout key, and put looks that key up in the model table to hide the text, move it or leave it
 * where the caller asked. The tests also cover the grouping of digits and the loading of a year's
 * table, whose revision decides the image folder.
 */
#include "app/forms/etax_graphic.h"

#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "core/errors.h"

namespace app {
namespace {

// Fills only the table; put needs no more, and the folder keeps its default.
FiscalModels models(const char* table) {
    FiscalModels m;
    m.table = core::parseObject(table);
    return m;
}

FiscalGraphicPage annualPage() { return {"第一表", "assets/etax/2026/nta-r07plus/annual-1.png", 1132, 1600, {}}; }

TEST(FiscalGraphic, LayoutKeysUseTheShortestDecimal) {
    // Only the file name after the last slash enters the key, and whole coordinates keep a ".0".
    // Keys must match the table's text exactly, so another number format would silently miss its
    // placement.
    EXPECT_EQ(layoutKey("assets/etax/2026/nta-r07plus/annual-1.png", 145, 215), "annual-1.png:145.0:215.0");
    EXPECT_EQ(layoutKey("annual-2.png", 234.5, 0.1), "annual-2.png:234.5:0.1");
    // A computed coordinate must give the key a written one would: 236 + 102.3 ends as 338.3.
    EXPECT_EQ(layoutKey("x/koa220-1.png", 236 + 34.1 * 3, -2), "koa220-1.png:338.3:-2.0");
    EXPECT_EQ(layoutKey("x/p.png", 1e-7, 1.0 / 3), "p.png:1e-07:0.3333333333333333");
}

TEST(FiscalGraphic, PutHidesMovesOrPlaces) {
    const FiscalModels layout = models(R"({
        "hidden": ["annual-1.png:10.0:20.0", "annual-1.png:30.0:40.0"],
        "placements": {"annual-1.png:145.0:215.0": [100, 200, 50, 20], "annual-1.png:30.0:40.0": [1, 2, 3, 4],
                       "annual-1.png:5.0:5.0": [1, 2, 3]}})");
    FiscalGraphicPage page = annualPage();
    // Empty text adds nothing, even though its key has a placement.
    put(page, layout, "", 145, 215, 480, 31);
    put(page, layout, "hidden", 10, 20, 5, 5);
    // This key is both hidden and placed, and hiding wins.
    put(page, layout, "hidden first", 30, 40, 5, 5);
    put(page, layout, "moved", 145, 215, 480, 31, {.right = true, .size = 20});
    // Without an entry in the table the caller's box stays, with the default size 18 and left
    // alignment.
    put(page, layout, "kept", 211, 73, 59, 33);
    const std::vector<PlacedFiscalText> expected{{"moved", 100, 200, 50, 20, 20, true}, {"kept", 211, 73, 59, 33, 18, false}};
    EXPECT_EQ(page.texts, expected);
    // A placement of fewer than four numbers fails; the texts placed before stay.
    EXPECT_THROW(put(page, layout, "short", 5, 5, 1, 1), core::FormatException);
    EXPECT_EQ(page.texts.size(), 2u);
    EXPECT_THROW(put(page, models(R"({"hidden": {}})"), "x", 1, 1, 1, 1), core::FormatException);
}

TEST(FiscalGraphic, NumbersAreGroupedWithTheMinusSign) {
    // Text that is not a whole number comes back untouched. Leading zeros, a plus and the sign of
    // zero are dropped, and the last case is too long for a 64-bit integer.
    const std::pair<const char*, const char*> cases[] = {
        {"1234567", "1,234,567"}, {"-5000", "\u22125,000"}, {"999", "999"}, {"0012", "12"}, {"0", "0"},
        {"-0", "0"},             {"+1000", "1,000"},       {"12a", "12a"}, {"", ""},       {"1.5", "1.5"},
        {"-", "-"},              {"123456789012345678901", "123,456,789,012,345,678,901"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(fiscalNumber(text), expected) << text;
}

TEST(FiscalGraphic, ModelsOfAnotherYearAreRefused) {
    std::string asked;
    // The returned reader keeps its own copy of the text but writes the requested path to the
    // shared variable, so the path can be checked after loading.
    auto reader = [&](const std::string& text) {
        return [&asked, text](std::string_view asset) {
            asked = asset;
            return text;
        };
    };
    const FiscalModels loaded = loadFiscalModels(2026, reader(R"({"year": 2026, "revision": "r9"})"));
    EXPECT_EQ(asked, "assets/etax/2026/models.json");
    EXPECT_EQ(loaded.folder, "assets/etax/2026/r9/");
    EXPECT_EQ(loaded.image("annual-1"), "assets/etax/2026/r9/annual-1.png");
    try {
        loadFiscalModels(2026, reader(R"({"year": 2025, "revision": "r9"})"));
        ADD_FAILURE() << "a table of 2025 was taken for 2026";
    } catch (const app::Refusal& refused) {
        EXPECT_STREQ(refused.what(), "Exercício do modelo incompatível.");
    }
    EXPECT_THROW(loadFiscalModels(2026, reader("[]")), core::Error);
    // The default folder before any load.
    EXPECT_EQ(FiscalModels{}.folder, "assets/etax/2026/nta-r07plus/");
}

} // namespace
} // namespace app
