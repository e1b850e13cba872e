/*
 * Tests the calculation of rental income for 2026 from properties, rents, expenses, depreciation
 * and loan interest. Small builders give a valid section and its rows, and each takes a patch that
 * overrides single fields, so a case shows just what makes it differ. One test compares figures,
 * one fixes the keys of the result and their order, and one expects refusals with exact messages
 * or exception types.
 */
#include "etax_lab/rental_2026.h"

#include <gtest/gtest.h>

#include "etax_lab/calculator_checks.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"
#include "tests/etax_lab/calculator_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace etax {
namespace {

using core::Json;
using testing::expectSubset;
using testing::formatRefusal;
using testing::patched;

// Input: the rental section.
TOLVEK_REGISTER_CASE("rentalIncome2026", [](const Json& input) { return rentalIncome2026(input); });

// A valid apartment let for twelve months at 80000, which gives the 960000 of rent that many
// expected values below start from. The contract may begin before the year and end after it, as
// rent_periods carries the months that count.
Json propertyRental2026(const std::string& id, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"kind", "apartment"}, {"use", "residential"}, {"address", "Rua A 1"},
                    {"tenant_name", "Sato"}, {"tenant_address", "Rua A 1"}, {"contract_from", "2025-04"},
                    {"contract_to", "2027-03"}, {"rent_periods", {{{"months", 12}, {"monthly", 80000}}}}},
                   patch);
}

// There are no ledger totals, depreciation rows or interest rows here, so a section must be
// accepted without those keys.
Json section(const Json& patch = Json::object()) {
    return patched({{"year", 2026}, {"documents_confirmed", true}, {"not_in_business_income", true},
                    {"properties", {propertyRental2026("p1")}}, {"expenses", Json::object()}},
                   patch);
}

// Valid as it stands: deductible equals normal with no special part, and the closing book of
// 500000 is below the cost of 1000000. Refusal cases push one value past its limit.
Json depreciationRow(const std::string& id, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"name", "Prédio"}, {"normal", 100000}, {"deductible", 100000},
                    {"closing_book", 500000}, {"cost", 1000000}},
                   patch);
}

// Interest paid is set equal to the deductible part, so a patch that lowers interest breaks that
// rule. The rows together have to match expenses.interest, which is why accepted cases with
// interest state both.
Json interestRow(std::int64_t deductible, std::int64_t landPortion, const Json& patch = Json::object()) {
    return patched({{"payee_name", "Banco"}, {"payee_address", "Tóquio"}, {"interest", deductible},
                    {"deductible", deductible}, {"land_portion", landPortion}},
                   patch);
}

