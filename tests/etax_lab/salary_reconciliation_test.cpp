/*
 * Checks how salary slips that include an earlier employer are reduced to slips that can be added
 * up without counting income twice, and which social contributions may be entered beside them. The
 * builders make a plain slip and a consolidated slip A that lists slip B with its amounts. One
 * test follows the accepted path, where B disappears and A remains. The others change single
 * values to reach each refusal and compare its message.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/salary_reconciliation.h"
#include "support/refusals.h"

namespace {

using core::Json;

// Year, payer and address are the same for all slips, so two of them with equal amounts differ in
// id alone, which is what the duplicate check needs. The flag is false, so a slip stands for
// itself unless a test changes it.
Json slip(const char* id, std::int64_t gross, std::int64_t tax, std::int64_t social) {
    Json s = core::parseJson(R"({"year":2026,"payer":"Empresa","address":"Osaka","includes_previous_employer":false})");
    s["id"] = id;
    s["gross"] = gross;
    s["tax"] = tax;
    s["social"] = social;
    return s;
}

// Slip A of the last employer includes the earlier slip B.
Json consolidated(std::int64_t includedTax = 30000) {
    // The amounts of B listed inside A must match those of slip B when it is entered too. The tax
    // is a parameter so that a test can make just that one differ. A has another payer than B and
    // larger amounts, as it contains those of B.
    Json a = slip("A", 5000000, 200000, 700000);
    a["payer"] = "Empresa Nova";
    a["includes_previous_employer"] = true;
    a["consolidation_confirmed"] = true;
    a["included_previous"] = Json::array({Json{{"slip_id", "B"}, {"gross", 1000000}, {"tax", includedTax},
                                               {"social", 150000}}});
    return a;
}

TEST(SalaryReconciliation, ConsolidatedSlipReplacesTheEarlierOne) {
    const Json slips = Json::array({consolidated(), slip("B", 1000000, 30000, 150000)});
    // A copy taken before the call, to compare the argument with afterwards.
    const Json before = slips;
    const Json result = etax::reconcileSalarySlips(slips);
    // Stops the test if the list has another size, since the next lines read its first entry.
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]["id"], "A");
    EXPECT_EQ(result[0]["includes_previous_employer"], false);
    // Same keys in the same order; the argument is untouched.
    Json expected = consolidated();
    // The flag is the only thing that changes. The list of included slips stays in the result.
    expected["includes_previous_employer"] = false;
    EXPECT_EQ(core::compactJson(result[0]), core::compactJson(expected));
    EXPECT_EQ(core::compactJson(slips), core::compactJson(before));

    // No slips is a valid input and not a refusal.
    EXPECT_TRUE(etax::reconcileSalarySlips(Json::array()).empty());
    // An included slip that was never entered is accepted on its own amounts.
    EXPECT_EQ(etax::reconcileSalarySlips(Json::array({consolidated()})).size(), 1u);
}

TEST(SalaryReconciliation, Refusals) {
    struct Case {
        const char* name;
        // A function and not a finished value, so that each case builds its slips when it runs and
        // may take several statements to change them.
        std::function<Json()> slips;
        std::string message;
    };
    const Json b = slip("B", 1000000, 30000, 150000);
    // Each case breaks one rule. The two slips with one id differ in gross, so that only the id
    // collides. The printed amount of 1000000000000000 has 16 digits, one more than allowed. The
    // tax listed in A is 31,000 while B says 30,000. In the case of the exceeding gross, A has
    // 999,999 against the 1,000,000 it claims to include, one yen too little. The confirmation
    // must be given; null does not count.
    const std::vector<Case> cases = {
        {"same id", [&] { return Json::array({slip("X", 1, 0, 0), slip("X", 2, 0, 0)}); },
         "Comprovante salarial duplicado."},
        {"id not text", [&] { Json s = slip("X", 1, 0, 0); s["id"] = 7; return Json::array({s}); },
         "Comprovante salarial duplicado."},
        {"same values", [&] { return Json::array({slip("X", 1, 0, 0), slip("Y", 1, 0, 0)}); },
         "Gensen com os mesmos valores e pagador já cadastrado."},
        {"printed fraction",
         [&] { Json s = slip("X", 1, 0, 0); s["salary_income_printed"] = 1.5; return Json::array({s}); },
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {"printed too large",
         [&] { Json s = slip("X", 1, 0, 0); s["deductions_printed"] = 1000000000000000; return Json::array({s}); },
         "xml_money_limit: Campo monetário exige inteiro com até 15 dígitos, sinal separado."},
        {"mutual aid",
         [&] { Json s = slip("X", 1, 0, 0); s["small_business_mutual_included"] = 12000; return Json::array({s}); },
         "小規模企業共済 no Gensen exige dedução própria, não pode ser incluída como seguro social."},
        {"flag missing", [&] { Json s = slip("X", 1, 0, 0); s.erase("includes_previous_employer"); return Json::array({s}); },
         "Confirme se o Gensen inclui empregos anteriores."},
        {"flag as text", [&] { Json s = slip("X", 1, 0, 0); s["includes_previous_employer"] = "true"; return Json::array({s}); },
         "Confirme se o Gensen inclui empregos anteriores."},
        {"tax differs", [&] { return Json::array({consolidated(31000), b}); },
         "Gensen anterior diverge do consolidado: tax."},
        {"other year", [&] { Json old = b; old["year"] = 2025; return Json::array({consolidated(), old}); },
         "Consolidação salarial encadeada/ano divergente ainda não comprovada."},
        {"chained",
         [&] {
             // B now includes a slip C of its own, so A would include C through B. Such a chain is
             // refused, even though C was not entered.
             Json chained = b;
             chained["includes_previous_employer"] = true;
             chained["consolidation_confirmed"] = true;
             chained["included_previous"] = Json::array({Json{{"slip_id", "C"}, {"gross", 1}, {"tax", 0}, {"social", 0}}});
             return Json::array({consolidated(), chained});
         },
         "Consolidação salarial encadeada/ano divergente ainda não comprovada."},
        {"own id",
         [&] { Json a = consolidated(); a["included_previous"][0]["slip_id"] = "A"; return Json::array({a}); },
         "Emprego anterior incluído mais de uma vez."},
        {"two consolidations of one slip",
         [&] {
             // Id and payer are changed so that neither duplicate check stops the case first. What
             // remains is that A and A2 both claim to include B.
             Json other = consolidated();
             other["id"] = "A2";
             other["payer"] = "Terceira";
             return Json::array({consolidated(), other, b});
         },
         "Emprego anterior incluído mais de uma vez."},
        {"earlier gross exceeds",
         [&] { Json a = consolidated(); a["gross"] = 999999; return Json::array({a}); },
         "Valores anteriores excedem o Gensen consolidado: gross."},
        {"no included rows",
         [&] { Json a = consolidated(); a["included_previous"] = Json::array(); return Json::array({a}); },
         "Confira os valores dos empregos anteriores incluídos no Gensen."},
        {"not confirmed",
         [&] { Json a = consolidated(); a["consolidation_confirmed"] = nullptr; return Json::array({a}); },
         "Confira os valores dos empregos anteriores incluídos no Gensen."},
        {"included not a list",
         [&] { Json a = consolidated(); a.erase("included_previous"); return Json::array({a}); },
         "Lista explícita obrigatória, mesmo vazia."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The slips are built inside the guarded call, so an exception from building them would
        // show up as a wrong message.
        EXPECT_EQ(refusalOf<std::exception>([&] { etax::reconcileSalarySlips(c.slips()); }), c.message);
    }
    // The mutual aid field may be present as long as it is zero; an amount of 12,000 is refused
    // above.
    Json zeroMutual = slip("X", 1, 0, 0);
    zeroMutual["small_business_mutual_included"] = 0;
    EXPECT_EQ(etax::reconcileSalarySlips(Json::array({zeroMutual})).size(), 1u);
}

TEST(SalaryReconciliation, SeparateSocialRows) {
    // Resident tax is withheld from a salary like the contributions, but it is not one of the
    // accepted kinds.
    EXPECT_EQ(refusalOf<std::exception>([] { etax::validateSeparateSocial(Json{{"kind", "住民税"}}); }),
              "Esse desconto não está entre as contribuições sociais comprovadas. Imposto residencial e imposto "
              "retido não são seguro social.");
    // The kind is accepted here, so the refusal comes from the flag alone: a contribution already
    // counted on the slip would be deducted twice.
    EXPECT_EQ(refusalOf<std::exception>([] { etax::validateSeparateSocial(Json{{"kind", "厚生年金"}, {"paid_via_gensen", true}}); }),
              "Contribuição já incluída no Gensen/outra dedução; não cadastre novamente.");
    EXPECT_EQ(refusalOf<std::exception>([] { etax::validateSeparateSocial(Json{{"kind", "船員保険"}, {"already_in_other_claim", true}}); }),
              "Contribuição já incluída no Gensen/outra dedução; não cadastre novamente.");
    // Runs over the program's own list, so a kind added there is tested without a change here. The
    // two flags are absent, which counts as not yet claimed.
    for (const auto& kind : etax::socialInsuranceKinds()) {
        EXPECT_NO_THROW(etax::validateSeparateSocial(Json{{"kind", kind}})) << kind;
    }
}

} // namespace
