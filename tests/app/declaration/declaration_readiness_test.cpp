/*
 * Pins down when a declaration counts as ready and how its review rows, history and regime line
 * read. The readiness tests feed JSON input to the rules: the taxpayer test starts from one
 * complete input and spoils a single field per case, and the fiscal test pairs an input with a
 * result. The review, history and regime tests compare tones, row counts or whole texts. The text
 * tests share the selected language, so each selects one before it reads anything.
 */
#include <gtest/gtest.h>

#include "app/declaration/declaration_page_rules.h"
#include "app/declaration/etax_readiness.h"
#include "app/declaration/review_rows.h"
#include "app/i18n/app_language.h"
#include "core/json.h"

namespace app {
namespace {

using core::Json;

// Holds every field the business form of the check asks for, so a test can change one value and
// know that value decides the outcome.
Json completeInput() {
    return Json::parse(R"({
      "identity": {"name": "山本 太郎", "address": "名古屋市", "office_code": "04101", "office_name": "名古屋中"},
      "profile": {"birth": "1980-05-05", "occupation": "デザイナー", "name_kana": "ヤマモト", "postal_code": "460-0008",
                  "business_address": "名古屋市", "jan1_address": "名古屋市", "activity_from": "2026-01-01",
                  "activity_to": "2026-12-31", "filing_date": "2027-02-20", "current_address_confirmed": true,
                  "phone": {"tel1": "052", "tel2": "1234", "tel3": "5678"}}})");
}

// Each phone part is checked as short digits: "12345" and "12a4" fail while a single "1" passes. A
// date must exist in the calendar, so 2027-02-31 fails, and a name of spaces counts as blank.
TEST(DeclarationReadiness, TaxpayerRegistration) {
    struct Case {
        const char* pointer;
        Json value;
        bool ready;
    } cases[] = {
        {"/profile/phone/tel2", "12345", false},
        {"/profile/phone/tel2", "12a4", false},
        {"/profile/phone/tel2", "1", true},
        {"/profile/filing_date", "2027-02-31", false},
        {"/profile/name_kana", "   ", false},
        {"/identity/office_code", nullptr, false},
        {"/profile/current_address_confirmed", false, false},
    };
    // The untouched input must pass first; otherwise the failing cases could fail for a reason
    // other than the changed field.
    const Json complete = completeInput();
    EXPECT_TRUE(personalReady(&complete, false));
    for (const auto& c : cases) {
        Json input = completeInput();
        input[Json::json_pointer(c.pointer)] = c.value;
        EXPECT_EQ(personalReady(&input, false), c.ready) << c.pointer << " = " << c.value;
    }
    // One business field is erased and another left as empty text, so the salary check must pass
    // over both an absent key and a blank one.
    Json salary = completeInput();
    salary["profile"].erase("business_address");
    salary["profile"]["activity_from"] = "";
    EXPECT_FALSE(personalReady(&salary, false));
    EXPECT_TRUE(personalReady(&salary, true)) << "a salary declaration asks no business fields";
}

// A complete fiscal profile is enough alone. An incomplete one passes only with an asset relief
// listed, paper_ready true and no issues; the middle cases differ from each other by one of these
// at a time.
TEST(DeclarationReadiness, FiscalDocument) {
    const Json reliefs = Json::parse(R"({"extra": {"extensions2026": {"asset_reliefs": [{"id": "R1"}]}}})");
    const Json none = Json::object();
    struct Case {
        const Json* input;
        Json result;
        bool ready;
    } cases[] = {
        {&none, {{"fiscal_profile_complete", true}}, true},
        {&none, {{"fiscal_profile_complete", false}, {"paper_ready", true}}, false},
        {&reliefs, {{"fiscal_profile_complete", false}, {"paper_ready", true}}, true},
        {&reliefs, {{"fiscal_profile_complete", false}, {"paper_ready", true}, {"issues", {{{"message", "x"}}}}}, false},
        {&reliefs, {{"fiscal_profile_complete", false}, {"paper_ready", false}}, false},
    };
    // The cases hold pointers to the two inputs above, which must outlive this loop.
    for (const auto& c : cases) EXPECT_EQ(fiscalDocumentReady(c.input, &c.result), c.ready) << c.result;
}

// The amount decides before the label: missing is plain, 0 is a hint even under a refund label,
// and -5 is negative even under "Imposto a pagar". Only a positive amount takes its tone from
// words in the label, and an unmatched label stays plain.
TEST(DeclarationReview, AmountColours) {
    struct Case {
        const char* label;
        std::optional<std::int64_t> value;
        ReviewTone tone;
    } cases[] = {
        {"Restituição", std::nullopt, ReviewTone::plain}, {"Restituição", 0, ReviewTone::hint},
        {"Imposto a pagar", -5, ReviewTone::negative},     {"還付見込額", 100, ReviewTone::income},
        {"Rendimento total", 100, ReviewTone::income},    {"Income from salary", 100, ReviewTone::income},
        {"給与所得金額", 100, ReviewTone::income},         {"納付見込額", 100, ReviewTone::payable},
        {"Tax payable", 100, ReviewTone::payable},        {"Dedução básica", 100, ReviewTone::plain},
    };
    for (const auto& c : cases) EXPECT_EQ(reviewAmountColor(c.label, c.value), c.tone) << c.label;
    // Rows of 0, missing and 5: without the flag the count is 2, with it all 3 are shown.
    const ReviewGroup group{"tax", "t", {{"a", 0}, {"b", std::nullopt}, {"c", 5}}};
    EXPECT_EQ(shownRows(group, false).size(), 2u) << "0 hidden, a missing value kept";
    EXPECT_EQ(shownRows(group, true).size(), 3u);
}

TEST(DeclarationHistory, AConfirmationFromAnotherDeviceIsSaidPlainly) {
    AppLanguage::select("pt");
    // The state in words, never its stored name.
    EXPECT_EQ(historyText("locally_confirmed"),
              "Estado local: dados confirmados neste aparelho\nNenhum comprovante oficial disponível.");
    // Guards against the stored key leaking into the text, which the user would see untranslated.
    EXPECT_EQ(historyText("locally_confirmed").find("locally_confirmed"), std::string::npos);
    EXPECT_NE(historyText("not_prepared").find("outro aparelho"), std::string::npos);
}

// The chosen deduction's line is one text with the amount in its place, read
// in each language from the tables.
TEST(DeclarationRegime, TheChosenDeductionReadsInEveryLanguage) {
    // The amount is read from this nested path; the same 650000 must come out as 650,000円 in
    // Japanese and ¥650.000 in the other languages listed.
    const core::Json draft = core::Json::parse(R"({"input": {"extra": {"extensions2026": {"aoiro": {"deduction": 650000}}}}})");
    struct Case {
        const char* language;
        const char* line;
    };
    const Case cases[] = {
        {"pt", "Dedução escolhida: ¥650.000 — toque para alterar ou voltar para Shiroiro."},
        {"ja", "選択中の控除額：650,000円 — タップして変更・白色申告に戻す"},
        {"en", "Chosen deduction: ¥650.000 — tap to change it or go back to Shiroiro."},
        {"es", "Deducción elegida: ¥650.000 — toque para cambiarla o volver a Shiroiro."},
        {"vi", "Khoản khấu trừ đã chọn: ¥650.000 — chạm để đổi hoặc quay lại Shiroiro."},
        {"zh", "已选扣除额：¥650.000 — 点按更改或改回白色申报。"},
    };
    for (const Case& c : cases) {
        // Names the language in a failure, since the loop runs the same assertion for each one.
        SCOPED_TRACE(c.language);
        AppLanguage::select(c.language);
        EXPECT_EQ(regimeTexts(draft).second, c.line);
    }
    // The selection outlives the test, so Portuguese is put back for tests that run later in the
    // same process.
    AppLanguage::select("pt");
}

} // namespace
} // namespace app
