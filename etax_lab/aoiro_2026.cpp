/*
 * Checks the blue-return section of a 2026 return and works out the special deduction on the
 * business and rental incomes. aoiro2026 first turns family workers and the provision for
 * receivables into totals, then corrects both book incomes with them, tests the balance sheets
 * against the corrected results and at last splits the deduction. Checks run in a fixed order and
 * stop at the first refusal, which names an issue code and the input field to mark. Later steps
 * lean on earlier ones, since they dereference optionals and subtract amounts that a previous
 * check has already tested. aoiroCarryRows2026 stands apart and only gathers loss rows.
 */
#include "etax_lab/aoiro_2026.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "core/checked_int.h"
#include "core/errors.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/issue_codes.h"

namespace etax {
namespace {

using core::Json;

// One text serves all the checks in checkWorkerIdentity, so the issue code and the field path are
// what tell the failures apart.
constexpr std::string_view workerMessage =
    "Confira identidade, idade, dedicação exclusiva, notificação e salários familiares. / "
    "専従者・届出・支払を確認してください。";

using C = IssueCode;

// Where a refused value of the section sits in the return's input; the
// dialog of the section marks the field by it.
std::string blueField(std::string_view rest) { return "extra.extensions2026.aoiro." + std::string(rest); }
// The index is zero-based and becomes a path segment: list "workers", index 0 and key "birth" give
// "extra.extensions2026.aoiro.workers.0.birth".
std::string blueField(std::string_view list, std::size_t index, std::string_view key) {
    return blueField(std::string(list) + "." + std::to_string(index) + "." + std::string(key));
}

// The first of the flags not ticked, else the last one.
std::string_view firstUnticked(const Json& map, std::initializer_list<std::string_view> keys) {
    // The order of the keys decides which field gets marked when several are unticked, so callers
    // list them in the order of their own condition.
    for (std::string_view key : keys) {
        if (!flagAt(map, key)) return key;
    }
    // Callers build the field path as an argument, before the condition is tested, so a key is
    // needed even when every flag is ticked. The list must not be empty, or this would read before
    // its start.
    return *(keys.end() - 1);
}

// Sums over the family workers of one activity. The three figures differ on purpose: what was
// paid, what may be deducted, and what the books have already deducted.
struct FamilyTotals {
    std::int64_t paid = 0;
    std::int64_t deductible = 0;
    // Holds the full amount paid to workers flagged as already in expenses, not the capped one,
    // because this is what gets added back to the book income.
    std::int64_t alreadyRecorded = 0;
};

// The two activities are kept apart because each set of totals corrects a different income in
// aoiro2026.
struct Workers {
    FamilyTotals business;
    FamilyTotals rental;
};

// Matches on id first, then on name and birth together. Differing ids do not end the search, so
// the same person entered twice under two ids is still found by name and birth.
bool samePerson(const Json& claim, const Json& worker) {
    const Json* claimId = core::find(claim, "id");
    if (claimId != nullptr && *claimId == valueAt(worker, "id")) return true;
    const Json* claimName = core::find(claim, "name");
    const Json* claimBirth = core::find(claim, "birth");
    // Both keys must be present in the claim; a name alone is not enough to call two entries the
    // same person.
    return claimName != nullptr && claimBirth != nullptr && *claimName == valueAt(worker, "name") &&
           *claimBirth == valueAt(worker, "birth");
}

// Refuses the worker at the first condition not met. The two sets carry the workers accepted so
// far, so the caller must pass the same sets for every row of the list.
void checkWorkerIdentity(const Json& worker, std::size_t index, std::set<std::string>& ids,
                         std::set<std::string>& namesAndBirths) {
    const auto at = [index](std::string_view key) { return blueField("workers", index, key); };
    std::optional<std::string> id = textAt(worker, "id");
    blueRequire(id.has_value() && !ids.count(*id), C::blueWorkerIdentity, at("id"), workerMessage);
    blueRequire(nonBlankTextAt(worker, "name"), C::blueWorkerIdentity, at("name"), workerMessage);
    blueRequire(nonBlankTextAt(worker, "relation"), C::blueWorkerIdentity, at("relation"), workerMessage);
    // The date has to be parsed and checked before the age test below, which dereferences it.
    std::optional<core::CivilDate> birth = exactDate(core::find(worker, "birth"));
    blueRequire(birth.has_value(), C::blueWorkerIdentity, at("birth"), workerMessage);
    // Built only after the name and birth checks, because it dereferences both texts. It catches a
    // second row for the same person under another id.
    const std::string nameAndBirth = *textAt(worker, "name") + "|" + *textAt(worker, "birth");
    blueRequire(!namesAndBirths.count(nameAndBirth), C::blueWorkerIdentity, at("name"), workerMessage);
    blueRequire(ageAtEndOf2026(*birth) >= 15, C::blueWorkerAge, at("birth"), workerMessage);
    blueRequire(flagAt(worker, "same_household") && flagAt(worker, "exclusive"), C::blueWorkerConditions,
                at(firstUnticked(worker, {"same_household", "exclusive"})), workerMessage);
    std::optional<std::int64_t> months = core::asInt64(valueAt(worker, "months"));
    // More than six months means 7 to 12 are accepted; 6 and 13 are both refused.
    blueRequire(months.has_value() && *months > 6 && *months <= 12, C::blueWorkerMonths, at("months"),
                workerMessage);
    blueRequire(flagAt(worker, "notification_filed") && flagAt(worker, "reasonable_salary_confirmed"),
                C::blueWorkerConditions, at(firstUnticked(worker, {"notification_filed", "reasonable_salary_confirmed"})),
                workerMessage);
    // The question must be answered, yes or no, because readWorkers treats the wages differently
    // for each answer and an unanswered one would pass for no.
    blueRequire(answeredAt(worker, "already_in_expenses"), C::blueWorkerConditions, at("already_in_expenses"),
                workerMessage);
    ids.insert(*id);
    namesAndBirths.insert(nameAndBirth);
}

// Validates every worker row and adds its wages to the business or rental totals. An empty list
// gives zero totals.
Workers readWorkers(const Json& section, const Json& personalClaims) {
    Workers totals;
    std::set<std::string> ids;
    std::set<std::string> namesAndBirths;
    const Json rows = rowsAt(section, "workers");
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Json& worker = rows[index];
        const auto at = [index](std::string_view key) { return blueField("workers", index, key); };
        checkWorkerIdentity(worker, index, ids, namesAndBirths);
        // A person claimed for a personal deduction cannot also be a family worker, so each worker
        // is compared with every claim before the wages are read.
        for (const Json& claim : personalClaims) {
            if (samePerson(claim, worker)) {
                throw CodedRefusal(IssueCode::blueWorkerClaimedAsFamily, at("name"),
                                   "A mesma pessoa não pode ser専従者 e dependente/cônjuge.");
            }
        }
        const std::int64_t salary = amountAt(worker, "salary", at("salary"));
        const std::int64_t bonus = amountAt(worker, "bonus", at("bonus"));
        const std::int64_t notifiedLimit = amountAt(worker, "notified_limit", at("notified_limit"));
        const Json* activity = core::find(worker, "activity");
        // A missing or null activity counts as business; only the exact text "rental" sends the
        // wages to the rental totals, and other values are refused below.
        const bool rental = activity != nullptr && *activity == "rental";
        blueRequire(activity == nullptr || activity->is_null() || *activity == "business" || rental,
                    C::blueWorkerActivity, at("activity"), "Atividade do familiar desconhecida.");
        const std::int64_t paid = addMoney(salary, bonus);
        // The notified limit caps each worker separately, before summing, so room left by one
        // worker cannot cover another. Salary 1,000,000 plus bonus 200,000 with a limit of
        // 1,100,000 gives paid 1,200,000 and deductible 1,100,000.
        const std::int64_t deductible = std::min(paid, notifiedLimit);
        FamilyTotals& bucket = rental ? totals.rental : totals.business;
        bucket.paid = addMoney(bucket.paid, paid);
        bucket.deductible = addMoney(bucket.deductible, deductible);
        if (flagAt(worker, "already_in_expenses")) {
            // Adds the uncapped payment, so that adding it back and then subtracting the
            // deductible part leaves only the allowed wages in the result.
            bucket.alreadyRecorded = addMoney(bucket.alreadyRecorded, paid);
        }
        // The withholding is only tested against the pay; it enters none of the totals.
        blueRequire(amountAt(worker, "withholding", at("withholding")) <= paid, C::blueWorkerWithholding,
                    at("withholding"), "Retenção superior ao salário e bônus pagos.");
    }
    return totals;
}

// The provision for receivables as read from the input. In mode "none" the eligible, limit and
// addition amounts stay zero, while the prior reversal is still read and still counts.
struct Provision {
    std::string mode;
    std::int64_t priorReversal = 0;
    std::int64_t eligible = 0;
    std::int64_t limit = 0;
    std::int64_t addition = 0;
    bool reversalInIncome = false;  // the reversal is already in the book income
    bool additionInExpenses = false; // the addition is already among the miscellaneous expenses
};

// Sums the individually assessed receivables into the provision. Each row has to respect its own
// limit, so the requested total cannot pass the limit total.
void readIndividualAssessments(const Json& provision, Provision& out) {
    std::set<std::string> ids;
    const Json rows = rowsAt(provision, "assessments");
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Json& row = rows[index];
        const auto at = [index](std::string_view key) { return blueField("provision.assessments", index, key); };
        constexpr std::string_view basisMessage = "A avaliação individual exige fundamento e limite fiscal documentados.";
        std::optional<std::string> id = textAt(row, "id");
        blueRequire(id.has_value() && !ids.count(*id), C::blueAssessmentBasis, at("id"), basisMessage);
        blueRequire(flagAt(row, "statutory_assessment_confirmed"), C::blueAssessmentBasis,
                    at("statutory_assessment_confirmed"), basisMessage);
        blueRequire(nonBlankTextAt(row, "reference"), C::blueAssessmentBasis, at("reference"), basisMessage);
        ids.insert(*id);
        const std::int64_t receivable = amountAt(row, "receivable", at("receivable"));
        const std::int64_t covered = amountAt(row, "secured_or_recoverable", at("secured_or_recoverable"));
        const std::int64_t statutoryLimit = amountAt(row, "statutory_limit", at("statutory_limit"));
        const std::int64_t requested = amountAt(row, "requested", at("requested"));
        constexpr std::string_view limitMessage = "Avaliação individual excede o recebível não coberto ou limite legal.";
        // The three checks form a chain: receivable minus covered part, then statutory limit, then
        // requested amount, each at least as large as the next. With 800,000 receivable and
        // 300,000 covered, the limit may be 500,000 at most and the request no more than that
        // limit.
        blueRequire(receivable >= covered, C::blueAssessmentLimit, at("secured_or_recoverable"), limitMessage);
        blueRequire(receivable - covered >= statutoryLimit, C::blueAssessmentLimit, at("statutory_limit"),
                    limitMessage);
        blueRequire(statutoryLimit >= requested, C::blueAssessmentLimit, at("requested"), limitMessage);
        // The eligible total takes the whole receivable, without subtracting the covered part.
        out.eligible = addMoney(out.eligible, receivable);
        out.limit = addMoney(out.limit, statutoryLimit);
        out.addition = addMoney(out.addition, requested);
    }
}

