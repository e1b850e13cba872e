#include "etax_lab/asset_disposal_2026.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "etax_lab/koa110_adapter.h"
#include "tests/etax_lab/asset_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace {

using core::Json;
using etax::testing::changed;
using etax::testing::refusalOrEmpty;
using etax::testing::without;

TOLVEK_REGISTER_CASE("assessDisposals2026", [](const Json& input) { return etax::assessDisposals2026(input); });
TOLVEK_REGISTER_CASE("aggregateDisposalIncome", [](const Json& input) {
    return etax::aggregateDisposalIncome(input.at("ordinary_income").get<std::int64_t>(),
                                         etax::assessDisposals2026(input.at("disposals")));
});

// A fully documented sale held more than five years: gain 600,000 - 400,000 - 20,000.
const Json saleRow = {
    {"asset_id", "A1"},
    {"confirmed", true},
    {"ordinary_tangible_scope", true},
    {"acquired", "2021-03-15"},
    {"sold", "2026-03-16T00:00:00.000"},
    {"business_percent", 100},
    {"cost", 1000000},
    {"unamortized_basis", 400000},
    {"kind", "sale"},
    {"proceeds", 600000},
    {"expenses_excluded_from_business", true},
    {"proceeds_excluded_from_business", true},
    {"expenses", 20000},
    {"name", "Empilhadeira"},
    {"asset_kind", "機械装置"},
    {"location", "Hamamatsu"},
    {"buyer_name", "Comprador"},
    {"buyer_address", "Shizuoka"},
    {"seller_name", "Vendedor"},
    {"seller_address", "Nagoya"},
    {"contract_date", "2026-03-01"},
    {"transaction_documents_confirmed", true},
    {"receipts", Json::array({{{"id", "r1"}, {"date", "2026-03-16"}, {"amount", 600000}}})},
    {"receivable", 0},
    {"expense_rows",
     Json::array({{{"id", "e1"}, {"kind", "仲介"}, {"payee", "Corretora"}, {"address", "Tokyo"},
                   {"date", "2026-03-10"}, {"amount", 20000}}})}};

// An exchange for an asset worth 500,000 plus 100,000 of cash received.
const Json exchangeRow = changed(saleRow, {{"kind", "exchange"},
                                           {"exchange_values_confirmed", true},
                                           {"special_exchange_relief", false},
                                           {"received_asset_value", 500000},
                                           {"cash_received", 100000},
                                           {"cash_paid", 0},
                                           {"receipts", Json::array({{{"id", "r1"}, {"date", "2026-03-16"},
                                                                      {"amount", 100000}}})}});

const Json withdrawalRow = {{"asset_id", "W1"},     {"confirmed", true},           {"ordinary_tangible_scope", true},
                            {"acquired", "2022-01-10"}, {"sold", "2026-05-01"},     {"business_percent", 100},
                            {"cost", 300000},       {"unamortized_basis", 120000}, {"kind", "withdrawal"},
                            {"proceeds", 0}};

// Basis 400,000 less salvage 100,000 and compensation 50,000: a loss of 250,000.
const Json scrapRow = {{"asset_id", "S1"},         {"confirmed", true},
                       {"ordinary_tangible_scope", true}, {"acquired", "2019-06-01"},
                       {"sold", "2026-08-20"},     {"business_percent", 100},
                       {"cost", 900000},           {"unamortized_basis", 400000},
                       {"kind", "scrap"},          {"loss_documented", true},
                       {"compensation_kind", "property_damage"}, {"salvage", 100000},
                       {"compensation", 50000},    {"loss_recorded_in_ledger", false}};

Json year(const Json& rows, bool reviewed = true) {
    return {{"year", 2026}, {"rows", rows}, {"all_year_reviewed", reviewed}};
}

// A documented sale whose gain is exactly gain, short- or long-term.
Json saleWithGain(const std::string& id, std::int64_t gain, bool longTerm) {
    const std::int64_t proceeds = gain > 0 ? gain : 0;
    const std::int64_t basis = gain > 0 ? 0 : -gain;
    return changed(saleRow, {{"asset_id", id},
                             {"acquired", longTerm ? "2020-01-01" : "2024-01-01"},
                             {"cost", basis},
                             {"unamortized_basis", basis},
                             {"proceeds", proceeds},
                             {"expenses", 0},
                             {"receipts", Json::array()},
                             {"receivable", proceeds},
                             {"receivable_date", "2026-12-31"},
                             {"expense_rows", Json::array()}});
}

