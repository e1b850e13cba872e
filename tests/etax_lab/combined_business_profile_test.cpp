/*
 * Checks which tax returns validateCompleteProfile accepts as complete and which message it gives
 * for the rest. complete() builds a business return that passes, a case's change damages or
 * extends it, and validate() hands the whole set of inputs to the validator and yields the outcome
 * as text. Many facts are stated in several inputs, such as the filing date, the rent and the
 * amount of a document, so a change often has to touch more than one of them to reach the check it
 * is meant for. The later tests switch on rules18845, under which more kinds of income and
 * deductions are admitted and need a document decision.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/combined_business.h"
#include "tests/etax_lab/case_registry.h"
#include "tests/etax_lab/engine_refusal.h"

namespace etax {
namespace {

using core::Json;
using testing::accepted;
using testing::refusalOf;

const std::string contract = "Contrato de completude ausente ou com campos desconhecidos.";
const std::string scope = "Somente perfil regular/residente 2026, apresentado em 2027, com condições explícitas.";
const std::string adult = "Nascimento/apresentação fora do perfil adulto implementado.";
const std::string identification = "Identificação deve permanecer completa e com formato válido.";
const std::string phone = "Telefone deve ter três partes explicitamente informadas.";
const std::string period = "Período empresarial inválido ou fora do exercício.";
const std::string returnScope =
    "Completude demonstrada somente no perfil serviço/salário, sem estoque/bens/deduções especiais; demais "
    "modalidades parciais preservadas.";
const std::string rentRow = "Ficha de aluguel incompleta, duplicada ou fora do perfil.";
const std::string rightsRefused = "Direitos/renovação de aluguel fora deste recorte, não deduzidos por inferência.";
const std::string paymentRefused = "Pagamento de aluguel duplicado, não pago ou fora do ano.";
const std::string rentUnreconciled = "Aluguel/pagamentos/parcela profissional não conciliam.";
const std::string rentTotal = "AIN não confere com a rubrica AIG00190.";
const std::string otherDocuments =
    "Documento adicional necessário fora do perfil completo; não será dispensado automaticamente.";
const std::string duplicateSource = "Identificador documental duplicado.";
const std::string unmatchedDocument = "Documento sem fonte, duplicado ou não conciliado.";
const std::string foreignPresentation =
    "Confirme a apresentação separada dos documentos do familiar no exterior; não há dispensa automática.";
const std::string modeRefused = "Dispensa documental não comprovada: pensão exige dados substitutivos e conservação.";
const std::string undecided = "Decisão documental ausente para fonte de renda/contribuição.";
const std::string xmlCharacter = "invalid_xml_character: Caractere proibido pelo XML 1.0.";

// One field per argument of validateCompleteProfile, in its order. business stays an empty object
// in these tests. rules18845 and salaryReturn are off by default, so a case opts in to the wider
// rules or to the salary form.
struct Inputs {
    Json business = Json::object();
    Json base;
    Json details;
    Json extra;
    Json profile;
    Json identity;
    bool rules18845 = false;
    bool salaryReturn = false;
    SalaryAdjustmentPersons adjustmentPersons;
};

// The row that says how the proof for one source is handled. It is matched to its source by
// source_id and must repeat that source's amount, and the taxpayer must equal the name in the
// identity set by complete(). Mode electronic_details brings two further fields, without which a
// pension contribution is refused.
Json decision(const std::string& source, const Json& amount, const std::string& mode) {
    Json row{{"source_id", source}, {"year", 2026},          {"amount", amount},
             {"taxpayer", "山田 太郎"}, {"reviewed", true}, {"retained_five_years", true},
             {"mode", mode}};
    if (mode == "electronic_details") {
        row["certificate_details_complete"] = true;
        row["issuer"] = "日本年金機構";
    }
    return row;
}

// Tax and social insurance are derived from the gross so that slips of different size stay
// plausible: 3,000,000 gives 60,000 and 375,000.
Json slip(const std::string& id, std::int64_t gross) {
    return Json{{"id", id},       {"year", 2026},      {"payer", "Empresa " + id}, {"address", "Tóquio"},
                {"gross", gross}, {"tax", gross / 50}, {"social", gross / 8},      {"includes_previous_employer", false}};
}

// A business return of 2026 with one rented office (33 % business), one
// pension contribution paid separately and one salary slip, every source
// with its decision.
Inputs complete() {
    Inputs in;
    // The filing date appears here, in base and in profile, and the three must be equal. A case
    // that moves it has to set them together or it stops at the scope check.
    in.identity = {{"creation_date", "2027-02-16"}, {"name", "山田 太郎"}};
    in.base = {{"filing_date", "2027-02-16"}};
    in.details = {{"workers", Json::array()},
                  {"withholding", Json::array()},
                  {"dependents", Json::array()},
                  {"social", {{{"id", "soc-1"}, {"kind", "国民年金"}, {"paid", 200000}}}},
                  {"prepayments", 0},
                  {"expenses", {{"rent", 396000}, {"misc", 0}}}};
    // The three row lists are empty, not null. validateBusinessDetail tolerates a null asset_rows,
    // but a complete profile refuses it.
    in.extra = {{"business_details", {{"revenue_rows", Json::array()}, {"purchase_rows", Json::array()},
                                      {"asset_rows", Json::array()}}},
                {"life", Json::array()},
                {"earthquake", Json::array()},
                {"special_relatives", Json::array()},
                {"under16", Json::array()},
                {"salaries", {slip("slip-1", 3000000)}}};
    Json payments = Json::array();
    for (int month = 1; month <= 12; ++month) {
        // The month is padded to two digits because a date such as 2026-1-25 is refused as
        // malformed. The ids run from pay-1 to pay-12 and must also differ from the id of the rent
        // row.
        payments.push_back({{"id", "pay-" + std::to_string(month)},
                            {"date", "2026-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-25"},
                            {"actually_paid", true},
                            {"amount", 100000}});
    }
    // Twelve payments of 100,000 make the rent of 1,200,000, and 33 % of it is the deductible
    // 396,000, the same figure as the rent among the expenses. Rights and renewal have to be 0.
    const Json rent = {{"id", "rent-1"},   {"year", 2026},         {"payee", "大家 花子"},
                       {"address", "東京都港区1-2"}, {"property", "事務所"}, {"business_percent", 33},
                       {"included_in_expenses", true}, {"rights", 0}, {"renewal", 0},
                       {"payments", payments}, {"rent", 1200000}, {"deductible", 396000}};
    // Each source in details and extra has one entry in documents: the contribution soc-1 with its
    // paid amount and slip-1 with its gross. The cases rely on that order when they use index 0
    // for the pension and 1 for the slip.
    in.profile = {{"synthetic", true},
                  {"year", 2026},
                  {"return_kind", "regular"},
                  {"filing_date", "2027-02-16"},
                  {"birth", "1980-05-05"},
                  {"occupation", "デザイナー"},
                  {"phone", {{"tel1", "03"}, {"tel2", "1234"}, {"tel3", "5678"}}},
                  {"name_kana", "ヤマダ タロウ"},
                  {"postal_code", "123-4567"},
                  {"trade_name", "山田デザイン"},
                  {"tax_address_kind", "residence"},
                  {"current_address_confirmed", true},
                  {"jan1_year", 2027},
                  {"jan1_address", "東京都千代田区1-1"},
                  {"business_address", "東京都港区1-2"},
                  {"activity_from", "2026-01-01"},
                  {"activity_to", "2026-12-31"},
                  {"rents", {rent}},
                  {"documents", {decision("soc-1", 200000, "electronic_details"),
                                 decision("slip-1", 3000000, "not_required")}},
                  {"other_documents_required", Json::array()},
                  {"all_conditions_confirmed", true},
                  {"identity_scope", "synthetic_no_government_identity"}};
    return in;
}

std::string validate(const Inputs& in) {
    return refusalOf([&] {
        validateCompleteProfile(in.business, in.base, in.details, in.extra, in.profile, in.identity, in.rules18845,
                                in.salaryReturn, in.adjustmentPersons);
    });
}

// Turns the profile into a salary return, which may lack these five keys although a business
// return may not. The rent expense goes to 0 with them, since no rent row is left to support it.
void salaryReturn(Inputs& in) {
    in.salaryReturn = true;
    for (const char* key : {"trade_name", "business_address", "activity_from", "activity_to", "rents"}) {
        in.profile.erase(key);
    }
    in.details["expenses"]["rent"] = 0;
}

// Both accessors return references into in.profile, so a case edits the inputs in place. rent()
// needs a first rent row and is of no use after salaryReturn(), which erases the list.
Json& rent(Inputs& in) { return in.profile["rents"][0]; }
Json& documents(Inputs& in) { return in.profile["documents"]; }

struct CombinedBusinessProfileCase {
    std::string name;
    std::function<void(Inputs&)> change;
    std::string refusal;
};

// complete() is rebuilt for each case, so the order of a table does not matter.
void runCasesCombinedBusinessProfile(const std::vector<CombinedBusinessProfileCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Inputs in = complete();
        c.change(in);
        EXPECT_EQ(validate(in), c.refusal);
    }
}

TEST(CompleteProfileTest, ContractScopeAndDates) {
    // The birth range includes both ends: 1926-12-25 and 2008-01-01 pass, and one day further out
    // on either side fails. "filed in 2026" sets the three filing dates at once, otherwise the
    // scope message would come before the one about the dates. A business key left on a salary
    // return is tolerated even when null, while an unknown key breaks the contract.
    runCasesCombinedBusinessProfile({
        {"complete business return", [](Inputs&) {}, accepted},
        {"salary return without the business keys", salaryReturn, accepted},
        {"salary return keeping a business key", [](Inputs& in) { salaryReturn(in); in.profile["trade_name"] = nullptr; },
         accepted},
        {"business return without trade name", [](Inputs& in) { in.profile.erase("trade_name"); }, contract},
        {"business return without rents", [](Inputs& in) { in.profile.erase("rents"); }, contract},
        {"unknown key", [](Inputs& in) { in.profile["nickname"] = "Taro"; }, contract},
        {"not a map", [](Inputs& in) { in.profile = Json::array(); }, contract},
        {"year as text", [](Inputs& in) { in.profile["year"] = "2026"; }, scope},
        {"not synthetic", [](Inputs& in) { in.profile["synthetic"] = false; }, scope},
        {"amended return", [](Inputs& in) { in.profile["return_kind"] = "amended"; }, scope},
        {"filing date differs from the base", [](Inputs& in) { in.base["filing_date"] = "2027-02-17"; }, scope},
        {"filing date differs from the identity", [](Inputs& in) { in.identity["creation_date"] = "2027-03-01"; }, scope},
        {"January address of another year", [](Inputs& in) { in.profile["jan1_year"] = 2026; }, scope},
        {"conditions not confirmed", [](Inputs& in) { in.profile["all_conditions_confirmed"] = nullptr; }, scope},
        {"government identity", [](Inputs& in) { in.profile["identity_scope"] = "my_number"; }, scope},
        {"oldest birth admitted", [](Inputs& in) { in.profile["birth"] = "1926-12-25"; }, accepted},
        {"youngest birth admitted", [](Inputs& in) { in.profile["birth"] = "2008-01-01"; }, accepted},
        {"born too early", [](Inputs& in) { in.profile["birth"] = "1926-12-24"; }, adult},
        {"born too late", [](Inputs& in) { in.profile["birth"] = "2008-01-02"; }, adult},
        {"filed in 2026",
         [](Inputs& in) { in.profile["filing_date"] = in.base["filing_date"] = in.identity["creation_date"] = "2026-12-28"; },
         adult},
        {"birth on a missing day", [](Inputs& in) { in.profile["birth"] = "1980-02-30"; },
         "invalid_date (birth): Data civil inexistente."},
    });
}

TEST(CompleteProfileTest, HeaderIdentificationPhoneAndPeriod) {
    // The first case damages two fields and expects the occupation to be named, which fixes the
    // order of the checks. U+FF94 in the expected message is the first letter of the half-width
    // reading. A postal code must be plain digits in the form 123-4567, with no trimming of spaces
    // and no full-width digits. The phone needs exactly its three keys, as text of limited length.
    runCasesCombinedBusinessProfile({
        {"blank occupation named first",
         [](Inputs& in) { in.profile["occupation"] = " "; in.profile["name_kana"] = "ﾔﾏﾀﾞ"; },
         "Campo de cabeçalho desconhecido: occupation."},
        {"trade name missing", [](Inputs& in) { in.profile["trade_name"] = nullptr; },
         "Campo de cabeçalho desconhecido: trade_name."},
        {"salary return ignores a blank trade name", [](Inputs& in) { salaryReturn(in); in.profile["trade_name"] = ""; },
         accepted},
        {"reading in half-width katakana", [](Inputs& in) { in.profile["name_kana"] = "ﾔﾏﾀﾞ"; },
         "フリガナ contém caractere não admitido pelo esquema fiscal (U+FF94). O nome original será preservado; "
         "confira a forma fiscal sem abreviação automática."},
        {"control character in the address", [](Inputs& in) { in.profile["jan1_address"] = "Rua\x01"; }, xmlCharacter},
        {"postal code without hyphen", [](Inputs& in) { in.profile["postal_code"] = "1234567"; }, identification},
        {"postal code in full-width digits", [](Inputs& in) { in.profile["postal_code"] = "１２３-４５６７"; },
         identification},
        {"postal code with spaces", [](Inputs& in) { in.profile["postal_code"] = " 123-4567"; }, identification},
        {"phone part of five digits", [](Inputs& in) { in.profile["phone"]["tel2"] = "12345"; }, phone},
        {"phone part as a number", [](Inputs& in) { in.profile["phone"]["tel1"] = 3; }, phone},
        {"phone part missing", [](Inputs& in) { in.profile["phone"].erase("tel3"); }, phone},
        {"fourth phone key", [](Inputs& in) { in.profile["phone"]["tel4"] = "1"; }, phone},
        {"phone as text", [](Inputs& in) { in.profile["phone"] = "03-1234-5678"; }, testing::objectRefused},
        {"period reversed",
         [](Inputs& in) { in.profile["activity_from"] = "2026-12-31"; in.profile["activity_to"] = "2026-01-01"; }, period},
        {"period from the year before", [](Inputs& in) { in.profile["activity_from"] = "2025-12-31"; }, period},
        {"one-day period", [](Inputs& in) { in.profile["activity_from"] = in.profile["activity_to"] = "2026-06-01"; },
         accepted},
    });
}

TEST(CompleteProfileTest, ScopeOfTheReturn) {
    const Json lifeRow = {{"id", "life-1"}, {"paid", 80000}};
    // The prepayments have to be present and 0; leaving the key out is refused just like a paid
    // amount. Life insurance is refused until rules18845 is set. Disability needs both that flag
    // and a confirmed certificate, so the case with certificate_confirmed false keeps its refusal
    // under the flag.
    runCasesCombinedBusinessProfile({
        {"family workers", [](Inputs& in) { in.details["workers"] = {{{"id", "w"}}}; }, returnScope},
        {"prepayments missing", [](Inputs& in) { in.details.erase("prepayments"); }, returnScope},
        {"prepayments paid", [](Inputs& in) { in.details["prepayments"] = 1000; }, returnScope},
        {"spouse given", [](Inputs& in) { in.details["spouse"] = {{"id", "sp"}}; }, returnScope},
        {"life insurance without the revision", [lifeRow](Inputs& in) { in.extra["life"] = {lifeRow}; }, returnScope},
        {"medical expenses without the revision", [](Inputs& in) { in.extra["medical"] = Json::object(); }, returnScope},
        {"sheets not given", [](Inputs& in) { in.extra["business_details"]["asset_rows"] = nullptr; }, returnScope},
        {"disability without the revision", [](Inputs& in) { in.extra["disability"] = {{"certificate_confirmed", true}}; },
         returnScope},
        {"disability with the revision",
         [](Inputs& in) { in.rules18845 = true; in.extra["disability"] = {{"certificate_confirmed", true}}; }, accepted},
        {"disability unconfirmed",
         [](Inputs& in) { in.rules18845 = true; in.extra["disability"] = {{"certificate_confirmed", false}}; }, returnScope},
        {"life insurance with the revision",
         [lifeRow](Inputs& in) {
             in.rules18845 = true;
             in.extra["life"] = {lifeRow};
             // Once admitted, the policy is a source of its own, so it needs a decision that
             // repeats its paid amount of 80,000.
             documents(in).push_back(decision("life-1", 80000, "electronic_details"));
         },
         accepted},
        {"withholding list missing", [](Inputs& in) { in.details.erase("withholding"); }, testing::listRefused},
    });
}

TEST(CompleteProfileTest, RentedPremises) {
    // The rent is checked from the payment up to the expense: paid within 2026 and under an unused
    // id, adding up to the rent, giving the deductible by the business percentage, and matching
    // the rent expense. A null rents list is accepted if that expense is 0. Rights of 0.0 are
    // refused because money must be a whole number by type, not just by value, and an ideographic
    // space counts as a blank payee.
    runCasesCombinedBusinessProfile({
        {"33 % of the rent is not a whole yen",
         [](Inputs& in) {
             // The payments still add up, 11 × 100,000 + 100,001 = 1,200,001, but 33 % of that is
             // 396,000.33. Dropping the fraction is not allowed, so 396,000 is refused.
             rent(in)["payments"][0]["amount"] = 100001;
             rent(in)["rent"] = 1200001;
             rent(in)["deductible"] = 396000;
         },
         rentUnreconciled},
        {"deductible off by one", [](Inputs& in) { rent(in)["deductible"] = 396001; }, rentUnreconciled},
        {"rent differs from the payments", [](Inputs& in) { rent(in)["rent"] = 1100000; }, rentUnreconciled},
        {"payment id of a rent row", [](Inputs& in) { rent(in)["payments"][3]["id"] = "rent-1"; }, paymentRefused},
        {"payment of 2025", [](Inputs& in) { rent(in)["payments"][0]["date"] = "2025-12-25"; }, paymentRefused},
        {"payment not made", [](Inputs& in) { rent(in)["payments"][0]["actually_paid"] = false; }, paymentRefused},
        {"payment date malformed", [](Inputs& in) { rent(in)["payments"][0]["date"] = "2026-1-25"; },
         "invalid_date (rent_payment): Data civil YYYY-MM-DD necessária, sem horário."},
        {"payments missing", [](Inputs& in) { rent(in).erase("payments"); }, testing::listRefused},
        {"key money", [](Inputs& in) { rent(in)["rights"] = 1; }, rightsRefused},
        {"renewal fee", [](Inputs& in) { rent(in)["renewal"] = 50000; }, rightsRefused},
        {"rights not whole yen", [](Inputs& in) { rent(in)["rights"] = 0.0; }, testing::moneyRefused},
        {"no business share", [](Inputs& in) { rent(in)["business_percent"] = 0; }, rentRow},
        {"not among the expenses", [](Inputs& in) { rent(in)["included_in_expenses"] = false; }, rentRow},
        {"blank landlord", [](Inputs& in) { rent(in)["payee"] = "\u3000"; }, rentRow},
        {"rent row twice", [](Inputs& in) { in.profile["rents"].push_back(rent(in)); }, rentRow},
        {"property with a control character", [](Inputs& in) { rent(in)["property"] = "Sala\x02"; }, xmlCharacter},
        {"expense differs from the rents", [](Inputs& in) { in.details["expenses"]["rent"] = 396001; }, rentTotal},
        {"no rents and no rent expense",
         [](Inputs& in) { in.profile["rents"] = nullptr; in.details["expenses"]["rent"] = 0; }, accepted},
        {"no rents but a rent expense",
         [](Inputs& in) { in.profile["rents"] = nullptr; in.details["expenses"]["rent"] = 10000; }, rentTotal},
        {"further documents required", [](Inputs& in) { in.profile["other_documents_required"] = {"certidão"}; },
         otherDocuments},
    });
}

TEST(CompleteProfileTest, DocumentDecisions) {
    // Sources and decisions must pair one to one. A second decision, or one for an unknown source,
    // is unmatched, and a source left over is undecided. The mode is a separate question: the
    // waived pension has the right amount and taxpayer but may not use not_required.
    runCasesCombinedBusinessProfile({
        {"two decisions for one source", [](Inputs& in) { documents(in).push_back(documents(in)[0]); }, unmatchedDocument},
        {"source without a decision", [](Inputs& in) { documents(in).erase(1); }, undecided},
        {"decision for no source", [](Inputs& in) { documents(in).push_back(decision("ghost", 1, "not_required")); },
         unmatchedDocument},
        {"amount differs", [](Inputs& in) { documents(in)[0]["amount"] = 200001; }, unmatchedDocument},
        {"other taxpayer", [](Inputs& in) { documents(in)[0]["taxpayer"] = "山田 花子"; }, unmatchedDocument},
        {"not kept five years", [](Inputs& in) { documents(in)[1]["retained_five_years"] = false; }, unmatchedDocument},
        {"pension waived", [](Inputs& in) { documents(in)[0] = decision("soc-1", 200000, "not_required"); }, modeRefused},
        {"pension with a blank issuer", [](Inputs& in) { documents(in)[0]["issuer"] = " "; }, modeRefused},
        {"pension details incomplete", [](Inputs& in) { documents(in)[0]["certificate_details_complete"] = false; },
         modeRefused},
        {"health insurance needs no document",
         [](Inputs& in) {
             // With this kind in place of the pension, the same 200,000 may be waived, so the
             // permitted mode depends on the kind of contribution and not on its amount.
             in.details["social"][0]["kind"] = "国民健康保険";
             documents(in)[0] = decision("soc-1", 200000, "not_required");
         },
         accepted},
        {"slip merged into a later employer's slip",
         [](Inputs& in) {
             Json earlier = slip("slip-0", 1000000);
             Json later = slip("slip-1", 3000000);
             later["includes_previous_employer"] = true;
             later["consolidation_confirmed"] = true;
             // The later slip repeats the earlier one's figures, 1,000,000 gross with 20,000 tax
             // and 125,000 social insurance.
             later["included_previous"] = {{{"slip_id", "slip-0"},
                                            {"gross", earlier["gross"]},
                                            {"tax", earlier["tax"]},
                                            {"social", earlier["social"]}}};
             in.extra["salaries"] = {earlier, later};
             // Being merged does not remove slip-0 from the sources. If it did, this decision
             // would have no source and be refused as unmatched.
             documents(in).push_back(decision("slip-0", 1000000, "not_required"));
         },
         accepted},
        {"salary slips refused by the reconciliation",
         [](Inputs& in) { in.extra["salaries"].push_back(slip("slip-1", 10)); }, "Comprovante salarial duplicado."},
        // A slip and a social row sharing an id must not merge into one
        // source: the pension would then pass with the slip's "not_required".
        {"social row and slip with one id",
         [](Inputs& in) {
             // The one decision left carries the slip's amount and mode, so it would suit the
             // slip; the refusal comes from the shared id.
             in.details["social"][0]["id"] = "slip-1";
             documents(in) = {decision("slip-1", 3000000, "not_required")};
         },
         duplicateSource},
        {"two social rows with one id",
         [](Inputs& in) {
             in.details["social"].push_back({{"id", "soc-1"}, {"kind", "国民健康保険"}, {"paid", 50000}});
         },
         duplicateSource},
    });
}

// A dependant who is not resident and has no income. Not being resident is what calls for proof of
// presentation, and the income of 0 is the amount a decision has to repeat.
Json foreignDependent() {
    return {{"id", "dep-1"}, {"name", "Maria"}, {"birth", "2005-03-01"}, {"resident", false}, {"income", 0},
            {"paper_presentation_confirmed", true}};
}

TEST(CompleteProfileTest, SourcesOfTheLaterRevision) {
    // The cases capture this lambda by reference. That holds because the runner calls them before
    // the test body ends, so they must not be stored beyond it.
    const auto revised = [](Inputs& in) { in.rules18845 = true; };
    runCasesCombinedBusinessProfile({
        {"foreign dependant presented on paper",
         [&](Inputs& in) {
             revised(in);
             in.details["dependents"] = {foreignDependent()};
             Json row = decision("dep-1", 0, "paper_separate");
             // The flag on the person is not enough. The decision has to confirm the paper
             // presentation as well, as the next case shows by leaving this line out.
             row["presentation_confirmed"] = true;
             documents(in).push_back(row);
         },
         accepted},
        {"foreign dependant without the paper confirmation",
         [&](Inputs& in) {
             revised(in);
             in.details["dependents"] = {foreignDependent()};
             documents(in).push_back(decision("dep-1", 0, "paper_separate"));
         },
         foreignPresentation},
        {"foreign dependant the employer received",
         [&](Inputs& in) {
             revised(in);
             Json person = foreignDependent();
             person["already_employer_presented"] = true;
             in.details["dependents"] = {person};
             Json row = decision("dep-1", 0, "not_required");
             // The employer route needs its mark on both sides, already_employer_presented on the
             // person and employer_presented on the decision. With both in place, not_required is
             // an acceptable mode.
             row["employer_presented"] = true;
             documents(in).push_back(row);
         },
         accepted},
        {"foreign dependant waived without presentation",
         [&](Inputs& in) {
             revised(in);
             Json person = foreignDependent();
             // The person is marked as in the case before, but the decision lacks
             // employer_presented, and one mark alone does not waive the documents.
             person["already_employer_presented"] = true;
             in.details["dependents"] = {person};
             documents(in).push_back(decision("dep-1", 0, "not_required"));
         },
         foreignPresentation},
        {"resident spouse",
         [&](Inputs& in) {
             revised(in);
             in.details["spouse"] = {{"id", "sp-1"}, {"resident", true}, {"income", 500000}};
             // A resident needs no proof of presentation, so not_required is enough. The amount is
             // the spouse's income of 500,000.
             documents(in).push_back(decision("sp-1", 500000, "not_required"));
         },
         accepted},
        {"medical receipts kept for a separate statement",
         [&](Inputs& in) {
             revised(in);
             // The detail mode decides what may prove a receipt. With a separate statement,
             // keeping the receipt is enough; with mode details the same receipt and decision are
             // refused.
             in.extra["medical"] = {{"detail_mode", "separate_statement"},
                                    {"receipts", {{{"id", "med-1"}, {"paid", 5000}}}}};
             documents(in).push_back(decision("med-1", 5000, "retained_receipt"));
         },
         accepted},
        {"medical receipts need their details",
         [&](Inputs& in) {
             revised(in);
             in.extra["medical"] = {{"detail_mode", "details"}, {"receipts", {{{"id", "med-1"}, {"paid", 5000}}}}};
             documents(in).push_back(decision("med-1", 5000, "retained_receipt"));
         },
         modeRefused},
        {"insurance id of a social row",
         [&](Inputs& in) {
             revised(in);
             // The id clashes with the pension contribution of complete(), so ids are compared
             // across kinds of source. No decision is added because the clash is reported before a
             // missing decision would be.
             in.extra["earthquake"] = {{{"id", "soc-1"}, {"paid", 1000}}};
         },
         duplicateSource},
        {"withholding slip",
         [&](Inputs& in) {
             revised(in);
             in.details["withholding"] = {{{"id", "wh-1"}, {"gross", 120000}}};
             // For withholding the amount to repeat is the gross, as with a salary slip.
             documents(in).push_back(decision("wh-1", 120000, "not_required"));
         },
         accepted},
    });
}

TEST(CompleteProfileTest, SalaryAdjustmentPersonsAbroad) {
    Inputs in = complete();
    in.rules18845 = true;
    in.extra["extensions2026"] = {{"salary_adjustment", {{"persons", Json::array()}}}};
    Json listed = foreignDependent();
    in.details["dependents"] = {listed};
    Json dependentDecision = decision("dep-1", 0, "paper_separate");
    dependentDecision["presentation_confirmed"] = true;
    documents(in).push_back(dependentDecision);
    // Without a list of its own, the extended-income rules read the section,
    // and an unconfirmed section is refused there.
    EXPECT_EQ(etax::testing::refusalOf([&] {
                  // Called directly with eight arguments, so the parameter for the adjustment
                  // persons takes its default. validate() would pass the field from Inputs.
                  validateCompleteProfile(in.business, in.base, in.details, in.extra, in.profile, in.identity, true,
                                          false);
              }),
              "Confirme as condições do ajuste salarial.");

    Json abroad = {{"id", "adj-1"}, {"name", "João"}, {"birth", "2012-07-01"}, {"resident", false}, {"income", 0},
                   {"already_employer_presented", true}};
    // The same person as the listed dependant under another id. It must be recognised by the other
    // data, because by id alone adj-2 would count as a further source.
    Json seenAgain = listed;
    seenAgain["id"] = "adj-2";
    Json atHome = {{"id", "adj-3"}, {"name", "Ana"}, {"birth", "2013-01-01"}, {"resident", true}, {"income", 0}};
    Json given;
    // Keeps the section it receives, so the test can check below that it is handed the
    // salary_adjustment part and not the whole extensions object.
    in.adjustmentPersons = [&](const Json& section) {
        given = section;
        return Json::array({abroad, seenAgain, atHome});
    };
    // Only the person abroad who is not a listed dependant is a new source.
    EXPECT_EQ(validate(in), undecided);
    EXPECT_EQ(given, in.extra["extensions2026"]["salary_adjustment"]);
    Json row = decision("adj-1", 0, "not_required");
    row["employer_presented"] = true;
    documents(in).push_back(row);
    // One more decision settles the return. Had adj-2 or the resident adj-3 been taken as sources,
    // the result would still be undecided.
    EXPECT_EQ(validate(in), accepted);
}

TEST(CompleteProfileTest, SourceWithoutATextIdIsATypeFailure) {
    Inputs in = complete();
    // A source without an id cannot be paired with a decision. This ends in core::TypeError and
    // not in a refusal text, so the test calls the validator directly and expects the exception.
    in.details["social"][0].erase("id");
    EXPECT_THROW(validateCompleteProfile(in.business, in.base, in.details, in.extra, in.profile, in.identity, false,
                                         false),
                 core::TypeError);
}

// Reads both flags as booleans from the input, the second under the key salary_return. No function
// for the adjustment persons is passed, so the default applies, and true means that the validator
// finished without throwing.
TOLVEK_REGISTER_CASE("etax.validateCompleteProfile", [](const Json& input) {
    validateCompleteProfile(input.at("business"), input.at("base"), input.at("details"), input.at("extra"),
                            input.at("profile"), input.at("identity"), input.at("rules18845").get<bool>(),
                            input.at("salary_return").get<bool>());
    return Json(true);
});

} // namespace
} // namespace etax
