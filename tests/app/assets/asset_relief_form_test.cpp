/*
 * Checks that the preview of a tax relief puts the same three amounts into the text of each of six
 * languages, with the yen sign or character where that language expects it.
 */
#include "app/assets/asset_relief_form.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "core/json.h"

namespace app {
namespace {

// The preview of the relief is one text with its three amounts in place, read
// in each language from the tables.
TEST(ReliefPreview, ReadsInEveryLanguage) {
    const core::Json assessment =
        core::Json::parse(R"({"gain_current": 1200000, "gain_deferred": 300000, "replacement_tax_basis": 4500000})");
    struct Case {
        const char* language;
        const char* preview;
    };
    const Case cases[] = {
        {"pt", "Ganho tributável agora: ¥1200000\nGanho diferido: ¥300000\nNova base fiscal: ¥4500000"},
        {"ja", "今回の課税譲渡所得：1200000円\n繰延譲渡益：300000円\n引継取得価額：4500000円"},
        {"en", "Taxable gain now: ¥1200000\nDeferred gain: ¥300000\nNew tax basis: ¥4500000"},
        {"es", "Ganancia gravable ahora: ¥1200000\nGanancia diferida: ¥300000\nNueva base fiscal: ¥4500000"},
        {"vi", "Lãi chịu thuế hiện tại: ¥1200000\nLãi hoãn lại: ¥300000\nCơ sở tính thuế mới: ¥4500000"},
        {"zh", "本次应税收益：¥1200000\n递延收益：¥300000\n新计税基础：¥4500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The selection is shared state that reliefPreview reads, so it must precede the call.
        AppLanguage::select(c.language);
        EXPECT_EQ(reliefPreview(assessment), c.preview);
    }
    // Puts Portuguese back, so that a later test in the same process does not inherit Chinese from
    // the last case.
    AppLanguage::select("pt");
}

} // namespace
} // namespace app