std::vector<std::string> texts(const Json& list) {
    return list.get<std::vector<std::string>>();
}

TEST(DisposalDate, AcceptsOnlyMidnightOfARealDay) {
    const std::string form = "Data da alienação inválida.";
    const std::string day = "Data inexistente no calendário.";
    const std::vector<std::pair<Json, std::string>> cases = {
        {"2026-03-01", ""},          {"2026-03-01T00:00:00", ""}, {"2026-03-01T00:00:00.000", ""},
        {"2028-02-29", ""},          {"2026-03-01T12:00:00", form}, {"2026-03-01T00:00:00Z", form},
        {"2026-3-01", form},         {20260301, form},            {nullptr, form},
        {"2026-02-29", day},         {"2026-04-31T00:00:00", day}};
    for (const auto& [value, message] : cases) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(refusalOrEmpty([&] { etax::disposalDate(value); }), message);
    }
    EXPECT_EQ(core::formatDate(etax::disposalDate("2026-03-01T00:00:00.000")), "2026-03-01");
}

TEST(DisposalLongTerm, StrictlyAfterTheFifthAnniversary) {
    struct Case {
        const char* acquired;
        const char* disposed;
        bool longTerm;
    };
    const std::vector<Case> cases = {{"2021-03-15", "2026-03-15", false},
                                     {"2021-03-15", "2026-03-16", true},
                                     {"2020-02-29", "2025-02-28", false},
                                     {"2020-02-29", "2025-03-01", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.acquired) + " " + c.disposed);
        EXPECT_EQ(etax::disposalLongTerm(*core::parseDateOnly(c.acquired), *core::parseDateOnly(c.disposed)),
                  c.longTerm);
    }
}

TEST(BusinessShare, WholeYenOrRefused) {
    EXPECT_EQ(etax::businessShare(1000, 50, "Custo"), 500);
    EXPECT_EQ(etax::businessShare(1001, 100, "Custo"), 1001);
    EXPECT_EQ(etax::businessShare(999999999999999, 100, "Custo"), 999999999999999);
    EXPECT_EQ(etax::businessShare(999999999999900, 37, "Custo"), 369999999999963);
    EXPECT_EQ(refusalOrEmpty([] { etax::businessShare(1001, 50, "Valor profissional"); }),
              "Valor profissional: parcela fracionária exige valor fiscal fundamentado; não arredondar "
              "automaticamente.");
}

TEST(AssessDisposals, DocumentedSaleGivesLongTermGainAndDetail) {
    const Json result = etax::assessDisposals2026(year(Json::array({saleRow})));
    EXPECT_TRUE(result.at("fiscal_complete").get<bool>()) << result.dump();
    const Json& detail = result.at("details").at(0);
    EXPECT_EQ(detail.at("sold"), "2026-03-16");
    EXPECT_EQ(detail.at("classification"), "総合譲渡所得");
    EXPECT_EQ(detail.at("long_term"), true);
    EXPECT_EQ(detail.at("business_basis"), 400000);
    EXPECT_EQ(detail.at("depreciation_equivalent"), 600000);
    EXPECT_EQ(detail.at("gain_before_deductions"), 180000);
    EXPECT_EQ(detail.at("document_issues"), Json::array());
    EXPECT_EQ(detail.at("buyer_name"), "Comprador"); // other keys pass through
    EXPECT_EQ(result.at("long_gain"), 180000);
    EXPECT_EQ(result.at("long_proceeds"), 600000);
    EXPECT_EQ(result.at("long_costs"), 420000);
    EXPECT_EQ(result.at("long_deduction"), 180000);
    EXPECT_EQ(result.at("income_to_aggregate"), 0);
    EXPECT_EQ(result.at("short_gain"), 0);
}

