/*
 * Checks the rows of wages paid to employees, first field by field as they are typed and then as a
 * whole list before saving. The field checks return an optional message, while wagesToSave throws
 * a FormatException for what only the full row or list can show. The last test covers the
 * confirmation shown on opening and the total of the rows.
 */
#include "app/sections/etax_wage_rows.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "core/errors.h"

namespace app {
namespace {

using core::Json;

// A row that passes all checks, so each test spoils only what it is about. Lists need a different
// id for each row.
Json row(std::string id = "WAGE-1") {
    return {{"id", std::move(id)}, {"year", 2026}, {"name", "Sato"}, {"age", 30}, {"months", 12},
            {"salary", 100000}, {"bonus", 0}, {"withholding", 0}};
}

TEST(WageFieldsTest, EachNumberFieldRefusesWhatTheFormCannotHold) {
    AppLanguage::select("pt");
    const std::string whole = "Informe um número inteiro; nenhum: 0";
    struct Case {
        const char* key;
        std::optional<std::string> text;
        std::optional<std::string> problem;
    } cases[] = {
        {"age", "0", "Confira a idade"},         {"age", "1000", "Confira a idade"},   {"age", "999", std::nullopt},
        {"months", "13", "De 1 a 12 meses"},     {"months", "0", "De 1 a 12 meses"},   {"months", "12", std::nullopt},
        {"salary", "-1", whole},                 {"salary", "1.5", whole},             {"salary", "abc", whole},
        {"bonus", "", whole},                    {"bonus", std::nullopt, whole},       {"bonus", "0", std::nullopt},
        {"withholding", "100001", "O imposto retido não pode passar do valor pago"},
        {"withholding", "100000", std::nullopt},
    };
    // Withholding is measured against the pay in the row, 100000 + 0, so 100000 still passes and
    // 100001 does not. An absent text is treated like an empty one.
    for (const Case& c : cases) EXPECT_EQ(wageNumberProblem(c.key, c.text, row()), c.problem) << c.key << c.text.value_or("-");
    Json noSalary = row();
    // Without a salary there is nothing to compare with, so even 999999 raises no problem here.
    noSalary.erase("salary");
    EXPECT_EQ(wageNumberProblem("withholding", "999999", noSalary), std::nullopt);
}

TEST(WageFieldsTest, NamesAreRequiredAndOfTheFormsCharacters) {
    AppLanguage::select("pt");
    EXPECT_EQ(wageNameProblem(std::string("   ")), "Preencha este campo");
    EXPECT_EQ(wageNameProblem(std::nullopt), "Preencha este campo");
    EXPECT_EQ(wageNameProblem(std::string("\xEF\xBD\xB1")), "Há caractere não aceito pelo formulário fiscal");
    EXPECT_EQ(wageNameProblem(std::string("佐藤 花子")), std::nullopt);
    EXPECT_FALSE(wageRowInvalid(row()));
    Json bad = row();
    bad["months"] = nullptr;
    EXPECT_TRUE(wageRowInvalid(bad));
}

TEST(WageSaveTest, RowsTheEngineWouldRefuseAtEvaluationAreNotSaved) {
    AppLanguage::select("pt");
    std::vector<Json> good{row("WAGE-1"), row("WAGE-2")};
    const std::vector<Json> saved = wagesToSave(good);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1]["not_family_confirmed"], true);
    // The confirmation is added to the returned copies only; the rows passed in stay as they were.
    EXPECT_FALSE(good[0].contains("not_family_confirmed"));

    auto refused = [](std::vector<Json> rows) {
        try {
            wagesToSave(rows);
        } catch (const core::FormatException& e) {
            return e.message();
        }
        return std::string("saved");
    };
    Json nothingPaid = row();
    nothingPaid["salary"] = 0;
    Json lastYear = row();
    lastYear["year"] = 2025;
    std::vector<Json> tooMany;
    // The ids differ so that the check for duplicates does not refuse the list first.
    for (int i = 0; i < 1002; ++i) tooMany.push_back(row("WAGE-" + std::to_string(i)));
    std::vector<Json> manyMonths;
    // The limit also applies to the months added up, 834 x 12, with fewer rows than in the list
    // above.
    for (int i = 0; i < 834; ++i) manyMonths.push_back(row("WAGE-" + std::to_string(i))); // 10,008 months
    EXPECT_EQ(refused({nothingPaid}), "Salários de funcionários: confira salário, bônus e imposto retido.");
    EXPECT_EQ(refused({lastYear}), "Salários de funcionários: linha duplicada ou de outro ano.");
    EXPECT_EQ(refused({row("A"), row("A")}), "Salários de funcionários: linha duplicada ou de outro ano.");
    EXPECT_EQ(refused(tooMany), "Salários de funcionários: quantidade acima do limite do formulário.");
    EXPECT_EQ(refused(manyMonths), "Salários de funcionários: quantidade acima do limite do formulário.");
    EXPECT_EQ(refused({row()}), "saved");
}

TEST(WageSaveTest, OpeningConfirmationAndTotals) {
    Json confirmed = row();
    confirmed["not_family_confirmed"] = true;
    // An empty list confirms nothing, and one unconfirmed row is enough to clear the answer.
    EXPECT_FALSE(wagesNotFamilyAtOpening({}));
    EXPECT_TRUE(wagesNotFamilyAtOpening({confirmed, confirmed}));
    EXPECT_FALSE(wagesNotFamilyAtOpening({confirmed, row()}));
    Json partial = row();
    partial["bonus"] = "x";
    // The text in bonus counts as 0 and missing keys add nothing: 100000 + 100000 + 5.
    EXPECT_EQ(wageRowsTotal({row(), partial, {{"bonus", 5}}}), 200005);
}

} // namespace
} // namespace app
