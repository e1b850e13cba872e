/*
 * Taxpayer data is checked here at three levels: a single text against the rules of its field, a
 * whole input for the keys that fail, and the messages built when a declaration is refused. The
 * levels build on each other, since the messages list the labels of the failing fields. Tests of
 * whole inputs start from one complete input and break copies of it, so a reported field can be
 * traced to the change just made. Language comes from an argument and from the shared AppLanguage
 * selection.
 */
#include "app/declaration/fiscal_field_checks.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"

namespace app {
namespace {

using core::Json;

// The language is shared between tests and one of them selects Japanese. TearDown puts Portuguese
// back even when a failed assertion ends a test early.
class FiscalFieldChecksTest : public ::testing::Test {
protected:
    void SetUp() override { AppLanguage::select("pt"); }
    void TearDown() override { AppLanguage::select("pt"); }
};

// One text for one field and the problem expected in both languages. A null Portuguese text alone
// marks the row as free of problems; the Japanese one is then not looked at.
struct FieldCase {
    const char* key;
    const char* text;
    // The start date that an end date is compared with, left empty in rows for other fields. An
    // incomplete start such as 2026-04 gives no comparison, so the end date passes.
    const char* activityFrom;
    const char* portuguese; // null: no problem
    const char* japanese;
};

// One row per rule, in the rules' order, plus the edges that matter.
const FieldCase kFieldCases[] = {
    // 1. empty, not an amount
    {"office_name", "  ", "", "Preencha este campo", "入力してください"},
    {"tel2", "", "", "Preencha este campo", "入力してください"},
    {"unknown_key", "", "", "Preencha este campo", "入力してください"},
    // 2. empty amount
    {"bad_debts", "", "", nullptr, nullptr},
    // 3. amounts
    {"bad_debts", "0", "", nullptr, nullptr},
    {"prepayments", "+1200", "", nullptr, nullptr},
    {"bad_debts", "-1", "", "Use ienes inteiros, sem vírgulas", "円の整数で入力してください"},
    // read as the save reads it: a thousands separator is the number shown
    {"bad_debts", "1,000", "", nullptr, nullptr},
    {"prepayments", "1.000", "", nullptr, nullptr},
    {"bad_debts", "1.500,00", "", "Use ienes inteiros, sem vírgulas", "円の整数で入力してください"},
    {"other_revenue", "10.5", "", "Use ienes inteiros, sem vírgulas", "円の整数で入力してください"},
    {"opening_inventory", "1 000", "", "Use ienes inteiros, sem vírgulas", "円の整数で入力してください"},
    // 4. dates that are no calendar day
    {"birth", "1980-02-30", "", "Data incompleta ou inexistente (AAAA-MM-DD)", "正しい日付を入力してください（YYYY-MM-DD）"},
    {"filing_date", "2027-03-01T10:00:00", "", "Data incompleta ou inexistente (AAAA-MM-DD)",
     "正しい日付を入力してください（YYYY-MM-DD）"},
    {"activity_from", "2026-13-01", "", "Data incompleta ou inexistente (AAAA-MM-DD)",
     "正しい日付を入力してください（YYYY-MM-DD）"},
    // 4b. texts the form draws hold only what its characters admit
    {"occupation", "整備士😀", "", "Há caractere não aceito pelo formulário fiscal", "申告書で使用できない文字があります"},
    {"jan1_address", "東京都千代田区🏠1-1", "", "Há caractere não aceito pelo formulário fiscal",
     "申告書で使用できない文字があります"},
    {"business_address", "São Paulo, Rua Ágata 12", "", nullptr, nullptr},
    // 5. birth limits
    {"birth", "1926-12-25", "", nullptr, nullptr},
    {"birth", "2008-01-01", "", nullptr, nullptr},
    {"birth", "1926-12-24", "", "Esta versão atende nascidos de 1926-12-25 a 2008-01-01", "対象は1926-12-25～2008-01-01生まれです"},
    {"birth", "2008-01-02", "", "Esta versão atende nascidos de 1926-12-25 a 2008-01-01", "対象は1926-12-25～2008-01-01生まれです"},
    // 6. filing in 2027
    {"filing_date", "2026-12-31", "", "A declaração de 2026 é entregue em 2027", "2026年分の提出日は2027年です"},
    // 7. activity in 2026
    {"activity_from", "2027-01-01", "", "A data precisa ser de 2026", "2026年の日付を入力してください"},
    // 8. end before start
    {"activity_to", "2026-03-31", "2026-04-01", "O fim não pode ser anterior ao início", "終了日は開始日以後にしてください"},
    {"activity_to", "2026-03-31", "", nullptr, nullptr},
    {"activity_to", "2026-03-31", "2026-04", nullptr, nullptr},
    // 9. any other date
    {"activity_to", "2026-12-31", "2026-01-01", nullptr, nullptr},
    // 10. postal code
    {"postal_code", "100-0001", "", nullptr, nullptr},
    {"postal_code", "1000001", "", "Use o formato 100-0001", "100-0001の形式で入力してください"},
    {"postal_code", "100-00011", "", "Use o formato 100-0001", "100-0001の形式で入力してください"},
    {"postal_code", "１００-０００１", "", "Use o formato 100-0001", "100-0001の形式で入力してください"},
    // 11. telephone parts
    {"tel1", "03", "", nullptr, nullptr},
    {"tel3", "12-3", "", "De 1 a 4 algarismos", "数字1～4桁で入力してください"},
    {"tel2", "12345", "", "De 1 a 4 algarismos", "数字1～4桁で入力してください"},
    // 12. office code
    {"office_code", "01234", "", nullptr, nullptr},
    {"office_code", "1234", "", "Informe os 5 dígitos do código", "5桁の税務署コードを入力してください"},
    // 13. plain texts
    {"business_address", "東京都中野区1-2-3", "", nullptr, nullptr},
    // 14. names
    {"name", "山田 太郎", "", nullptr, nullptr},
    {"name_kana", "ヤマダ\U0001F600", "", "Há caractere não aceito pelo formulário fiscal", "申告書で使用できない文字があります"},
    // 15. anything else
    {"office_name", "中野", "", nullptr, nullptr},
    {"unknown_key", "whatever", "", nullptr, nullptr},
};

TEST_F(FiscalFieldChecksTest, EachRuleGivesItsProblemInBothLanguages) {
    for (const auto& c : kFieldCases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        // Where several rules could apply, the earlier one speaks. An activity_from of 2026-13-01
        // gets the message for an impossible date, not the one asking for a date in 2026, and an
        // empty bad_debts passes before the amount format is looked at.
        const auto problem = fiscalFieldProblem(c.key, c.text, c.activityFrom);
        if (!c.portuguese) {
            EXPECT_FALSE(problem.has_value());
            continue;
        }
        // The lines below read the problem through the optional, so the test has to stop here if
        // it is empty.
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->portuguese, c.portuguese);
        EXPECT_EQ(problem->japanese, c.japanese);
    }
}

TEST_F(FiscalFieldChecksTest, CivilDateIsStrict) {
    EXPECT_TRUE(civilDate("2024-02-29"));
    // Each text breaks one thing: 2026 is no leap year, February has no 30th, the month lacks a
    // digit, a time follows, a space follows, the year is in full-width digits.
    for (const char* text : {"2026-02-29", "2026-02-30", "2026-2-01", "2026-02-01T00:00", "2026-02-01 ", "２０２６-02-01"}) {
        EXPECT_FALSE(civilDate(text)) << text;
    }
}

// An input in which no checked key fails. Its kind is business so that the business address and
// the activity dates are judged too, and tel3 is a number on purpose, to cover values that were
// not stored as text.
Json completeInput() {
    return {
        {"declaration_kind", "business"},
        {"identity", {{"name", "山田 太郎"}, {"address", "東京都中野区1-2-3"}, {"office_code", "01234"}, {"office_name", "中野"}}},
        {"profile",
         {{"name_kana", "ヤマダ タロウ"}, {"birth", "1980-05-05"}, {"occupation", "配送業"}, {"postal_code", "164-0001"},
          {"business_address", "東京都中野区1-2-3"}, {"jan1_address", "東京都中野区1-2-3"},
          {"activity_from", "2026-01-01"}, {"activity_to", "2026-12-31"}, {"filing_date", "2027-03-01"},
          {"phone", {{"tel1", "03"}, {"tel2", "1234"}, {"tel3", 5678}}}}},
    };
}

TEST_F(FiscalFieldChecksTest, InvalidDraftKeysFollowTheSixteenKeysInOrder) {
    // No input at all gives an empty list, not a list of every key.
    EXPECT_TRUE(invalidDraftKeys(nullptr).empty());
    Json input = completeInput();
    EXPECT_TRUE(invalidDraftKeys(&input).empty()) << "a number is judged as its decimal text";

    // The end now lies before the start of 2026-01-01. This is a valid calendar date, so only the
    // comparison of the two fields can refuse it.
    input["profile"]["activity_to"] = "2025-12-31";
    // A null value and, below, a key that was erased both count as a field left empty.
    input["profile"]["postal_code"] = nullptr;
    input["profile"]["phone"].erase("tel2");
    // The list follows the fixed order of the keys, not the order of the changes: activity_to was
    // broken first but comes after postal_code.
    EXPECT_EQ(invalidDraftKeys(&input), (std::vector<std::string>{"postal_code", "activity_to", "tel2"}));

    // A salary declaration skips the business fields. activity_to is still wrong and
    // business_address is now empty, yet neither is reported.
    input["declaration_kind"] = "salary";
    input["profile"]["business_address"] = "";
    EXPECT_EQ(invalidDraftKeys(&input), (std::vector<std::string>{"postal_code", "tel2"}));

    Json withoutIdentity = completeInput();
    // Losing the whole map reports each of its four fields as empty instead of throwing.
    withoutIdentity.erase("identity");
    EXPECT_EQ(invalidDraftKeys(&withoutIdentity),
              (std::vector<std::string>{"name", "address", "office_code", "office_name"}));
    // The labels come in the order of the keys. True asks for the Japanese ones.
    EXPECT_EQ(invalidDraftFields(&withoutIdentity, true),
              (std::vector<std::string>{"氏名", "現在の住所", "税務署コード", "税務署名"}));
    EXPECT_EQ(invalidDraftFields(&withoutIdentity, false),
              (std::vector<std::string>{"Nome do contribuinte", "Endereço atual", "Código da repartição fiscal",
                                        "Nome da repartição fiscal"}));
    AppLanguage::select("ja");
    // With Japanese selected in the application, the labels are Japanese even though the argument
    // is false.
    EXPECT_EQ(invalidDraftFields(&withoutIdentity, false)[0], "氏名");
}

// The refusals of the taxpayer data, as the engine's coded issues reach them.
TEST_F(FiscalFieldChecksTest, TaxpayerRefusalsNameTheFieldToCorrect) {
    const Json complete = completeInput();
    Json broken = completeInput();
    // Exactly one field of this input fails, so the messages below can list only the office code.
    broken["identity"].erase("office_code");

    // A refusal naming an indexed field of the label table: no list of fields.
    const std::string rentDate = "profile.rents[0].rent_payment[2]";
    // The label is found although the path carries the indexes 0 and 2. Since it names the field
    // exactly, the failing office code of the same input is not mentioned.
    EXPECT_EQ(contractFieldIssue("invalid_date", rentDate, &broken, false),
              "Corrija o campo \"Data do pagamento de aluguel\": informe uma data válida (AAAA-MM-DD).");
    EXPECT_EQ(contractFieldIssue("invalid_date", rentDate, &broken, true),
              "「家賃の支払日」を修正してください：正しい日付（YYYY-MM-DD）を入力してください。");
    // The issue code chooses the instruction: a money issue asks for whole yen, or 0 if there is
    // none, where a date issue asks for a valid date.
    EXPECT_EQ(contractFieldIssue("invalid_money", "business.bad_debts", &complete, false),
              "Corrija o campo \"Créditos incobráveis\": informe ienes inteiros; se não houver, 0.");

    // An unknown field: the field as found, then the failing taxpayer fields.
    EXPECT_EQ(contractFieldIssue("invalid_code", "extra.mystery[1]", &broken, false),
              "Há um dado inválido (mystery[1]): preencha corretamente. Campos a conferir: Código da repartição fiscal.");
    // For a path without a label only its last part is shown, index included: extra.mystery[1]
    // becomes mystery[1]. The failing fields follow as a hint.
    EXPECT_EQ(contractFieldIssue("invalid_code", "extra.mystery[1]", &broken, true),
              "入力内容に誤りがあります（mystery[1]）：正しく入力してください。 確認する項目：税務署コード。");
    // Nothing fails in the complete input, so the sentence ends without a list of fields.
    EXPECT_EQ(contractFieldIssue("invalid_code", "extra.mystery", &complete, false),
              "Há um dado inválido (mystery): preencha corretamente.");

    // A refusal of the taxpayer data as a whole: the advice with the fields, or the general text.
    EXPECT_EQ(taxpayerDataAdvice(&broken, false),
              "Abra \"Editar informações fiscais\" e corrija os campos com contorno vermelho. Campos a conferir: "
              "Código da repartição fiscal.");
    EXPECT_EQ(taxpayerDataAdvice(&broken, true),
              "「申告情報を確認・補完」を開き、赤枠の項目を修正してください。 確認する項目：税務署コード。");
    // With no failing field to point at, the advice turns to what the field checks do not cover:
    // the company name and the records of the declaration.
    EXPECT_EQ(taxpayerDataAdvice(&complete, false),
              "Há informação fiscal incompleta ou fora do formato aceito. Confira o nome da empresa no cadastro e as "
              "fichas desta declaração.");
    // A null input also has no failing fields to list, so it gets the same general text, here in
    // Japanese.
    EXPECT_EQ(taxpayerDataAdvice(nullptr, true), "申告情報に未入力または形式の誤りがあります。事業者名と各明細を確認してください。");
}

} // namespace
} // namespace app