TEST(AssessDisposals, MixedUseCountsTheBusinessShare) {
    Json row = changed(saleRow, {{"business_percent", 50},
                                 {"business_basis_confirmed", true},
                                 {"private_use_exempt", true},
                                 {"business_basis", 200000}});
    const Json result = etax::assessDisposals2026(year(Json::array({row})));
    ASSERT_TRUE(result.at("calculation_complete").get<bool>()) << result.dump();
    const Json& detail = result.at("details").at(0);
    EXPECT_EQ(detail.at("business_cost"), 500000);
    EXPECT_EQ(detail.at("business_basis"), 200000);
    EXPECT_EQ(detail.at("depreciation_equivalent"), 300000);
    EXPECT_EQ(detail.at("business_proceeds"), 300000);
    EXPECT_EQ(detail.at("business_expenses"), 10000);
    EXPECT_EQ(detail.at("gain_before_deductions"), 90000);

    // At 100 per cent the mixed-use keys are not read at all.
    row = changed(saleRow, {{"business_basis", "?"}, {"private_use_exempt", "?"}});
    EXPECT_EQ(etax::assessDisposals2026(year(Json::array({row}))).at("details").at(0).at("business_basis"), 400000);
}

TEST(AssessDisposals, ExchangeWithdrawalAndScrapDetails) {
    const Json exchange = etax::assessDisposals2026(year(Json::array({exchangeRow})));
    ASSERT_TRUE(exchange.at("fiscal_complete").get<bool>()) << exchange.dump();
    EXPECT_EQ(exchange.at("details").at(0).at("replacement_acquisition_value"), 500000);
    EXPECT_EQ(exchange.at("details").at(0).at("exchange_relief_applied"), false);

    const Json withdrawal = etax::assessDisposals2026(year(Json::array({withdrawalRow})));
    ASSERT_TRUE(withdrawal.at("fiscal_complete").get<bool>()) << withdrawal.dump();
    const Json& carried = withdrawal.at("details").at(0);
    EXPECT_EQ(carried.at("classification"), "家事転用");
    EXPECT_EQ(carried.at("basis_carried_to_personal"), 120000);
    EXPECT_EQ(carried.at("deductible_loss"), 0);
    EXPECT_EQ(withdrawal.at("short_proceeds"), 0);

    struct Case {
        const char* name;
        Json row;
        std::int64_t loss, adjustment, excess;
    };
    const std::vector<Case> scraps = {
        {"loss not in the ledger", scrapRow, 250000, 250000, 0},
        {"loss already recorded", changed(scrapRow, {{"loss_recorded_in_ledger", true},
                                                     {"recorded_loss_yen", 250000},
                                                     {"source_entry_id", "lancamento-1"}}),
         250000, 0, 0},
        {"compensation above the basis", changed(scrapRow, {{"salvage", 300000}, {"compensation", 200000}}), 0, 0,
         100000},
        {"business share of salvage", changed(scrapRow, {{"business_percent", 50}, {"business_basis_confirmed", true},
                                                         {"private_use_exempt", true}, {"business_basis", 200000}}),
         125000, 125000, 0},
    };
    for (const Case& c : scraps) {
        SCOPED_TRACE(c.name);
        const Json result = etax::assessDisposals2026(year(Json::array({c.row})));
        ASSERT_TRUE(result.at("fiscal_complete").get<bool>()) << result.dump();
        const Json& detail = result.at("details").at(0);
        EXPECT_EQ(detail.at("classification"), "事業用固定資産除却損");
        EXPECT_EQ(detail.at("deductible_loss"), c.loss);
        EXPECT_EQ(detail.at("business_loss_adjustment"), c.adjustment);
        EXPECT_EQ(detail.at("excess_property_compensation"), c.excess);
        EXPECT_EQ(result.at("scrap_loss_assessed"), c.loss);
        EXPECT_EQ(result.at("scrap_loss_adjustment"), c.adjustment);
    }
}

