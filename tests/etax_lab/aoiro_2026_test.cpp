/*
 * Exercises the blue return calculation: family salaries, bad-debt provision, the deduction level,
 * its split between rental and business income, and the balance sheet that must close on the
 * result. fullSection() and minimalSection() build accepted inputs, patched() varies them, and
 * run() supplies the incomes that surround the section. The amounts in the builders depend on one
 * another, so changing one of them usually means recomputing the balance. Separate tests cover the
 * order of loss rows carried forward and the kinds of exception raised.
 */
#include "etax_lab/aoiro_2026.h"

#include <optional>

#include <gtest/gtest.h>

#include "etax_lab/fiscal_input.h"
#include "etax_lab/issue_codes.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/calculator_checks.h"
#include "tests/etax_lab/calculator_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace etax {
namespace {

using core::Json;

// Input: {"section", "business_income", "rental_income" (absent: no rental
// statement), "rental_fallback", "land_interest", "rental_wages", "personal_claims"}.
TOLVEK_REGISTER_CASE("aoiro2026", [](const Json& input) {
    // A null here becomes nullopt, which lets the fallback amount take over; a 0 stays a statement
    // of zero and does not.
    const Json& rental = valueAt(input, "rental_income");
    return aoiro2026(valueAt(input, "section"), core::requireInt(input, "business_income"),
                     rental.is_null() ? std::nullopt : std::optional<std::int64_t>(rental.get<std::int64_t>()),
                     core::intAt(input, "rental_fallback").value_or(0), core::intAt(input, "land_interest").value_or(0),
                     core::intAt(input, "rental_wages").value_or(0),
                     valueAt(input, "personal_claims").is_null() ? Json::array() : valueAt(input, "personal_claims"));
});
// The input is handed on whole, since the function itself looks up both lists of losses in it.
TOLVEK_REGISTER_CASE("aoiroCarryRows2026", [](const Json& input) { return aoiroCarryRows2026(input); });

using testing::expectSubset;
using testing::formatRefusal;
using testing::patched;

// Salary and bonus come to 1,200,000 while the notified limit is 1,000,000. The 200,000 between
// them is not deductible, and as the whole sum is already in the expenses it is added back to the
// income.
const Json worker = Json::parse(R"({
  "id": "w1", "name": "Hanako", "relation": "配偶者", "birth": "1980-05-05",
  "same_household": true, "exclusive": true, "months": 12, "notification_filed": true,
  "reasonable_salary_confirmed": true, "already_in_expenses": true,
  "salary": 1000000, "bonus": 200000, "notified_limit": 1000000, "withholding": 10000})");

// Level 650000 with one family worker, a collective provision and a balance
// sheet that closes on the result before the deduction (3,200,000).
Json fullSection() {
    // The result before the deduction is 3,000,000 + 1,200,000 - 1,000,000 = 3,200,000; the
    // provision changes nothing, as its reversal and addition are already in the books. Opening:
    // 1,500,000 = 100,000 + 1,400,000. Closing: 4,500,000 = 300,000 + 1,000,000 + 3,200,000. The
    // allowance accounts repeat the reversal of 10,000 and the addition of 55,000, which is 5.5 %
    // of the eligible 1,000,000.
    Json section = Json::parse(R"({
      "business_activity": true, "rental_business_scale": false, "deduction": 650000,
      "approval_confirmed": true,
      "provision": {"mode": "collective", "prior_reversal": 10000, "prior_already_in_income": true,
                    "addition_already_in_misc": true, "eligible_confirmed": true,
                    "financial_business": false, "eligible_receivables": 1000000, "requested": 55000},
      "double_entry": true, "on_time": true, "balance_attached": true,
      "electronic_route": "etax", "electronic_requirement_confirmed": true,
      "balance": {
        "opening": {"assets": {"cash": 500000, "accounts_receivable": 1000000},
                    "liabilities": {"allowance": 10000, "accounts_payable": 90000}, "capital": 1400000},
        "closing": {"assets": {"cash": 3500000, "accounts_receivable": 1000000},
                    "liabilities": {"allowance": 55000, "accounts_payable": 245000}, "capital": 1000000}},
      "balance_reviewed": true})");
    // One list entry, whose salaries are part of the 3,200,000 the balance closes on; another
    // worker would need new balance amounts.
    section["workers"] = Json::array({worker});
    return section;
}