// Reads the provision in one of three modes. The mode must be stated even when there is no
// provision, so that a blank section is not taken for zero.
Provision readProvision(const Json& section) {
    const Json provision = subMapAt(section, "provision");
    Provision out;
    blueRequire(textIsOneOf(provision, "mode", {"collective", "individual", "none"}), C::blueProvisionMode,
                blueField("provision.mode"), "Informe a modalidade da provisão; ausência não é zero.");
    // The dereference relies on the mode check just above.
    out.mode = *textAt(provision, "mode");
    out.priorReversal = amountAt(provision, "prior_reversal", blueField("provision.prior_reversal"));
    out.reversalInIncome = flagAt(provision, "prior_already_in_income");
    out.additionInExpenses = flagAt(provision, "addition_already_in_misc");
    if (out.mode == "collective") {
        // The kind of activity must be answered because it selects the rate; a missing answer
        // would otherwise fall to the higher one.
        blueRequire(flagAt(provision, "eligible_confirmed") && answeredAt(provision, "financial_business"),
                    C::blueProvisionReceivables,
                    blueField(flagAt(provision, "eligible_confirmed") ? "provision.financial_business"
                                                                  : "provision.eligible_confirmed"),
                    "Confirme os recebíveis elegíveis e o tipo de atividade.");
        out.eligible = amountAt(provision, "eligible_receivables", blueField("provision.eligible_receivables"));
        const int perThousand = flagAt(provision, "financial_business") ? 33 : 55;
        // The product is formed in 128 bits so that a large amount cannot overflow, and the
        // division drops the fraction. Eligible receivables of 1,234,567 at 55 per thousand give
        // 67,901; at 33 they give 40,740.
        out.limit = static_cast<std::int64_t>(core::Int128(out.eligible) * perThousand / 1000);
        out.addition = amountAt(provision, "requested", blueField("provision.requested"));
        blueRequire(out.addition <= out.limit, C::blueProvisionLimit, blueField("provision.requested"),
                    "A provisão excede o limite de5,5%/3,3%.");
    } else if (out.mode == "individual") {
        readIndividualAssessments(provision, out);
    }
    return out;
}