TEST(AssessDisposals, RowRefusals) {
    using Edit = std::function<void(Json&)>;
    const auto set = [](const char* key, Json value) -> Edit {
        return [key, value](Json& row) { row[key] = value; };
    };
    const auto drop = [](const char* key) -> Edit { return [key](Json& row) { row.erase(key); }; };
    const auto mixed = [](Json& row) {
        row["business_percent"] = 50;
        row["business_basis_confirmed"] = true;
        row["private_use_exempt"] = true;
        row["business_basis"] = 200000;
    };
    const std::string yenSuffix = ": informe ienes inteiros não negativos.";
    const std::string fraction = ": parcela fracionária exige valor fiscal fundamentado; não arredondar automaticamente.";
    const std::string scope = "Confirme o bem depreciável ordinário: sem estoque, imóvel, valores mobiliários, "
                              "dedução imediata ou regime especial.";
    const std::string mixedUse = "Uso misto: confira a base profissional e o enquadramento da parcela particular "
                                 "como bem de uso cotidiano, sem perda pessoal dedutível.";
    const std::string exchangeProof = "Troca exige valores comprovados; nenhum benefício especial será presumido.";
    const std::string exchangeValue = "Valor da troca não confere: bem recebido + torna recebida − torna paga.";
    const std::string scrapProof = "Confirme a baixa e a indenização por dano ao bem; seguro de renda/estoque não "
                                   "integra este cálculo.";
    const std::string ledger = "Perda já registrada deve conferir com uma operação única do livro.";
    struct Case {
        const char* name;
        const Json& base;
        Edit edit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty asset id", saleRow, set("asset_id", ""), "Bem ausente ou duplicado."},
        {"numeric asset id", saleRow, set("asset_id", 7), "Bem ausente ou duplicado."},
        {"unconfirmed", saleRow, drop("confirmed"), scope},
        {"outside the ordinary scope", saleRow, set("ordinary_tangible_scope", "true"), scope},
        {"acquired with a time", saleRow, set("acquired", "2021-03-15T09:00:00"), "Data da alienação inválida."},
        {"sold on a missing day", saleRow, set("sold", "2026-02-30"), "Data inexistente no calendário."},
        {"sold on the acquisition day", saleRow, set("acquired", "2026-03-16"), ""},
        {"sold in 2025", saleRow, set("sold", "2025-12-31"), "Datas da alienação fora do exercício ou invertidas."},
        {"sold before acquired", saleRow, set("acquired", "2026-04-01"),
         "Datas da alienação fora do exercício ou invertidas."},
        {"percent zero", saleRow, set("business_percent", 0), "Percentual profissional desconhecido."},
        {"percent as real", saleRow, set("business_percent", 100.0), "Percentual profissional desconhecido."},
        {"cost as text", saleRow, set("cost", "1000000"), "Custo de aquisição" + yenSuffix},
        {"negative basis", saleRow, set("unamortized_basis", -1), "Base não amortizada" + yenSuffix},
        {"basis above cost", saleRow, set("unamortized_basis", 1000001), "Base não amortizada superior ao custo."},
        {"fractional business cost", saleRow,
         [&](Json& row) { mixed(row); row["cost"] = 1001; row["unamortized_basis"] = 500; },
         "Custo profissional" + fraction},
        {"mixed use unconfirmed", saleRow, [&](Json& row) { mixed(row); row["private_use_exempt"] = false; }, mixedUse},
        {"mixed use without business basis", saleRow, [&](Json& row) { mixed(row); row.erase("business_basis"); },
         "Base fiscal profissional" + yenSuffix},
        {"business basis above business cost", saleRow, [&](Json& row) { mixed(row); row["business_basis"] = 500001; },
         "Base profissional superior ao custo profissional."},
        {"unknown kind", saleRow, set("kind", "donation"), "Selecione venda, troca, retirada ou baixa."},
        {"withdrawal with a payment", withdrawalRow, set("proceeds", 1), "Retirada para uso pessoal não pode ocultar contraprestação."},
        {"withdrawal without proceeds", withdrawalRow, drop("proceeds"), "Valor recebido" + yenSuffix},
        {"sale without proceeds", saleRow, drop("proceeds"), "Valor da alienação" + yenSuffix},
        {"exchange unconfirmed", exchangeRow, set("exchange_values_confirmed", false), exchangeProof},
        {"exchange relief absent", exchangeRow, drop("special_exchange_relief"), exchangeProof},
        {"exchange relief claimed", exchangeRow, set("special_exchange_relief", true), exchangeProof},
        {"received value as real", exchangeRow, set("received_asset_value", 500000.0),
         "Valor de mercado do bem recebido" + yenSuffix},
        {"cash received missing", exchangeRow, drop("cash_received"), "Torna recebida" + yenSuffix},
        {"cash paid null", exchangeRow, set("cash_paid", nullptr), "Torna paga" + yenSuffix},
        {"cash both ways", exchangeRow, [](Json& row) { row["cash_paid"] = 1; row["received_asset_value"] = 500001; },
         exchangeValue},
        {"exchange values off", exchangeRow, set("received_asset_value", 400000), exchangeValue},
        {"proceeds among revenues", saleRow, set("proceeds_excluded_from_business", false),
         "Concilie a alienação fora das receitas e despesas operacionais para não duplicar valores."},
        {"fractional business proceeds", saleRow, [&](Json& row) { mixed(row); row["proceeds"] = 600001; },
         "Valor profissional da alienação" + fraction},
        {"expenses missing", saleRow, drop("expenses"), "Despesas diretas da alienação" + yenSuffix},
        {"fractional business expenses", saleRow, [&](Json& row) { mixed(row); row["expenses"] = 20001; },
         "Despesas profissionais" + fraction},
        {"contract date malformed", saleRow, set("contract_date", "01/03/2026"), "Data da alienação inválida."},
        {"receipt without id", saleRow, set("receipts", Json::array({{{"date", "2026-03-16"}, {"amount", 600000}}})),
         "Recebimento duplicado ou sem identificador."},
        {"receipt not a map", saleRow, set("receipts", Json::array({600000})),
         "Recebimento duplicado ou sem identificador."},
        {"receipt repeated", saleRow,
         set("receipts", Json::array({{{"id", "r"}, {"date", "2026-03-16"}, {"amount", 300000}},
                                      {{"id", "r"}, {"date", "2026-03-16"}, {"amount", 300000}}})),
         "Recebimento duplicado ou sem identificador."},
        {"receipt date", saleRow, set("receipts", Json::array({{{"id", "r"}, {"date", "16/03/2026"}, {"amount", 1}}})),
         "Data da alienação inválida."},
        {"receipt amount negative", saleRow,
         set("receipts", Json::array({{{"id", "r"}, {"date", "2026-03-16"}, {"amount", -5}}})),
         "Recebimento" + yenSuffix},
        {"negative receivable", saleRow, set("receivable", -1), "Saldo a receber" + yenSuffix},
        {"receipts short of the price", saleRow, set("receivable", 1),
         "Recebimentos e saldo a receber não conferem com a alienação."},
        {"exchange receipts against the price", exchangeRow,
         set("receipts", Json::array({{{"id", "r1"}, {"date", "2026-03-16"}, {"amount", 600000}}})),
         "Recebimentos e saldo a receber não conferem com a alienação."},
        {"receivable date invalid", saleRow,
         [](Json& row) { row["receipts"] = Json::array(); row["receivable"] = 600000; row["receivable_date"] = "2027"; },
         "Data da alienação inválida."},
        {"voucher repeated", saleRow,
         [](Json& row) { row["expense_rows"].push_back(row["expense_rows"][0]); row["expenses"] = 40000; },
         "Despesa de alienação duplicada."},
        {"voucher without payee", saleRow, [](Json& row) { row["expense_rows"][0]["payee"] = " "; },
         "Complete o comprovante da despesa de alienação."},
        {"voucher date", saleRow, [](Json& row) { row["expense_rows"][0].erase("date"); }, "Data da alienação inválida."},
        {"voucher amount as real", saleRow, [](Json& row) { row["expense_rows"][0]["amount"] = 20000.0; },
         "Despesa da alienação" + yenSuffix},
        {"fractional voucher share", saleRow,
         [&](Json& row) {
             mixed(row);
             row["expense_rows"][0]["amount"] = 19999;
             row["expense_rows"].push_back({{"id", "e2"}, {"kind", "k"}, {"payee", "p"}, {"address", "a"},
                                            {"date", "2026-03-10"}, {"amount", 1}});
         },
         "Comprovante da despesa" + fraction},
        {"vouchers off the expenses", saleRow, set("expenses", 20002),
         "Despesas diretas não conferem com os comprovantes."},
        {"scrap undocumented", scrapRow, set("loss_documented", false), scrapProof},
        {"scrap of income insurance", scrapRow, set("compensation_kind", "income"), scrapProof},
        {"salvage missing", scrapRow, drop("salvage"), "Valor recuperável" + yenSuffix},
        {"fractional salvage share", scrapRow, [&](Json& row) { mixed(row); row["salvage"] = 1001; },
         "Recuperação" + fraction},
        {"compensation as text", scrapRow, set("compensation", "50000"), "Indenização" + yenSuffix},
        {"ledger answer missing", scrapRow, drop("loss_recorded_in_ledger"),
         "Confirme se a perda da baixa já está incluída nas despesas do livro."},
        {"recorded loss differs", scrapRow,
         [](Json& row) { row["loss_recorded_in_ledger"] = true; row["recorded_loss_yen"] = 250001;
                         row["source_entry_id"] = "e"; },
         ledger},
        {"recorded loss without entry", scrapRow,
         [](Json& row) { row["loss_recorded_in_ledger"] = true; row["recorded_loss_yen"] = 250000; },
         ledger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json row = c.base;
        c.edit(row);
        const Json result = etax::assessDisposals2026(year(Json::array({row})));
        const std::string id = row.at("asset_id").is_string() ? row.at("asset_id").get<std::string>()
                                                              : row.at("asset_id").dump();
        if (c.message.empty()) {
            EXPECT_TRUE(result.at("fiscal_complete").get<bool>()) << result.dump();
            continue;
        }
        EXPECT_EQ(texts(result.at("issues")), std::vector<std::string>{id + ": " + c.message});
        EXPECT_FALSE(result.at("calculation_complete").get<bool>());
        EXPECT_FALSE(result.at("fiscal_complete").get<bool>());
        EXPECT_TRUE(result.at("income_to_aggregate").is_null());
    }
}

TEST(AssessDisposals, IssuesNameTheRowAndAnAssessmentGoesOn) {
    const Json refusedLater = changed(saleRow, {{"business_percent", 101}});
    const Json result = etax::assessDisposals2026(
        year(Json::array({"not a row", without(saleRow, {"asset_id"}), refusedLater, saleRow, withdrawalRow}), false));
    EXPECT_EQ(texts(result.at("issues")),
              (std::vector<std::string>{"Bem: Ficha de alienação inválida.", "Bem: Bem ausente ou duplicado.",
                                        "A1: Percentual profissional desconhecido.", "A1: Bem ausente ou duplicado.",
                                        "Confira todas as alienações do ano antes da dedução anual única."}));
    ASSERT_EQ(result.at("details").size(), 1u);
    EXPECT_EQ(result.at("details").at(0).at("asset_id"), "W1");
}

// Each issue of the assessment travels with its code, the text unchanged:
// a refused row, the year not reviewed, a sale's missing item, no year at all.
TEST(AssessDisposals, EachIssueComesWithTheCodeOfItsCause) {
    const Json refused = changed(saleRow, {{"business_percent", 101}});
    const Json undocumented = changed(without(saleRow, {"receipts", "receivable"}), {{"asset_id", "A2"}});
    std::vector<etax::EngineIssue> coded;
    const Json result = etax::assessDisposals2026(year(Json::array({refused, undocumented}), false), &coded);
    struct Expected {
        etax::IssueCode code;
        std::string message;
        Json args;
    };
    const std::vector<Expected> expected = {
        {etax::IssueCode::disposalRow, "A1: Percentual profissional desconhecido.", {{"asset_id", "A1"}}},
        {etax::IssueCode::disposalYearReview, "Confira todas as alienações do ano antes da dedução anual única.",
         Json::object()},
        {etax::IssueCode::disposalDocument, "A2: receipts", {{"asset_id", "A2"}, {"field", "receipts"}}},
        {etax::IssueCode::disposalDocument, "A2: receivable", {{"asset_id", "A2"}, {"field", "receivable"}}},
    };
    ASSERT_EQ(coded.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].message);
        EXPECT_EQ(etax::issueCodeName(coded[i].code), etax::issueCodeName(expected[i].code));
        EXPECT_EQ(coded[i].message, expected[i].message);
        EXPECT_EQ(coded[i].args, expected[i].args);
    }
    EXPECT_EQ(texts(result.at("issues")), (std::vector<std::string>{expected[0].message, expected[1].message}));
    EXPECT_EQ(texts(result.at("document_issues")), (std::vector<std::string>{expected[2].message, expected[3].message}));

    coded.clear();
    etax::assessDisposals2026(Json{{"year", 2025}, {"rows", Json::array()}}, &coded);
    ASSERT_EQ(coded.size(), 1u);
    EXPECT_EQ(etax::issueCodeName(coded[0].code), "disposal_year_absent");
    EXPECT_EQ(coded[0].message, "Informe as alienações do exercício 2026.");
}

