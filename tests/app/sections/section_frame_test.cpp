/*
 * Pins down the helpers that section dialogs share: copying a section map, reading records and
 * whole yen from it, judging typed texts and choosing the wording of a refusal. Data goes from the
 * caller's JSON into a working copy, from there into texts by field key, and back through the
 * validators. The last test covers the clock that numbers new records, whose ids must differ even
 * when time stands still.
 */
#include "app/sections/section_frame.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/record_ids.h"

namespace app {
namespace {

TEST(SectionFrame, WorkingCopyNeverReachesTheCallersMap) {
    const core::Json given = {{"personal_casualties", {{{"id", "CAS-1"}, {"date", "2026-01-02"}}}},
                              {"inventory_review", {{"method", "fifo"}}}};
    core::Json copy = sectionWorkingCopy(given);
    // The records are a second copy: changing their date reaches neither the working copy nor the
    // caller's map.
    std::vector<core::Json> records = sectionRecords(copy, "personal_casualties");
    records[0]["date"] = "2026-09-09";
    copy["inventory_review"]["method"] = "weighted_average";
    EXPECT_EQ(given["personal_casualties"][0]["date"], "2026-01-02");
    EXPECT_EQ(given["inventory_review"]["method"], "fifo");
    EXPECT_EQ(copy["personal_casualties"][0]["date"], "2026-01-02");
    // Missing and malformed sections count as empty.
    EXPECT_TRUE(sectionRecords(copy, "inventory_disasters").empty());
    EXPECT_TRUE(sectionRecords(core::Json{{"x", "text"}}, "x").empty());
    EXPECT_EQ(sectionWorkingCopy(core::Json()), core::Json::object());
}

TEST(SectionFrame, WholeYenAcceptsPlainDigitsOnly) {
    // Spaces around the digits are dropped, but signs, separators and decimals are refused. The
    // last value is the largest signed 64-bit number and still passes; the one before it overflows
    // and yields nothing instead of wrapping.
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases = {
        {"0", 0}, {" 620000 ", 620000}, {"", std::nullopt}, {"-1", std::nullopt}, {"+5", std::nullopt},
        {"1,000", std::nullopt}, {"1.5", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"9223372036854775807", 9223372036854775807}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(sectionWholeYen(text), expected) << text;
}

TEST(SectionFrame, ValidatorsJudgeOnlyShownFields) {
    const SectionFields fields = {{"date", {"Data", "日付"}, SectionFieldKind::date},
                                  {"value", {"Valor", "金額"}, SectionFieldKind::amount},
                                  {"hidden", {"Oculto", "非表示"}, SectionFieldKind::amount}};
    const SectionFieldMessages messages{{"Preencha", "入力"}, {"Inteiro", "整数"}};
    SectionTexts texts = sectionTexts(fields, nullptr);
    texts["date"] = "  ";
    texts["value"] = "12a";
    // The hidden amount is blank too, and the filter alone keeps it out of the problems. A date of
    // spaces counts as blank, while "12a" is filled but not a whole number.
    const SectionProblems problems =
        sectionFieldProblems(fields, texts, [](std::string_view key) { return key != "hidden"; }, messages);
    EXPECT_EQ(problems, (SectionProblems{{"date", "Preencha"}, {"value", "Inteiro"}}));
}

TEST(SectionFrame, RecordTextsStartFromTheRecord) {
    const core::Json record = {{"date", "2026-03-01"}, {"value", 1200}, {"flag", true}};
    const SectionFields fields = {{"date", {"Data", "日付"}}, {"value", {"Valor", "金額"}}, {"flag", {"F", "F"}},
                                  {"absent", {"A", "A"}}};
    // Numbers turn into digits; a boolean or a missing key leaves the text empty.
    EXPECT_EQ(sectionTexts(fields, &record),
              (SectionTexts{{"absent", ""}, {"date", "2026-03-01"}, {"flag", ""}, {"value", "1200"}}));
}

TEST(SectionFrame, RefusalsShowTheDialogsJapaneseTextOnlyInJapanese) {
    // A plain FormatException has one text, so Japanese falls back on the sentence the dialog
    // supplies. A Refusal has both languages and never needs it.
    const core::FormatException calculator("Sinistro pessoal duplicado ou data inválida.");
    const Refusal own = Refusal::picked("Confirme os comprovantes.", "証明書を確認してください。");
    AppLanguage::select("ja");
    EXPECT_EQ(sectionFailureText(calculator, "入力内容を確認してください。"), "入力内容を確認してください。");
    EXPECT_EQ(sectionFailureText(own, "入力内容を確認してください。"), "証明書を確認してください。");
    AppLanguage::select("pt");
    EXPECT_EQ(sectionFailureText(calculator, "入力内容を確認してください。"),
              "Sinistro pessoal duplicado ou data inválida.");
    EXPECT_EQ(sectionFailureText(own, "入力内容を確認してください。"), "Confirme os comprovantes.");
}

TEST(RecordIdClock, NeverRepeatsAnIdWithinAMicrosecondOrWhenTheClockStepsBack) {
    std::int64_t now = 1'000;
    RecordIdClock clock([&now] { return now; });
    EXPECT_EQ(clock.next("CAS-"), "CAS-1000");
    // One counter serves all prefixes: with the clock still at 1000, the next id takes the last
    // number plus one. At 900 the same rule gives 1002, and at 5000 the clock is ahead again and
    // is followed.
    EXPECT_EQ(clock.next("STOCK"), "STOCK1001");
    now = 900;
    EXPECT_EQ(clock.next("CAS-"), "CAS-1002");
    now = 5'000;
    EXPECT_EQ(clock.next("CAS-"), "CAS-5000");
}

} // namespace
} // namespace app