// The smallest section at a level: no workers, no provision, and (above
// 100000) a balance sheet whose closing side holds closingResult.
Json minimalSection(std::int64_t level, std::int64_t closingResult) {
    // The route differs from that of the full section, so both accepted electronic routes are used
    // at level 650000.
    Json section = Json::parse(R"({
      "business_activity": true, "rental_business_scale": false, "approval_confirmed": true,
      "provision": {"mode": "none", "prior_reversal": 0},
      "double_entry": true, "on_time": true, "balance_attached": true,
      "electronic_route": "excellent_books", "electronic_requirement_confirmed": true,
      "balance_reviewed": true})");
    section["deduction"] = level;
    // A balance is optional at 100000, but one that is present is checked all the same, so it is
    // left out here to keep the case small.
    if (level != 100000) {
        // Liabilities and closing capital are 0, so the closing side balances only if the business
        // result before the deduction equals closingResult exactly.
        section["balance"] = {
            {"opening", {{"assets", {{"cash", 100}}}, {"liabilities", {{"accounts_payable", 0}}}, {"capital", 100}}},
            {"closing",
             {{"assets", {{"cash", closingResult}}}, {"liabilities", {{"accounts_payable", 0}}}, {"capital", 0}}}};
    }
    return section;
}

struct Incomes {
    // Matches the balance in fullSection(); a case that uses that section with another business
    // income no longer closes.
    std::int64_t business = 3000000;
    // Without a value the fallback below is used; 0 counts as a real statement and suppresses it.
    std::optional<std::int64_t> rental = std::nullopt;
    std::int64_t fallback = 0;
    // Reduces a rental loss, up to the point where the loss is gone: -300000 with 200000 becomes
    // -100000, and -100000 becomes 0.
    std::int64_t landInterest = 0;
    // Upper bound for the family salaries said to be already deducted in the rental book.
    std::int64_t rentalWages = 0;
};

// The defaults stand for an ordinary business with no rental and no dependants claimed, so a case
// names only what it changes.
Json run(const Json& section, const Incomes& in = {}, const Json& claims = Json::array()) {
    return aoiro2026(section, in.business, in.rental, in.fallback, in.landInterest, in.rentalWages, claims);
}