TEST(AssessDisposals, FiguresCountedBeforeALaterRefusalOfTheSameRow) {
    const Json unmatched = changed(saleRow, {{"receivable", 5}});
    const Json firstScrap = changed(scrapRow, {{"loss_recorded_in_ledger", true},
                                               {"recorded_loss_yen", 250000},
                                               {"source_entry_id", "lancamento-1"}});
    const Json secondScrap = changed(firstScrap, {{"asset_id", "S2"}});
    const Json result = etax::assessDisposals2026(year(Json::array({unmatched, firstScrap, secondScrap})));
    EXPECT_EQ(texts(result.at("issues")),
              (std::vector<std::string>{"A1: Recebimentos e saldo a receber não conferem com a alienação.",
                                        "S2: Perda já registrada deve conferir com uma operação única do livro."}));
    EXPECT_EQ(result.at("details").size(), 3u); // refused rows keep their partial detail
    EXPECT_EQ(result.at("long_gain"), 180000);
    EXPECT_EQ(result.at("scrap_loss_assessed"), 500000);
    EXPECT_EQ(result.at("scrap_loss_adjustment"), 0);
}

TEST(AssessDisposals, MissingDocumentsAreListedNotRefused) {
    const Json row = changed(without(saleRow, {"receipts", "receivable"}),
                             {{"name", " \u3000"}, {"seller_address", 5}, {"contract_date", nullptr},
                              {"transaction_documents_confirmed", "yes"}, {"expense_rows", "nota"}});
    Json credit = changed(saleRow, {{"asset_id", "A2"}, {"receipts", Json::array()}, {"receivable", 600000}});
    const Json result = etax::assessDisposals2026(year(Json::array({row, credit})));
    EXPECT_TRUE(result.at("calculation_complete").get<bool>()) << result.dump();
    EXPECT_FALSE(result.at("documents_complete").get<bool>());
    EXPECT_FALSE(result.at("fiscal_complete").get<bool>());
    EXPECT_EQ(texts(result.at("details").at(0).at("document_issues")),
              (std::vector<std::string>{"name", "seller_address", "contract_date", "transaction_documents_confirmed",
                                        "receipts", "receivable", "expense_rows"}));
    EXPECT_EQ(texts(result.at("document_issues")),
              (std::vector<std::string>{"A1: name", "A1: seller_address", "A1: contract_date",
                                        "A1: transaction_documents_confirmed", "A1: receipts", "A1: receivable",
                                        "A1: expense_rows", "A2: receivable_date"}));
    credit["receivable_date"] = "2026-12-31";
    EXPECT_TRUE(etax::assessDisposals2026(year(Json::array({credit}))).at("fiscal_complete").get<bool>());
}