// The account names accepted on the asset side. The name "loans" is also on the liability list, so
// a key has meaning only together with its side.
constexpr std::string_view balanceAssetKeys[] = {
    "cash", "current_deposit", "term_deposit", "other_deposit", "notes_receivable",
    "accounts_receivable", "securities", "inventory", "prepaid", "loans", "buildings",
    "fixtures", "machines", "vehicles", "tools", "land", "owner_drawings"};
constexpr std::string_view balanceLiabilityKeys[] = {
    "notes_payable", "accounts_payable", "loans", "accrued", "advances", "deposits",
    "allowance", "owner_contribution"};

// True when every account name is on the list. An empty map passes too, which is why
// checkBusinessSide tests for emptiness separately.
template <std::size_t N>
bool keysWithin(const Json& accounts, const std::string_view (&allowed)[N]) {
    for (const auto& item : accounts.items()) {
        bool known = false;
        for (std::string_view key : allowed) known = known || item.key() == key;
        if (!known) return false;
    }
    return true;
}

std::int64_t sumAccounts(const Json& accounts) {
    std::int64_t total = 0;
    for (const auto& item : accounts.items()) total = addMoney(total, yen(item.value()));
    return total;
}

// A missing account counts as zero, so a balance sheet without an allowance line agrees with a
// provision of zero.
std::int64_t accountOrZero(const Json& accounts, std::string_view key) {
    const Json* value = core::find(accounts, key);
    return value == nullptr ? 0 : yen(*value);
}