TEST(Aoiro2026, FullSectionGivesEveryFigureInOrder) {
    const Json section = fullSection();
    // Copy taken before the call, to prove further down that the input is left as it was.
    const Json before = section;
    const Json result = run(section);
    // The full text is compared, which fixes the set of figures and their order. The deduction is
    // taken from the business alone, as there is no rental income: 3,200,000 - 650,000 =
    // 2,550,000.
    EXPECT_EQ(core::compactJson(result), core::compactJson(Json::parse(R"({
      "level": 650000, "rental_family_paid": 0, "rental_family_deductible": 0,
      "rental_family_already_recorded": 0, "rental_book_before_deduction": 0,
      "family_paid": 1200000, "family_deductible": 1000000, "family_already_recorded": 1200000,
      "provision_reversal_already_recorded": 10000, "provision_addition_already_recorded": 55000,
      "provision_reversal": 10000, "provision_eligible": 1000000, "provision_limit": 55000,
      "provision_addition": 55000, "business_before_deduction": 3200000, "rental_before_deduction": 0,
      "rental_deduction": 0, "business_deduction": 650000, "deduction": 650000,
      "business_income": 2550000, "rental_income": 0, "balance_checked": true, "export_ready": false})")));
    EXPECT_EQ(section, before);
    // A second run must give the same result, so nothing may carry over from one call to the next.
    EXPECT_EQ(run(section), result);
}

TEST(Aoiro2026, WorkedFigures) {
    // Pays 300,000 against a limit of 200,000. In the rental case below the excess goes back into
    // the rental book, 1,000,000 + 300,000 - 200,000 = 1,100,000, and the business family figures
    // stay at 0.
    const Json rentalWorker = patched(worker, {{"id", "w2"}, {"name", "Taro"}, {"activity", "rental"},
                                               {"salary", 300000}, {"bonus", 0}, {"notified_limit", 200000},
                                               {"withholding", 0}});
    struct Case {
        const char* name;
        Json section;
        Incomes incomes;
        // Only the figures named here are compared; the rest of the result is not looked at.
        Json expected;
    };
    // The deduction goes to rental income first and never exceeds the income: of 650,000, rental
    // takes 400,000, business 100,000, and 150,000 lapses. Provision limits are cut to whole yen:
    // 5.5 % of 999 is 54.945, so 54, and 3.3 % gives 32. Individual assessments add up to a limit
    // of 800 + 400 = 1,200 and a requested 800 + 100 = 900; with a reversal of 500 that is not yet
    // in the books, 10,000 + 500 - 900 = 9,600.
    const std::vector<Case> cases = {
        {"rental loss keeps the part beyond land interest", minimalSection(100000, 0),
         {.business = 0, .rental = -300000, .landInterest = 200000},
         {{"rental_book_before_deduction", -300000}, {"rental_before_deduction", -100000},
          {"rental_deduction", 0}, {"rental_income", -100000}}},
        {"land interest never turns a loss into income", minimalSection(100000, 0),
         {.business = 0, .rental = -100000, .landInterest = 200000},
         {{"rental_before_deduction", 0}, {"rental_income", 0}}},
        {"deduction from rental first, the rest lost", minimalSection(650000, 100000),
         {.business = 100000, .rental = 400000},
         {{"rental_deduction", 400000}, {"business_deduction", 100000}, {"deduction", 500000},
          {"business_income", 0}, {"rental_income", 0}, {"balance_checked", true}}},
        {"fallback stands in for an absent rental statement", minimalSection(100000, 0),
         {.business = 50000, .fallback = 70000},
         {{"rental_before_deduction", 70000}, {"rental_deduction", 70000}, {"business_deduction", 30000},
          {"business_income", 20000}, {"balance_checked", false}}},
        {"a rental statement of 0 wins over the fallback", minimalSection(100000, 0),
         {.business = 0, .rental = 0, .fallback = 70000}, {{"rental_before_deduction", 0}}},
        {"a business loss takes no deduction", minimalSection(100000, 0),
         {.business = -40000}, {{"business_deduction", 0}, {"business_income", -40000}}},
        {"rental family salary corrects the rental book",
         patched(minimalSection(100000, 0), {{"workers", Json::array({rentalWorker})}}),
         {.business = 0, .rental = 1000000, .rentalWages = 300000},
         {{"rental_family_paid", 300000}, {"rental_family_deductible", 200000},
          {"rental_family_already_recorded", 300000}, {"rental_book_before_deduction", 1100000},
          {"family_paid", 0}}},
        {"worker born on 1 January 2012 is 15",
         patched(minimalSection(100000, 0), {{"workers", Json::array({patched(worker, {{"birth", "2012-01-01"}, {"months", 7}})})}}),
         {.business = 0}, {{"family_deductible", 1000000}, {"business_before_deduction", 200000}}},
        {"collective limit at 5.5 %, truncated",
         patched(minimalSection(100000, 0),
                 {{"provision", {{"mode", "collective"}, {"prior_reversal", 0}, {"eligible_confirmed", true},
                                 {"financial_business", false}, {"eligible_receivables", 999}, {"requested", 54}}}}),
         {.business = 1000}, {{"provision_limit", 54}, {"provision_addition", 54}, {"provision_eligible", 999},
                              {"business_before_deduction", 946}}},
        {"collective limit at 3.3 % for a financial business",
         patched(minimalSection(100000, 0),
                 {{"provision", {{"mode", "collective"}, {"prior_reversal", 0}, {"eligible_confirmed", true},
                                 {"financial_business", true}, {"eligible_receivables", 999}, {"requested", 0}}}}),
         {.business = 0}, {{"provision_limit", 32}}},
        {"individual assessments are summed",
         patched(minimalSection(100000, 0),
                 {{"provision", {{"mode", "individual"}, {"prior_reversal", 500}, {"assessments", Json::parse(R"([
                     {"id":"a","statutory_assessment_confirmed":true,"reference":"art. 52","receivable":1000,
                      "secured_or_recoverable":200,"statutory_limit":800,"requested":800},
                     {"id":"b","statutory_assessment_confirmed":true,"reference":"art. 52","receivable":500,
                      "secured_or_recoverable":0,"statutory_limit":400,"requested":100}])")}}}}),
         {.business = 10000}, {{"provision_eligible", 1500}, {"provision_limit", 1200}, {"provision_addition", 900},
                               {"provision_reversal", 500}, {"provision_reversal_already_recorded", 0},
                               {"business_before_deduction", 9600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSubset(run(c.section, c.incomes), c.expected);
    }
}

// Each case breaks one rule in a section that is otherwise accepted, and expects the exact text of
// the refusal. Several faults sit one unit beyond the limit, so a check that is off by one shows
// up.
TEST(Aoiro2026, RefusalsInOrder) {
    // All faults in a worker's identity, age, months, dedication or notification share this one
    // text; the case name tells them apart. Birth on 2012-01-02 fails while 2012-01-01 passes in
    // the worked figures, because in Japan an age is reached on the day before the birthday, here
    // 31 December 2026.
    const std::string workerMessage =
        "Confira identidade, idade, dedicação exclusiva, notificação e salários familiares. / "
        "専従者・届出・支払を確認してください。";
    // Same name but another id and birth date, so the pair passes the duplicate check. The claim
    // for d1 then matches the second worker by name and birth although its id is unknown, which
    // shows that every worker is compared, not just the first.
    const Json two = Json::array({worker, patched(worker, {{"id", "w2"}, {"birth", "1981-05-05"}})});
    // Still paid 1,200,000 in total, so rental wages of 1,199,999 are one yen too few to contain
    // the salary.
    const Json rentalWorker = patched(worker, {{"activity", "rental"}});
    // The limit on 999 is 54, so a request of 55 is the smallest that is refused.
    const Json collectiveOn999 = {{"mode", "collective"}, {"prior_reversal", 0}, {"eligible_confirmed", true},
                                  {"financial_business", false}, {"eligible_receivables", 999}, {"requested", 55}};
    struct Case {
        const char* name;
        Json section;
        Incomes incomes;
        // People claimed for personal deductions. Either the same id or the same name with the
        // same birth is enough to count as the worker.
        Json claims;
        std::string message;
    };
    // The balance cases shift single amounts. A closing capital of 1,650,000 would close on
    // 2,550,000, the result after the deduction, and is refused for that. An allowance of 54,999
    // with payables of 245,001, or receivables of 999,999 with cash of 3,500,001, leave the totals
    // unchanged, so the balance still closes and the specific check has to catch them.
    const Json full = fullSection();
    // The patches reach into nested objects: altering the opening capital alone leaves the
    // accounts in place, or the refusal would be about missing accounts. Other near misses are a
    // withholding of 1,200,001 on 1,200,000 paid, six months of work where seven pass, and a
    // statutory limit of 701 on a receivable with 700 uncovered. The balance put into a 100000
    // section closes on 200, the income given with it, so only the absent review is left to
    // refuse.
    const std::vector<Case> cases = {
        {"activity unanswered", patched(full, {{"business_activity", nullptr}}), {}, Json::array(),
         "Confirme a natureza da atividade empresarial/imobiliária."},
        {"rental scale as text", patched(full, {{"rental_business_scale", "false"}}), {}, Json::array(),
         "Confirme a natureza da atividade empresarial/imobiliária."},
        {"unknown level", patched(full, {{"deduction", 600000}}), {}, Json::array(),
         "Escolha Aoiro 10万,55万 ou65万. / 控除区分を選択してください。"},
        {"level as real", patched(full, {{"deduction", 650000.0}}), {}, Json::array(),
         "Escolha Aoiro 10万,55万 ou65万. / 控除区分を選択してください。"},
        {"approval missing", patched(full, {{"approval_confirmed", nullptr}}), {}, Json::array(),
         "Confirme a aprovação/validade da opção Aoiro. / 青色申告承認を確認してください。"},
        {"worker aged 14", patched(full, {{"workers", {patched(worker, {{"birth", "2012-01-02"}})}}}), {},
         Json::array(), workerMessage},
        {"worker six months", patched(full, {{"workers", {patched(worker, {{"months", 6}})}}}), {},
         Json::array(), workerMessage},
        {"worker birth not a real day", patched(full, {{"workers", {patched(worker, {{"birth", "1980-02-30"}})}}}),
         {}, Json::array(), workerMessage},
        {"worker blank relation", patched(full, {{"workers", {patched(worker, {{"relation", "\u3000"}})}}}), {},
         Json::array(), workerMessage},
        {"worker not exclusive", patched(full, {{"workers", {patched(worker, {{"exclusive", nullptr}})}}}), {},
         Json::array(), workerMessage},
        {"expenses unanswered", patched(full, {{"workers", {patched(worker, {{"already_in_expenses", nullptr}})}}}),
         {}, Json::array(), workerMessage},
        {"duplicate worker id", patched(full, {{"workers", {worker, patched(worker, {{"birth", "1990-01-01"}})}}}),
         {}, Json::array(), workerMessage},
        {"same name and birth twice", patched(full, {{"workers", {worker, patched(worker, {{"id", "w9"}})}}}), {},
         Json::array(), workerMessage},
        {"worker also claimed by id", full, {}, Json::parse(R"([{"id":"w1","name":"Outro","birth":"2000-01-01"}])"),
         "A mesma pessoa não pode ser専従者 e dependente/cônjuge."},
        {"worker also claimed by name and birth", patched(full, {{"workers", two}}), {},
         Json::parse(R"([{"id":"d1","name":"Hanako","birth":"1981-05-05"}])"),
         "A mesma pessoa não pode ser専従者 e dependente/cônjuge."},
        {"unknown worker activity", patched(full, {{"workers", {patched(worker, {{"activity", "farm"}})}}}), {},
         Json::array(), "Atividade do familiar desconhecida."},
        {"salary as real", patched(full, {{"workers", {patched(worker, {{"salary", 1000000.0}})}}}), {},
         Json::array(), "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {"withholding above paid", patched(full, {{"workers", {patched(worker, {{"withholding", 1200001}})}}}), {},
         Json::array(), "Retenção superior ao salário e bônus pagos."},
        {"provision absent", patched(full, {{"provision", nullptr}}), {}, Json::array(),
         "Informe a modalidade da provisão; ausência não é zero."},
        {"prior reversal absent", patched(full, {{"provision", {{"prior_reversal", nullptr}}}}), {}, Json::array(),
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {"collective unconfirmed", patched(full, {{"provision", {{"eligible_confirmed", false}}}}), {},
         Json::array(), "Confirme os recebíveis elegíveis e o tipo de atividade."},
        {"collective above 5.5 %", patched(minimalSection(100000, 0), {{"provision", collectiveOn999}}),
         {.business = 0}, Json::array(), "A provisão excede o limite de5,5%/3,3%."},
        {"assessment without ground",
         patched(minimalSection(100000, 0),
                 {{"provision", {{"mode", "individual"}, {"prior_reversal", 0},
                                 {"assessments", Json::parse(R"([{"id":"a","statutory_assessment_confirmed":true,
                                   "reference":" ","receivable":1,"secured_or_recoverable":0,"statutory_limit":1,"requested":1}])")}}}}),
         {}, Json::array(), "A avaliação individual exige fundamento e limite fiscal documentados."},
        {"assessment above uncovered receivable",
         patched(minimalSection(100000, 0),
                 {{"provision", {{"mode", "individual"}, {"prior_reversal", 0},
                                 {"assessments", Json::parse(R"([{"id":"a","statutory_assessment_confirmed":true,
                                   "reference":"r","receivable":1000,"secured_or_recoverable":300,"statutory_limit":701,"requested":1}])")}}}}),
         {}, Json::array(), "Avaliação individual excede o recebível não coberto ou limite legal."},
        {"business income without business activity",
         patched(minimalSection(100000, 0), {{"business_activity", false}}), {.business = 1}, Json::array(),
         "Há rendimento empresarial: confirme a atividade ou corrija o perfil."},
        {"business worker without business activity",
         patched(minimalSection(100000, 0), {{"business_activity", false}, {"workers", {worker}}}), {.business = 0},
         Json::array(),
         "Salários e provisão empresarial exigem atividade empresarial; informe a atividade imobiliária no "
         "familiar quando aplicável."},
        {"rental salary beyond the rental wages",
         patched(minimalSection(100000, 0), {{"workers", {rentalWorker}}}),
         {.business = 0, .rental = 0, .rentalWages = 1199999}, Json::array(),
         "O salário imobiliário já deduzido excede a rubrica salarial da locação."},
        {"no double entry", patched(full, {{"double_entry", nullptr}}), {}, Json::array(),
         "55万/65万 exigem partida dobrada, balanço anexado e entrega no prazo."},
        {"rental below business scale",
         patched(minimalSection(550000, 0), {{"business_activity", false}}), {.business = 0}, Json::array(),
         "Imóvel fora da escala empresarial, sem outra atividade elegível: limite10万."},
        {"650000 without electronic route", patched(full, {{"electronic_route", "paper"}}), {}, Json::array(),
         "65万 exige a condição e-Tax ou escrituração eletrônica legal; não comprova transmissão."},
        {"balance without liabilities",
         patched(full, {{"balance", {{"opening", {{"liabilities", {{"allowance", nullptr}, {"accounts_payable", nullptr}}}}}}}}), {}, Json::array(),
         "Balanço exige contas e capital inicial/final discriminados."},
        {"balance with an unknown account",
         patched(full, {{"balance", {{"opening", {{"assets", {{"crypto", 0}}}}}}}}), {}, Json::array(),
         "Balanço exige contas e capital inicial/final discriminados."},
        {"balance capital as real", patched(full, {{"balance", {{"closing", {{"capital", 1000000.0}}}}}}), {},
         Json::array(), "Balanço exige contas e capital inicial/final discriminados."},
        {"capital beyond 12 digits", patched(full, {{"balance", {{"opening", {{"capital", -1000000000000}}}}}}),
         {}, Json::array(), "Capital fora do limite oficial."},
        {"opening does not close", patched(full, {{"balance", {{"opening", {{"capital", 1399999}}}}}}), {},
         Json::array(), "Balanço não fecha: Ativo = Passivo + Capital."},
        {"closing balances only after the deduction",
         patched(full, {{"balance", {{"closing", {{"capital", 1650000}}}}}}), {}, Json::array(),
         "Balanço não fecha: Ativo = Passivo + Capital + resultado antes da dedução Aoiro."},
        {"allowance differs from the addition",
         patched(full, {{"balance", {{"closing", {{"liabilities", {{"allowance", 54999}, {"accounts_payable", 245001}}}}}}}}),
         {}, Json::array(), "A provisão inicial/final do balanço difere do estorno/constituição."},
        {"receivables below the eligible ones",
         patched(full, {{"balance", {{"closing", {{"assets", {{"cash", 3500001}, {"accounts_receivable", 999999}}}}}}}}),
         {}, Json::array(), "Recebíveis elegíveis excedem os créditos discriminados no balanço."},
        {"balance not reviewed", patched(full, {{"balance_reviewed", false}}), {}, Json::array(),
         "Confira o balanço antes de concluir."},
        {"balance entered at 100000 is checked too",
         patched(minimalSection(100000, 0), {{"balance", minimalSection(550000, 200)["balance"]}, {"balance_reviewed", nullptr}}),
         {.business = 200}, Json::array(), "Confira o balanço antes de concluir."},
        {"rental balance missing", patched(full, {{"rental_business_scale", true}}), {}, Json::array(),
         "Informe também o balanço da atividade imobiliária."},
        {"rental balance does not close",
         patched(full, {{"rental_business_scale", true},
                        {"rental_balance", {{"opening", {{"assets", {{"land", 10}}}, {"liabilities", Json::object()}, {"capital", 10}}},
                                            {"closing", {{"assets", {{"land", 10}}}, {"liabilities", Json::object()}, {"capital", 10}}}}}}),
         {.rental = 1}, Json::array(), "O balanço imobiliário não fecha."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The complete text is compared, so a case that trips an earlier rule than the one
        // intended fails here.
        EXPECT_EQ(formatRefusal([&] { run(c.section, c.incomes, c.claims); }), c.message);
    }
    // A worker also claimed as a dependant is the blue return's to settle, whatever its words say of family.
    try {
        // The id alone matches; name and birth belong to someone else.
        run(full, {}, Json::parse(R"([{"id":"w1","name":"Outro","birth":"2000-01-01"}])"));
        ADD_FAILURE() << "no refusal";
    } catch (const CodedRefusal& refusal) {
        // The code identifies the refusal without relying on its wording, and the handler takes
        // only a CodedRefusal: a different exception type fails the test.
        EXPECT_EQ(refusal.code(), IssueCode::blueWorkerClaimedAsFamily);
    }
}

TEST(Aoiro2026, RentalBalanceClosesOnTheRentalBook) {
    // The rental sheet has to close on the rental result by itself: 110 = 0 + 10 + 100. The
    // business sheet remains the one from fullSection() and still closes on 3,200,000.
    const Json section =
        patched(fullSection(), {{"rental_business_scale", true},
                                {"rental_balance", {{"opening", {{"assets", {{"land", 10}}}, {"liabilities", Json::object()}, {"capital", 10}}},
                                                    {"closing", {{"assets", {{"land", 110}}}, {"liabilities", Json::object()}, {"capital", 10}}}}}});
    // Rental income absorbs only 100 of the 650,000, and the remaining 649,900 goes to the
    // business.
    expectSubset(run(section, {.rental = 100}), {{"rental_deduction", 100}, {"business_deduction", 649900}});
}

TEST(Aoiro2026, MalformedMapsAndHugeAmountsAreNotFormatErrors) {
    Json noBalance = fullSection();
    // Removing the key altogether takes another path than a balance with missing accounts: the
    // refusal is an invalid_object error instead of the message about itemised accounts.
    noBalance.erase("balance");
    try {
        run(noBalance);
        FAIL() << "accepted";
    } catch (const FiscalInputException& e) {
        EXPECT_EQ(e.code(), "invalid_object");
    }
    // A sixteen-digit salary raises Koa110Exception, unlike a salary given as a real, which is
    // refused with the message about whole yen.
    EXPECT_THROW(run(patched(fullSection(), {{"workers", {patched(worker, {{"salary", 1000000000000000}})}}})),
                 Koa110Exception);
    // A section that is a list instead of an object fails in the same way as the missing balance,
    // whereas a text in place of the worker list counts as a format error.
    EXPECT_THROW(run(Json::array()), FiscalInputException);
    EXPECT_THROW(run(patched(fullSection(), {{"workers", "none"}})), core::FormatException);
}

TEST(AoiroCarryRows2026, BlueLossesFollowTheGeneralRows) {
    // The second list holds a loss that calls itself a casualty outside the blue return, and one
    // that says nothing about either, to show that both keys are set regardless of the input.
    const Json extensions = Json::parse(R"({
      "carryforward": [{"id": "c1", "kind": "casualty"}],
      "aoiro": {"prior_losses": [{"id": "b1", "kind": "casualty", "blue_return": false, "original_loss": 5},
                                 {"id": "b2"}]}})");
    const Json rows = aoiroCarryRows2026(extensions);
    // General rows come first and pass unchanged. Rows from prior_losses keep their id and
    // amounts, but kind becomes blue_net and blue_return becomes true, overwriting b1's values and
    // filling in b2's.
    EXPECT_EQ(core::compactJson(rows), core::compactJson(Json::parse(R"([
      {"id": "c1", "kind": "casualty"},
      {"id": "b1", "kind": "blue_net", "blue_return": true, "original_loss": 5},
      {"id": "b2", "kind": "blue_net", "blue_return": true}])")));
    // Without a blue section only the general rows remain, and they gain no keys.
    EXPECT_EQ(aoiroCarryRows2026(Json::parse(R"({"carryforward": [{"id": "c1"}]})")),
              Json::parse(R"([{"id": "c1"}])"));
    // With neither list present the result is an empty array, not null.
    EXPECT_EQ(aoiroCarryRows2026(Json::object()), Json::array());
}

} // namespace
} // namespace etax