TEST(AssessDisposals, TermsOffsetAndSpecialDeduction) {
    struct Case {
        std::int64_t shortGain, longGain;
        std::int64_t shortNet, longNet, shortDeduction, longDeduction, shortIncome, longIncome, aggregate;
    };
    const std::vector<Case> cases = {
        {-300000, 1000000, 0, 700000, 0, 500000, 0, 200000, 100000},
        {200000, 900000, 200000, 900000, 200000, 300000, 0, 600000, 300000},
        {100000, -400000, 0, -300000, 0, 0, 0, -300000, -300000},
        {800000, -100000, 700000, 0, 500000, 0, 200000, 0, 200000},
        {0, 500001, 0, 500001, 0, 500000, 0, 1, 0},
        {0, 500003, 0, 500003, 0, 500000, 0, 3, 1},
        {-50000, -70000, -50000, -70000, 0, 0, -50000, -70000, -120000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shortGain) + " / " + std::to_string(c.longGain));
        const Json result = etax::assessDisposals2026(
            year(Json::array({saleWithGain("S", c.shortGain, false), saleWithGain("L", c.longGain, true)})));
        ASSERT_TRUE(result.at("fiscal_complete").get<bool>()) << result.dump();
        EXPECT_EQ(result.at("short_gain"), c.shortGain);
        EXPECT_EQ(result.at("long_gain"), c.longGain);
        EXPECT_EQ(result.at("short_net"), c.shortNet);
        EXPECT_EQ(result.at("long_net"), c.longNet);
        EXPECT_EQ(result.at("short_deduction"), c.shortDeduction);
        EXPECT_EQ(result.at("long_deduction"), c.longDeduction);
        EXPECT_EQ(result.at("short_income"), c.shortIncome);
        EXPECT_EQ(result.at("long_income"), c.longIncome);
        EXPECT_EQ(result.at("income_to_aggregate"), c.aggregate);
    }
}