struct BalanceSide {
    Json assets;
    Json liabilities;
};

// Reads one side of the business balance sheet; the closing side must hold the
// result before the special deduction.
BalanceSide checkBusinessSide(const Json& balance, std::string_view sideKey,
                              std::optional<std::int64_t> closingResult) {
    const std::string sidePath = "balance." + std::string(sideKey);
    const Json side = record(core::find(balance, sideKey));
    BalanceSide out{record(core::find(side, "assets")),
                    record(core::find(side, "liabilities"))};
    // Capital is read as an optional rather than demanded outright, so that a missing or
    // non-integer value is refused with its own field path.
    const Json* capitalValue = core::find(side, "capital");
    const std::optional<std::int64_t> capitalYen = capitalValue ? core::asInt64(*capitalValue) : std::nullopt;
    blueRequire(!out.assets.empty() && !out.liabilities.empty() &&
                    keysWithin(out.assets, balanceAssetKeys) &&
                    keysWithin(out.liabilities, balanceLiabilityKeys) && capitalYen.has_value(),
                C::blueBalanceAccounts, blueField(capitalYen ? sidePath : sidePath + ".capital"),
                "Balanço exige contas e capital inicial/final discriminados.");
    const std::int64_t capital = capitalYen.value_or(0);
    // Capital may be negative; the range allows twelve digits in either direction.
    blueRequire(capital >= -999999999999 && capital <= 999999999999, C::blueBalanceCapital,
                blueField(sidePath + ".capital"), "Capital fora do limite oficial.");
    const std::int64_t assets = sumAccounts(out.assets);
    std::int64_t claims = addMoney(sumAccounts(out.liabilities), capital);
    // The closing capital excludes the year's result, which is added here. Assets of 5,000,000
    // balance with liabilities of 1,200,000, capital of 3,000,000 and a result of 800,000; a loss
    // lowers the sum instead.
    if (closingResult) claims = addMoney(claims, *closingResult);
    blueRequire(claims == assets, C::blueBalanceUnbalanced, blueField(sidePath + ".capital"),
                closingResult
                                      ? "Balanço não fecha: Ativo = Passivo + Capital + resultado antes da dedução Aoiro."
                                      : "Balanço não fecha: Ativo = Passivo + Capital.");
    return out;
}