// Rent is months times monthly rent, summed over the periods: 3 x 80000 + 9 x 85000 = 1005000.
// Adding key money, premium and renewal of 120003 and other income of 5000 gives revenue of
// 1130003, while the deposit balance of 160000 stays outside it. A property with 0 months at 0 is
// accepted and adds nothing to the rent.
TEST(RentalIncome2026, Figures) {
    struct Case {
        const char* name;
        Json section;
        Json expected;
    };
    // The expense amounts are powers of two, so a wrong grouping shows in the sum: taxes,
    // insurance, repairs, custom and misc give 16 + 32 + 64 + 128 + 256 = 496, and the remaining
    // items with 512 of depreciation bring the total to 1023. In a loss, interest on land cannot
    // be offset: -300000 with 120000 of it leaves -180000. That part is capped at the loss, so
    // land interest of 400000 leaves 0 and sets 300000 aside. With a profit it changes nothing.
    const std::vector<Case> cases = {
        {"one period of twelve months", section(),
         {{"rent", 960000}, {"revenue", 960000}, {"income", 960000}, {"income_for_offset", 960000},
          {"non_offsettable_loss", 0}}},
        {"two periods around a rent change, one-off receipts and deposits",
         section({{"properties",
                   {propertyRental2026("p1", {{"rent_periods", {{{"months", 3}, {"monthly", 80000}}, {{"months", 9}, {"monthly", 85000}}}},
                                    {"key_money", 100000}, {"renewal", 20000}, {"other_income", 5000},
                                    {"deposit_balance", 160000}}),
                    propertyRental2026("p2", {{"rent_periods", {{{"months", 0}, {"monthly", 0}}}}, {"premium", 3}})}}}),
         {{"rent", 1005000}, {"key_premium_renewal", 120003}, {"other_income", 5000}, {"revenue", 1130003},
          {"deposits", 160000}}},
        {"expenses sum by their groups",
         section({{"expenses", {{"wages", 1}, {"bad_debts", 2}, {"land_rent", 4}, {"interest", 8}, {"taxes", 16},
                                {"insurance", 32}, {"repairs", 64}, {"custom", 128}, {"custom_name", "Limpeza"},
                                {"misc", 256}}},
                  {"depreciation_rows", {depreciationRow("d1", {{"normal", 412}, {"special", 100}, {"deductible", 512}})}},
                  {"interest_rows", {interestRow(8, 0)}}}),
         {{"wages", 1}, {"depreciation", 512}, {"depreciation_normal", 412}, {"depreciation_special", 100},
          {"depreciation_book", 500000}, {"other_expenses", 496}, {"expenses", 1023}, {"income", 958977}}},
        {"a loss is offsettable beyond the land interest",
         section({{"properties", {propertyRental2026("p1", {{"rent_periods", {{{"months", 10}, {"monthly", 100000}}}}})}},
                  {"expenses", {{"interest", 120000}, {"repairs", 1180000}}},
                  {"interest_rows", {interestRow(120000, 120000)}}}),
         {{"revenue", 1000000}, {"expenses", 1300000}, {"income", -300000}, {"land_interest", 120000},
          {"income_for_offset", -180000}, {"non_offsettable_loss", 120000}}},
        {"land interest above the loss leaves nothing to offset",
         section({{"properties", {propertyRental2026("p1", {{"rent_periods", {{{"months", 10}, {"monthly", 100000}}}}})}},
                  {"expenses", {{"interest", 400000}, {"repairs", 900000}}},
                  {"interest_rows", {interestRow(400000, 400000)}}}),
         {{"income", -300000}, {"income_for_offset", 0}, {"non_offsettable_loss", 300000}}},
        {"a profit ignores land interest and a foreign building",
         section({{"expenses", {{"interest", 50000}}}, {"interest_rows", {interestRow(50000, 50000)}},
                  {"foreign_used_building", true}}),
         {{"income", 910000}, {"land_interest", 50000}, {"income_for_offset", 910000}, {"non_offsettable_loss", 0}}},
        {"matching ledger totals and a null one", section({{"ledger_totals", {{"rent", 960000}, {"key_premium_renewal", 0}, {"other", 0}}}}),
         {{"rent", 960000}}},
        {"a depreciation row may share a property's id", section({{"depreciation_rows", {depreciationRow("p1")}}}),
         {{"depreciation", 100000}}},
        {"custom of 0 ignores its name", section({{"expenses", {{"custom_name", 5}}}}), {{"custom", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSubset(rentalIncome2026(c.section), c.expected);
    }
    Json nullLedger = section();
    // Assigned directly rather than through section, so the key surely holds null. A null ledger
    // means no comparison, just like a missing one.
    nullLedger["ledger_totals"] = nullptr;
    expectSubset(rentalIncome2026(nullLedger), {{"rent", 960000}});
}

TEST(RentalIncome2026, ResultKeysAndRows) {
    const Json input = section({{"depreciation_rows", {depreciationRow("d1")}}, {"interest_rows", Json::array()}});
    // The copy shows that the calculation leaves the caller's section as it was.
    const Json before = input;
    const Json result = rentalIncome2026(input);
    EXPECT_EQ(input, before);
    std::vector<std::string> keys;
    for (const auto& item : result.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "rent", "key_premium_renewal", "other_income", "revenue", "deposits", "wages",
                        "depreciation", "depreciation_normal", "depreciation_special", "depreciation_book",
                        "bad_debts", "land_rent", "interest", "taxes", "insurance", "repairs", "custom", "misc",
                        "other_expenses", "expenses", "income", "land_interest", "income_for_offset",
                        "non_offsettable_loss", "properties", "depreciation_rows", "interest_rows", "export_ready"}));
    EXPECT_EQ(result.at("export_ready"), false);
    // A returned property keeps its input fields and gains three figures: 12 x 80000 = 960000 as
    // annual_rent, 12 as months_total, and 0 because it has no key money, premium or renewal.
    Json expectedProperty = input.at("properties")[0];
    expectedProperty["annual_rent"] = 960000;
    expectedProperty["months_total"] = 12;
    expectedProperty["key_premium_renewal"] = 0;
    EXPECT_EQ(result.at("properties"), Json::array({expectedProperty}));
    EXPECT_EQ(result.at("depreciation_rows"), input.at("depreciation_rows"));
}

TEST(RentalIncome2026, Refusals) {
    // Shared by three causes: documents not confirmed, a business income flag that holds the text
    // "true" instead of the boolean, and a listed family worker.
    const std::string confirm =
        "Confirme os comprovantes da locação e a separação da receita/despesa do negócio. Familiar colaborador "
        "na locação não está implementado.";
    const std::string describe = "Informe tipo, uso, endereço do imóvel e locatário.";
    const std::string period = "Período do contrato inválido (AAAA-MM).";
    const std::string periods = "Informe até dois valores mensais de aluguel (antes/depois de reajuste).";
    const std::string asset = "Bem de locação duplicado ou terreno informado como depreciável.";
    const std::string incoherent = "Depreciação da locação incoerente com o cadastro do bem.";
    const std::string interest = "Juros: parcela dedutível ou de terreno superior aos juros pagos.";
    // The same message covers a negative amount, one given as text and a required one left out,
    // such as normal or the ledger's other total.
    const std::string amount = "Ienes inteiros não negativos explicitamente informados são obrigatórios.";
    // Three of these make 18 months, yet the refusal expected is the one for more than two
    // periods, so the number of periods is checked before the months are added up.
    const Json month = {{"months", 6}, {"monthly", 1}};
    struct Case {
        const char* name;
        Json section;
        std::string expected;
    };
    // Several amounts sit one step beyond a limit: ledger rent 959999 against 960000, deductible
    // 100011 against 100000 + 10, closing book 1000001 against a cost of 1000000, and repairs of
    // 960001, which leave a loss of 1. Months have two limits, twelve in a period and twelve in
    // the year, so 7 + 6 = 13 fails although both periods are valid. A count written as 6.0 is
    // refused for its type, not its value.
    const std::vector<Case> cases = {
        {"year 2025", section({{"year", 2025}}), "Locação: exercício 2026 obrigatório."},
        {"documents not confirmed", section({{"documents_confirmed", nullptr}}), confirm},
        {"inside the business income", section({{"not_in_business_income", "true"}}), confirm},
        {"a family worker", section({{"family_workers", {Json::object()}}}), confirm},
        {"no properties key", section({{"properties", nullptr}}), "Lista explícita obrigatória, mesmo vazia."},
        {"no properties", section({{"properties", Json::array()}}), "Cadastre ao menos um imóvel locado."},
        {"repeated property", section({{"properties", {propertyRental2026("p"), propertyRental2026("p")}}}), "Imóvel locado duplicado."},
        {"property id not a text", section({{"properties", {propertyRental2026("p", {{"id", 1}})}}}), "Imóvel locado duplicado."},
        {"unknown kind", section({{"properties", {propertyRental2026("p", {{"kind", "office"}})}}}), describe},
        {"unknown use", section({{"properties", {propertyRental2026("p", {{"use", "mixed"}})}}}), describe},
        {"blank tenant address", section({{"properties", {propertyRental2026("p", {{"tenant_address", " "}})}}}), describe},
        {"month 13", section({{"properties", {propertyRental2026("p", {{"contract_from", "2026-13"}})}}}), period},
        {"one-digit month", section({{"properties", {propertyRental2026("p", {{"contract_to", "2026-1"}})}}}), period},
        {"contract ends before it starts",
         section({{"properties", {propertyRental2026("p", {{"contract_from", "2026-04"}, {"contract_to", "2026-03"}})}}}), period},
        {"rent periods not a list", section({{"properties", {propertyRental2026("p", {{"rent_periods", nullptr}})}}}),
         "Lista explícita obrigatória, mesmo vazia."},
        {"no rent period", section({{"properties", {propertyRental2026("p", {{"rent_periods", Json::array()}})}}}), periods},
        {"three rent periods", section({{"properties", {propertyRental2026("p", {{"rent_periods", {month, month, month}}})}}}), periods},
        {"thirteen months in a period",
         section({{"properties", {propertyRental2026("p", {{"rent_periods", {{{"months", 13}, {"monthly", 1}}}}})}}}),
         "Meses de aluguel inválidos."},
        {"months as a real",
         section({{"properties", {propertyRental2026("p", {{"rent_periods", {{{"months", 6.0}, {"monthly", 1}}}}})}}}),
         "Meses de aluguel inválidos."},
        {"seven and six months",
         section({{"properties", {propertyRental2026("p", {{"rent_periods", {{{"months", 7}, {"monthly", 1}}, month}}})}}}),
         "Mais de 12 meses de aluguel no ano."},
        {"monthly rent as a text",
         section({{"properties", {propertyRental2026("p", {{"rent_periods", {{{"months", 1}, {"monthly", "1"}}}}})}}}), amount},
        {"negative key money", section({{"properties", {propertyRental2026("p", {{"key_money", -1}})}}}), amount},
        {"ledger rent one yen off", section({{"ledger_totals", {{"rent", 959999}, {"key_premium_renewal", 0}, {"other", 0}}}}),
         "Os aluguéis do cadastro não conferem com os lançamentos do livro (賃貸料/礼金・権利金・更新料/その他). Ajuste "
         "o cadastro ou os lançamentos."},
        {"ledger other missing", section({{"ledger_totals", {{"rent", 960000}, {"key_premium_renewal", 0}}}}), amount},
        {"repeated asset", section({{"depreciation_rows", {depreciationRow("d"), depreciationRow("d")}}}), asset},
        {"land as an asset", section({{"depreciation_rows", {depreciationRow("d", {{"land", true}})}}}), asset},
        {"blank asset name", section({{"depreciation_rows", {depreciationRow("d", {{"name", ""}})}}}), asset},
        {"deductible above normal and special",
         section({{"depreciation_rows", {depreciationRow("d", {{"special", 10}, {"deductible", 100011}})}}}), incoherent},
        {"book above cost", section({{"depreciation_rows", {depreciationRow("d", {{"closing_book", 1000001}})}}}), incoherent},
        {"normal absent", section({{"depreciation_rows", {depreciationRow("d", {{"normal", nullptr}})}}}), amount},
        {"lender unnamed", section({{"interest_rows", {interestRow(1, 0, {{"payee_name", nullptr}})}}}),
         "Identifique o credor dos juros."},
        {"deductible above the interest paid",
         section({{"interest_rows", {interestRow(10, 0, {{"interest", 9}})}}}), interest},
        {"land portion above the deductible", section({{"interest_rows", {interestRow(10, 11)}}}), interest},
        {"interest without rows", section({{"expenses", {{"interest", 50000}}}}),
         "Os juros detalhados por credor devem somar o total de juros (借入金利子)."},
        {"custom name of eleven characters", section({{"expenses", {{"custom", 1}, {"custom_name", "Manutenção1"}}}}),
         "Informe o nome do item adicional (até 10 caracteres)."},
        {"custom without a name", section({{"expenses", {{"custom", 1}}}}),
         "Informe o nome do item adicional (até 10 caracteres)."},
        {"a loss on a building used abroad",
         section({{"expenses", {{"repairs", 960001}}}, {"foreign_used_building", true}}),
         "Prejuízo com imóvel usado no exterior (措法41-4-3): restrição específica ainda não implementada."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { rentalIncome2026(c.section); }), c.expected);
    }
    // Ten characters are accepted, counting characters and not bytes: in UTF-8 the ç and ã take
    // two bytes each, which makes this name 12 bytes long.
    EXPECT_EQ(formatRefusal([] { rentalIncome2026(section({{"expenses", {{"custom", 1}, {"custom_name", "Manutençã "}}}})); }),
              "<accepted>");
    // These two end in another exception type, which is checked instead of a message. Unlike null,
    // an empty list is not taken as an absent ledger.
    EXPECT_THROW(rentalIncome2026(section({{"expenses", nullptr}})), FiscalInputException);
    EXPECT_THROW(rentalIncome2026(section({{"ledger_totals", Json::array()}})), FiscalInputException);
    // A whole, non-negative amount can still be too large: 1000000000000000 is refused, with yet
    // another exception type.
    EXPECT_THROW(rentalIncome2026(section({{"expenses", {{"misc", 1000000000000000}}}})), Koa110Exception);
}

} // namespace
} // namespace etax