TEST(AssessDisposals, EmptyYearAndUnusableInput) {
    const Json empty = etax::assessDisposals2026(year(Json::array(), false));
    EXPECT_TRUE(empty.at("fiscal_complete").get<bool>());
    EXPECT_EQ(empty.at("issues"), Json::array());
    EXPECT_EQ(empty.at("income_to_aggregate"), 0);
    EXPECT_EQ(empty.at("scrap_loss_adjustment"), 0);

    const std::string unusable =
        R"({"calculation_complete":false,"documents_complete":false,"fiscal_complete":false,)"
        R"("issues":["Informe as alienações do exercício 2026."],"document_issues":[],"details":[],)"
        R"("export_ready":false})";
    for (const Json& input : {Json{{"year", 2025}, {"rows", Json::array()}}, Json{{"year", "2026"}, {"rows", Json::array()}},
                              Json{{"year", 2026}, {"rows", Json::object()}}, Json{{"year", 2026}}, Json::array()}) {
        SCOPED_TRACE(input.dump());
        EXPECT_EQ(core::compactJson(etax::assessDisposals2026(input)), unusable);
    }
}

TEST(AssessDisposals, AmountsBeyondFifteenDigitsEndTheAssessment) {
    const Json huge = changed(saleRow, {{"cost", 1000000000000000}});
    const Json twoBig = Json::array({saleWithGain("X", 999999999999999, true), saleWithGain("Y", 1, true)});
    const Json bigReceipt = changed(saleRow, {{"receipts", Json::array({{{"id", "r"}, {"date", "2026-03-16"},
                                                                         {"amount", 1000000000000000}}})}});
    for (const Json& rows : {Json::array({huge}), twoBig, Json::array({bigReceipt})}) {
        SCOPED_TRACE(rows.dump());
        try {
            etax::assessDisposals2026(year(rows));
            ADD_FAILURE() << "no amount error";
        } catch (const etax::MoneyLimitExceeded& error) {
            EXPECT_EQ(error.code(), "xml_money_limit");
            EXPECT_EQ(etax::issueCodeName(etax::issueOf(error, etax::IssueCode::disposals).code), "money_limit");
        }
    }
}