// Checks both sides of the main balance sheet and ties it to the provision. The result passed in
// must be the one before the special deduction, or the closing side will not balance.
void checkBusinessBalance(const Json& section, const Json& balance, const Provision& provision, bool business,
                          std::int64_t resultBeforeDeduction) {
    const BalanceSide opening = checkBusinessSide(balance, "opening", std::nullopt);
    const BalanceSide closing = checkBusinessSide(balance, "closing", resultBeforeDeduction);
    if (business) {
        // The allowance at opening must be what is reversed this year, and the allowance at
        // closing must be what is newly set aside. The marked field is the opening one if that
        // differs, else the closing one.
        blueRequire(accountOrZero(opening.liabilities, "allowance") == provision.priorReversal &&
                        accountOrZero(closing.liabilities, "allowance") == provision.addition,
                    C::blueBalanceAllowance,
                    blueField(accountOrZero(opening.liabilities, "allowance") == provision.priorReversal
                              ? "balance.closing.liabilities.allowance"
                              : "balance.opening.liabilities.allowance"),
                    "A provisão inicial/final do balanço difere do estorno/constituição.");
        // Only the collective mode takes its base from a single declared amount, which cannot
        // exceed the closing accounts receivable, notes receivable and loans together.
        if (provision.mode == "collective") {
            const std::int64_t receivables =
                addMoney(addMoney(accountOrZero(closing.assets, "accounts_receivable"),
                              accountOrZero(closing.assets, "notes_receivable")),
                       accountOrZero(closing.assets, "loans"));
            blueRequire(receivables >= provision.eligible, C::blueBalanceReceivables,
                        blueField("provision.eligible_receivables"),
                        "Recebíveis elegíveis excedem os créditos discriminados no balanço.");
        }
    }
    blueRequire(flagAt(section, "balance_reviewed"), C::blueBalanceReview, blueField("balance_reviewed"),
                "Confira o balanço antes de concluir.");
}

// The separate rental sheet must balance at opening and closing.
void checkRentalBalance(const Json& section, std::int64_t rentalBook) {
    const Json balance = subMapAt(section, "rental_balance");
    blueRequire(!balance.empty(), C::blueRentalBalanceMissing, blueField("rental_balance"),
                "Informe também o balanço da atividade imobiliária.");
    for (std::string_view sideKey : {std::string_view("opening"), std::string_view("closing")}) {
        const Json side = record(core::find(balance, sideKey));
        const Json assets = record(core::find(side, "assets"));
        const Json liabilities = record(core::find(side, "liabilities"));
        const std::int64_t assetTotal = sumAccounts(assets);
        std::int64_t claims = addMoney(sumAccounts(liabilities), core::requireInt(side, "capital"));
        // As on the business sheet, only the closing side takes in the year's result, here the
        // rental book result before the deduction.
        if (sideKey == "closing") claims = addMoney(claims, rentalBook);
        blueRequire(claims == assetTotal, C::blueRentalBalanceUnbalanced,
                    blueField("rental_balance." + std::string(sideKey) + ".capital"), "O balanço imobiliário não fecha.");
    }
}

} // namespace