TEST(AggregateDisposalIncome, OffsetsAgainstOrdinaryIncome) {
    struct Case {
        std::int64_t ordinary, shortIncome, longIncome;
        std::int64_t ordinaryAfter, shortAfter, longAfter, beforeOffset, total;
    };
    const std::vector<Case> cases = {
        {-1000000, 300000, 400000, -300000, 0, 0, 500000, -300000},
        {500000, -200000, 0, 300000, 0, 0, -200000, 300000},
        {-100000, 0, 300000, 0, 0, 200000, 150000, 100000},
        {100000, -50000, -200000, 0, 0, -150000, -250000, -150000},
        {100000, -50000, 300000, 100000, -50000, 300000, 100000, 200000},
        {-100000, -50000, 0, -100000, -50000, 0, -50000, -150000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ordinary) + " " + std::to_string(c.shortIncome) + " " +
                     std::to_string(c.longIncome));
        const Json assessment = {{"calculation_complete", true},
                                 {"short_income", c.shortIncome},
                                 {"long_income", c.longIncome}};
        const Json result = etax::aggregateDisposalIncome(c.ordinary, assessment);
        EXPECT_EQ(core::compactJson(result),
                  core::compactJson(Json{{"ordinary_after_offset", c.ordinaryAfter},
                                         {"short_after_offset", c.shortAfter},
                                         {"long_after_offset", c.longAfter},
                                         {"capital_income_before_ordinary_offset", c.beforeOffset},
                                         {"total_income", c.total}}));
    }
    const Json refused = etax::assessDisposals2026(year(Json::array({"x"})));
    EXPECT_EQ(refusalOrEmpty([&] { etax::aggregateDisposalIncome(0, refused); }), "Alienações incompletas.");
    EXPECT_EQ(refusalOrEmpty([] { etax::aggregateDisposalIncome(0, Json::object()); }), "Alienações incompletas.");
}

} // namespace