// Returns the corrected incomes, the deduction split and the figures behind them. The corrected
// business result is computed before the balance check because the closing side is tested against
// it.
Json aoiro2026(const Json& sectionValue, std::int64_t businessIncome,
               std::optional<std::int64_t> rentalIncome, std::int64_t rentalFallback,
               std::int64_t landInterest, std::int64_t rentalWages, const Json& personalClaims) {
    const Json section = record(sectionValue);
    blueRequire(answeredAt(section, "business_activity") && answeredAt(section, "rental_business_scale"),
                C::blueActivity,
                blueField(answeredAt(section, "business_activity") ? "rental_business_scale" : "business_activity"),
                "Confirme a natureza da atividade empresarial/imobiliária.");
    const bool business = flagAt(section, "business_activity");
    const bool rentalScale = flagAt(section, "rental_business_scale");
    const Json* levelValue = core::find(section, "deduction");
    // A missing or non-integer level becomes 0, which the next check refuses.
    const std::int64_t level = (levelValue ? core::asInt64(*levelValue) : std::nullopt).value_or(0);
    blueRequire(level == 100000 || level == 550000 || level == 650000, C::blueDeductionLevel,
                blueField("deduction"), "Escolha Aoiro 10万,55万 ou65万. / 控除区分を選択してください。");
    blueRequire(flagAt(section, "approval_confirmed"), C::blueApproval, blueField("approval_confirmed"),
                "Confirme a aprovação/validade da opção Aoiro. / 青色申告承認を確認してください。");

    // Checked before readWorkers, which walks this value as a list of claims.
    if (!personalClaims.is_array()) throw core::TypeError("personalClaims: lista esperada");
    const Workers workers = readWorkers(section, personalClaims);
    const Provision provision = readProvision(section);

    // Without a business activity, neither a business income nor a loss may be present, since
    // nothing later could assign it.
    blueRequire(business || businessIncome == 0, C::blueBusinessIncome, blueField("business_activity"),
                "Há rendimento empresarial: confirme a atividade ou corrija o perfil.");
    blueRequire(business || (workers.business.deductible == 0 && workers.business.alreadyRecorded == 0 &&
                             provision.priorReversal == 0 && provision.addition == 0),
                C::blueBusinessItems, blueField("business_activity"),
                "Salários e provisão empresarial exigem atividade empresarial; informe a atividade "
                "imobiliária no familiar quando aplicável.");
    // The part of the provision the books already show. It is used below to cancel the matching
    // entry, so that nothing is counted twice.
    const std::int64_t reversalRecorded = provision.reversalInIncome ? provision.priorReversal : 0;
    const std::int64_t additionRecorded = provision.additionInExpenses ? provision.addition : 0;

    const std::int64_t rentalBook = rentalIncome.value_or(rentalFallback);
    // Wages added back must have been deducted first, so they cannot exceed the wage line of the
    // rental statement.
    blueRequire(workers.rental.alreadyRecorded <= rentalWages, C::blueRentalWages, blueField("workers"),
                "O salário imobiliário já deduzido excede a rubrica salarial da locação.");
    // Replaces the recorded wages by the deductible ones. This book figure is kept for the balance
    // sheets, while the adjusted one below feeds the deduction: a loss of 300,000 with land
    // interest of 200,000 becomes a loss of 100,000, and with 400,000 it stops at zero.
    const std::int64_t rentalBookBefore =
        subMoney(addMoney(rentalBook, workers.rental.alreadyRecorded), workers.rental.deductible);
    // The part of a rental loss that comes from interest on loans for land does not count.
    const std::int64_t rentalBefore =
        rentalBookBefore >= 0 ? rentalBookBefore : std::min<std::int64_t>(addMoney(rentalBookBefore, landInterest), 0);

    // The 100,000 level skips these conditions; the two higher levels need all of them, and
    // 650,000 adds the electronic one.
    if (level != 100000) {
        blueRequire(flagAt(section, "double_entry") && flagAt(section, "on_time") &&
                        flagAt(section, "balance_attached"),
                    C::blueFullConditions, blueField(firstUnticked(section, {"double_entry", "on_time", "balance_attached"})),
                    "55万/65万 exigem partida dobrada, balanço anexado e entrega no prazo.");
        blueRequire(business || rentalScale, C::blueRentalScale, blueField("rental_business_scale"),
                    "Imóvel fora da escala empresarial, sem outra atividade elegível: limite10万.");
        if (level == 650000) {
            blueRequire(textIsOneOf(section, "electronic_route", {"etax", "excellent_books"}) &&
                            flagAt(section, "electronic_requirement_confirmed"),
                        C::blueElectronic,
                        blueField(textIsOneOf(section, "electronic_route", {"etax", "excellent_books"})
                                  ? "electronic_requirement_confirmed"
                                  : "electronic_route"),
                        "65万 exige a condição e-Tax ou escrituração eletrônica legal; não comprova transmissão.");
        }
    }

    // Starts from the book income, undoes what the books already recorded, then applies the full
    // corrections. Income 5,000,000, recorded wages 1,200,000, deductible wages 1,100,000, a
    // reversal of 50,000 already in income and an unrecorded addition of 70,000 give 5,030,000.
    std::int64_t businessBefore = addMoney(businessIncome, workers.business.alreadyRecorded);
    businessBefore = addMoney(businessBefore, provision.priorReversal);
    businessBefore = addMoney(businessBefore, additionRecorded);
    businessBefore = subMoney(businessBefore, workers.business.deductible);
    businessBefore = subMoney(businessBefore, reversalRecorded);
    businessBefore = subMoney(businessBefore, provision.addition);

    const Json balance = subMapAt(section, "balance");
    const bool balanceChecked = !balance.empty();
    // At the 100,000 level the balance sheet is optional, but one that is supplied must still
    // pass. Without a business activity the main sheet closes on the rental book result.
    if (level != 100000 || balanceChecked) {
        checkBusinessBalance(section, balance, provision, business, business ? businessBefore : rentalBookBefore);
    }
    // A second sheet is needed only when both activities count at a higher level; with rental
    // alone, the main sheet has already been tested against the rental result.
    if (rentalScale && business && level != 100000) checkRentalBalance(section, rentalBookBefore);

    // The deduction goes to the rental income first and the remainder to the business income,
    // never above the level in total. At 650,000 with rental 200,000 and business 5,030,000, the
    // split is 200,000 and 450,000. A loss on either side takes no deduction.
    const std::int64_t rentalDeduction = std::min(level, std::max<std::int64_t>(rentalBefore, 0));
    const std::int64_t businessDeduction =
        std::min(level - rentalDeduction, std::max<std::int64_t>(businessBefore, 0));

    Json result = Json::object();
    result["level"] = level;
    result["rental_family_paid"] = workers.rental.paid;
    result["rental_family_deductible"] = workers.rental.deductible;
    result["rental_family_already_recorded"] = workers.rental.alreadyRecorded;
    result["rental_book_before_deduction"] = rentalBookBefore;
    result["family_paid"] = workers.business.paid;
    result["family_deductible"] = workers.business.deductible;
    result["family_already_recorded"] = workers.business.alreadyRecorded;
    result["provision_reversal_already_recorded"] = reversalRecorded;
    result["provision_addition_already_recorded"] = additionRecorded;
    result["provision_reversal"] = provision.priorReversal;
    result["provision_eligible"] = provision.eligible;
    result["provision_limit"] = provision.limit;
    result["provision_addition"] = provision.addition;
    result["business_before_deduction"] = businessBefore;
    result["rental_before_deduction"] = rentalBefore;
    result["rental_deduction"] = rentalDeduction;
    result["business_deduction"] = businessDeduction;
    result["deduction"] = rentalDeduction + businessDeduction;
    // A loss passes through unchanged, as its share of the deduction is zero.
    result["business_income"] = subMoney(businessBefore, businessDeduction);
    result["rental_income"] = subMoney(rentalBefore, rentalDeduction);
    // Tells whether a balance sheet was supplied and passed, which at the 100,000 level may be
    // false.
    result["balance_checked"] = balanceChecked;
    result["export_ready"] = false;
    return result;
}

// Builds a new list and leaves the input as it was. If the blue-return section is missing or is
// not a map, only the carry-forward rows come back.
Json aoiroCarryRows2026(const Json& extensions2026) {
    const Json extensions = record(extensions2026);
    Json rows = rowsAt(extensions, "carryforward");
    const Json* aoiro = core::find(extensions, "aoiro");
    if (aoiro != nullptr && aoiro->is_object()) {
        // Each row is taken by value because it is changed before being moved into the result.
        for (Json row : rowsAt(*aoiro, "prior_losses")) {
            // Both marks are set whatever the row held before, so a prior loss from this section
            // cannot carry another kind.
            core::setKeepingPlace(row, "kind", "blue_net");
            core::setKeepingPlace(row, "blue_return", true);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

} // namespace etax
