/*
 * Evaluates one annual return from its JSON inputs and gives either a full table of values or an
 * empty table with one issue. A fixed chain of stages works on a shared ReturnState: early ones
 * check the input and run the expanded engine, later ones add income, deductions and tax, and the
 * last copies the state into the output table. Stages read what earlier ones stored, so their
 * order is part of the calculation. The first refusal ends the run and is given the code of the
 * stage it came from unless it already names its own.
 */
#include "etax_lab/combined_annual.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/combined_business.h"
#include "etax_lab/combined_stages.h"
#include "etax_lab/employee_wages_2026.h"
#include "etax_lab/expanded_annual_engine.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/issue_codes.h"
#include "etax_lab/koa110_adapter.h"

namespace etax {

namespace combined {

namespace {

using core::Json;

// Each of these must be found in extra. Beyond them checkExtraContract admits loss_profile, and
// disposal_year or extensions2026 only when the matching rule flag is on.
constexpr std::array<std::string_view, 14> requiredExtraKeys = {
    "salaries",         "life",           "earthquake",          "special_spouse",
    "special_relatives", "under16",       "disability",          "medical",
    "medical_applicable", "special_spouse_applicable", "extra_expenses", "business_details",
    "all_slips_complete", "all_personal_claims_complete"};

// The exact key set of extra_expenses. foldIntoMisc sums this same list, so a key added here is
// both demanded from the caller and counted as an expense.
constexpr std::array<std::string_view, 10> rubricKeys = {
    "outsourcing", "bad_debts",     "interest",      "business_taxes",     "shipping",
    "communications", "advertising", "entertainment", "property_insurance", "employee_welfare"};

constexpr std::array<std::string_view, 14> extensionKeys = {
    "birth",           "pensions",           "self_medication",     "salary_adjustment", "carryforward",
    "inventory_review", "inventory_disasters", "personal_casualties", "asset_reliefs",     "rental",
    "real_estate_sales", "investments",       "aoiro",               "aoiro_inactive"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Business, base and the rule flag are the same on every call; only the details differ between the
// summary run and the row pages.
ExpandedResult secondLayer(const ReturnState& state, const Json& details) {
    return ExpandedAnnualEngine().evaluate(state.business, state.base, details, state.rules18845);
}

// A result that is not allowed must carry at least one issue, since the first is read
// unconditionally. That first issue supplies code, path and arguments, while the message joins the
// texts of them all.
void requireAllowed(const ExpandedResult& result) {
    if (result.allowed()) return;
    const EngineIssue& first = result.codedIssues().front();
    throw CodedRefusal(first.code, first.path, core::join(result.issues(), "; "), first.args);
}

// The second layer's page limits of its row lists.
struct RowPage {
    const char* key;
    std::size_t rows;
};
constexpr std::array<RowPage, 3> rowPages = {{{"social", 3}, {"dependents", 4}, {"withholding", 4}}};

} // namespace

// Without a share section every figure reads as 0; with one, the key must exist in it.
std::int64_t ReturnState::stockValue(const char* key) const {
    return shares ? shares->at(key).get<std::int64_t>() : 0;
}

// Chooses the details that the later stages see. Missing or null extensions count as an empty
// object. This runs before the keys of extra are checked and does not look at the rule flag; the
// extensions that depend on the flag are set later by checkExtensionKeys.
void readBlueWorkers(ReturnState& state) {
    const Json& extensions = valueAt(state.extra, "extensions2026");
    state.rawExtensions = extensions.is_null() ? Json::object() : record(extensions);
    if (valueAt(state.rawExtensions, "aoiro").is_object()) {
        // Family workers of a blue return are paid through its own section.
        state.details = copyRecord(state.callerDetails);
        // The list is emptied on a copy, so callerDetails keeps its workers.
        state.details["workers"] = Json::array();
    } else {
        state.details = state.callerDetails;
    }
}

void checkExtraContract(ReturnState& state) {
    const Json& extra = state.extra;
    // The loop over the items runs only for an object. Unknown keys and missing keys both clear
    // the same flag, so they end in one shared message.
    bool admitted = extra.is_object();
    if (admitted) {
        for (const auto& item : extra.items()) {
            const std::string& key = item.key();
            admitted = admitted && (among(requiredExtraKeys, key) || key == "loss_profile" ||
                                    (key == "disposal_year" && state.rules18850) ||
                                    (key == "extensions2026" && state.rules18852));
        }
        for (auto key : requiredExtraKeys) admitted = admitted && core::find(extra, key) != nullptr;
    }
    require(admitted, "Contrato combinado incompleto ou campo desconhecido.");
    require(flagAt(extra, "all_slips_complete") && flagAt(extra, "all_personal_claims_complete"),
            "Comprovantes anuais/deduções pessoais incompletos.");
    // The answer and the section must agree both ways: true with a null medical section is
    // refused, and so is false with a section filled in. The spouse check below follows the same
    // rule.
    require(answeredAt(extra, "medical_applicable") &&
                flagAt(extra, "medical_applicable") == !valueAt(extra, "medical").is_null(),
            "Aplicabilidade médica desconhecida/contraditória.");
    require(answeredAt(extra, "special_spouse_applicable") &&
                flagAt(extra, "special_spouse_applicable") == !valueAt(extra, "special_spouse").is_null(),
            "Aplicabilidade de cônjuge especial desconhecida/contraditória.");
}

void checkBusinessDetails(ReturnState& state) {
    validateBusinessDetail(state.business, record(valueAt(state.extra, "business_details")));
}

// Equal size together with every expected key leaves no room for an unknown one: ten keys with one
// misspelt fail the lookup, and eleven keys fail the size test.
void checkAdditionalRubrics(ReturnState& state) {
    const Json rubrics = record(valueAt(state.extra, "extra_expenses"));
    bool exact = rubrics.size() == rubricKeys.size();
    for (auto key : rubricKeys) exact = exact && core::find(rubrics, key) != nullptr;
    require(exact, "Rubricas adicionais desconhecidas/ausentes.");
}

// Builds workingDetails as a copy, so state.details keeps the misc amount that was given. With
// misc at 50,000, rubrics adding up to 30,000 and wages of 200,000, the working misc becomes
// 280,000.
void foldIntoMisc(ReturnState& state) {
    state.workingDetails = copyRecord(state.details);
    const Json rubrics = record(valueAt(state.extra, "extra_expenses"));
    std::int64_t rubricTotal = 0;
    for (auto key : rubricKeys) rubricTotal = addMoney(rubricTotal, amountAt(rubrics, key));
    // Employees' wages are a line of their own on both statements; the
    // calculation counts them with the other expenses.
    const std::int64_t wages = employeeWageTotal(record(valueAt(state.extra, "business_details")));
    // The second layer checks that its six items add up to the expenses
    // excluding depreciation, which include the rubrics and the wages.
    Json expenses = record(valueAt(state.workingDetails, "expenses"));
    expenses["misc"] = addMoney(addMoney(amountAt(expenses, "misc"), rubricTotal), wages);
    state.workingDetails["expenses"] = std::move(expenses);
}

// Runs the second layer once with the three row lists emptied and prepayments at 0, so a list
// longer than its page limit cannot cause a refusal here. The full lists stay in the state for
// runRowPages. The values returned become the base of the output table, which assembleValues later
// extends and partly overwrites.
void runSummaryLayer(ReturnState& state) {
    state.social = records(valueAt(state.details, "social"));
    state.dependents = records(valueAt(state.details, "dependents"));
    state.withholdingRows = records(valueAt(state.details, "withholding"));
    state.summaryDetails = copyRecord(state.workingDetails);
    state.summaryDetails["social"] = Json::array();
    state.summaryDetails["dependents"] = Json::array();
    state.summaryDetails["withholding"] = Json::array();
    state.summaryDetails["prepayments"] = 0;
    const ExpandedResult summary = secondLayer(state, state.summaryDetails);
    requireAllowed(summary);
    state.values = summary.values();
    state.businessIncome = state.values.at("business_income").get<std::int64_t>();
}

// Passes each list through the second layer in pieces that its page limits accept, with the other
// two lists left empty. Nine dependents go in as 4, 4 and 1, and an empty list makes no call. The
// values of these runs are dropped; what counts is whether one of them refuses.
void runRowPages(ReturnState& state) {
    for (const RowPage& page : rowPages) {
        // A key other than the first two falls through to the withholding rows, so a new entry in
        // rowPages needs its own branch here.
        const Json& rows = std::string_view(page.key) == "social"       ? state.social
                           : std::string_view(page.key) == "dependents" ? state.dependents
                                                                        : state.withholdingRows;
        for (std::size_t start = 0; start < rows.size(); start += page.rows) {
            Json details = copyRecord(state.summaryDetails);
            Json slice = Json::array();
            for (std::size_t i = start; i < std::min(rows.size(), start + page.rows); ++i) slice.push_back(rows[i]);
            details[page.key] = std::move(slice);
            requireAllowed(secondLayer(state, details));
        }
    }
}

// Sets the extensions and the blue flag for the stages that follow. Without rules18852, or when
// the given value is not an object, the extensions are empty and blue is false. An object under
// "aoiro" is also the test by which readBlueWorkers empties the workers, so the two conditions
// have to change together.
void checkExtensionKeys(ReturnState& state) {
    const Json& given = valueAt(state.extra, "extensions2026");
    state.extensions = state.rules18852 && given.is_object() ? record(given) : Json::object();
    for (const auto& item : state.extensions.items()) {
        require(among(extensionKeys, item.key()),
                "Modalidade adicional ainda não implementada; nenhum valor será ignorado.");
    }
    state.blue = valueAt(state.extensions, "aoiro").is_object();
}

namespace {

void put(Json& values, const std::string& key, std::int64_t value) { core::setKeepingPlace(values, key, value); }

void putFrom(Json& values, const std::string& key, const Json& source, const char* sourceKey) {
    put(values, key, source.at(sourceKey).get<std::int64_t>());
}

// Copied from the blue result with a prefix, so "level" is written as "aoiro_level". Every key
// must exist in that result.
constexpr std::array<const char*, 18> blueKeys = {
    "level",           "rental_family_paid",  "rental_family_deductible",
    "rental_family_already_recorded", "rental_book_before_deduction", "family_paid",
    "family_already_recorded",        "family_deductible",            "provision_reversal",
    "provision_reversal_already_recorded", "provision_addition_already_recorded", "provision_limit",
    "provision_addition", "business_before_deduction", "rental_before_deduction",
    "rental_deduction",   "business_deduction",        "deduction"};

constexpr std::array<const char*, 8> pensionKeys = {
    "pension_gross",          "pension_income",           "private_pension_gross",
    "private_pension_income", "inherited_pension_received", "inherited_pension_exempt",
    "pension_withholding",    "pension_social"};

// Halves a gain and drops the odd unit, while a loss passes through whole: 100,001 gives 50,000
// and -100,001 stays as it is.
std::int64_t halvedWhenPositive(std::int64_t value) { return value > 0 ? value / 2 : value; }

} // namespace

// Starts from the summary run's values and writes the final figures over them, so a key not
// written here keeps the summary's amount. Optional sections add their keys only when their flag
// or result is set. It calculates little itself and expects the earlier stages to have filled the
// state.
Json assembleValues(const ReturnState& s) {
    Json values = s.values;
    if (s.blue) {
        const Json& blue = *s.blueResult;
        // For a blue return the state's figure replaces the one from the summary run; otherwise
        // the summary's figure stays.
        put(values, "business_income", s.businessIncome);
        for (const char* key : blueKeys) putFrom(values, std::string("aoiro_") + key, blue, key);
        // The loss is written as a positive amount: a total income of -300,000 gives 300,000, and
        // zero or a profit gives 0.
        put(values, "aoiro_current_loss", s.totalIncome < 0 ? -s.totalIncome : 0);
        const bool carryback = textIsOneOf(valueAt(s.extensions, "aoiro"), "loss_action", {"carryback_request"});
        put(values, "aoiro_carryback_requested", carryback ? 1 : 0);
    }
    if (s.disposal) {
        const Json& d = *s.disposal;
        putFrom(values, "capital_short_gain", d, "short_gain");
        putFrom(values, "capital_long_gain", d, "long_gain");
        putFrom(values, "capital_short_deduction", d, "short_deduction");
        putFrom(values, "capital_long_deduction", d, "long_deduction");
        putFrom(values, "capital_short_income", d, "short_income");
        putFrom(values, "capital_long_income", d, "long_income");
        putFrom(values, "capital_income_before_offset", s.offset, "capital_income_before_ordinary_offset");
        const std::int64_t shortAfter = s.offset.at("short_after_offset").get<std::int64_t>();
        const std::int64_t longAfter = s.offset.at("long_after_offset").get<std::int64_t>();
        // The sign is judged on short and long income together, before any offset. A net loss is
        // reported as it stood before the offset against ordinary income. Otherwise the short part
        // counts in full and a positive long part by half: 100,000 short and 300,000 long after
        // the offset give 250,000.
        const bool netLoss =
            addMoney(d.at("short_income").get<std::int64_t>(), d.at("long_income").get<std::int64_t>()) < 0;
        put(values, "capital_income",
            netLoss ? s.offset.at("capital_income_before_ordinary_offset").get<std::int64_t>()
                    : addMoney(shortAfter, halvedWhenPositive(longAfter)));
        put(values, "ordinary_before_capital_offset", s.ordinaryBeforeCapitalOffset);
        putFrom(values, "ordinary_after_capital_offset", s.offset, "ordinary_after_offset");
        put(values, "capital_short_after_offset", shortAfter);
        put(values, "capital_long_after_offset", longAfter);
        putFrom(values, "asset_loss_adjustment", d, "scrap_loss_adjustment");
    }
    if (s.rules18852) put(values, "carryforward_deduction", s.carry.at("deduction").get<std::int64_t>());
    if (!rowsAt(s.extensions, "carryforward").empty()) {
        put(values, "carry_ordinary", s.carryOrdinary);
        put(values, "carry_short", s.carryShort);
        put(values, "carry_long", s.carryLong);
    }
    if (s.rental) {
        const Json& rental = *s.rental;
        if (s.blue) putFrom(values, "aoiro_rental_book_income", rental, "income");
        putFrom(values, "rental_revenue", rental, "revenue");
        putFrom(values, "rental_expenses", rental, "expenses");
        // A blue return reports the state's rentalOffset here and keeps the rental section's own
        // income under aoiro_rental_book_income. For other returns that own income is reported
        // directly, beside the offset figure in the next key.
        put(values, "rental_income", s.blue ? s.rentalOffset : rental.at("income").get<std::int64_t>());
        put(values, "rental_income_offset", s.rentalOffset);
        putFrom(values, "rental_land_interest", rental, "land_interest");
    }
    if (s.separate) {
        // Revenue is the sum of the relief part and the sales part; the relief part alone is
        // written again further down as relief_short_revenue and relief_long_revenue.
        put(values, "separate_short_revenue", addMoney(s.relief.at("short_revenue").get<std::int64_t>(),
                                                     s.sales.at("sales_short_revenue").get<std::int64_t>()));
        put(values, "separate_long_revenue", addMoney(s.relief.at("long_revenue").get<std::int64_t>(),
                                                    s.sales.at("sales_long_revenue").get<std::int64_t>()));
        put(values, "separate_short_gain", s.shortNet);
        put(values, "separate_long_gain", s.longNet);
        putFrom(values, "separate_short_before_offset", s.sales, "short_before_offset");
        putFrom(values, "separate_long_before_offset", s.sales, "long_before_offset");
        put(values, "separate_short_after_carry", s.shortAfterCarry);
        put(values, "separate_long_after_carry", s.longAfterCarry);
        putFrom(values, "separate_loss_not_offsettable", s.sales, "loss_not_offsettable");
    }
    if (s.rules18852) {
        put(values, "income_after_carryforward", s.incomeAfterCarry);
        for (const char* key : pensionKeys) putFrom(values, key, s.pension, key);
        // Adds up the income counted beside pension_income: rental, business, salary, private
        // pension, separate gains and shares before their carry-forward. The salary part is the
        // first-pass figure, not the final salary income that is written to salary_income below.
        std::int64_t otherIncome = addMoney(s.rentalOffset, s.businessIncome);
        otherIncome = addMoney(otherIncome, s.firstPassSalaryIncome);
        otherIncome = addMoney(otherIncome, s.pension.at("private_pension_income").get<std::int64_t>());
        otherIncome = addMoney(addMoney(otherIncome, s.shortNet), s.longNet);
        put(values, "pension_other_income", addMoney(otherIncome, s.shareBeforeCarry));
        putFrom(values, "salary_family_adjustment", s.secondAdjustment, "salary_family_adjustment");
        putFrom(values, "salary_pension_adjustment", s.secondAdjustment, "salary_pension_adjustment");
        putFrom(values, "salary_income", s.secondAdjustment, "salary_income");
    }
    put(values, "salary_gross", s.salaryGross);
    // This has the last word on salary_income and replaces the amount put under rules18852 above.
    put(values, "salary_income", s.finalSalaryIncome);
    std::int64_t adjustments = 0;
    if (s.rules18852) {
        adjustments = addMoney(s.secondAdjustment.at("salary_family_adjustment").get<std::int64_t>(),
                             s.secondAdjustment.at("salary_pension_adjustment").get<std::int64_t>());
    }
    // The deduction is worked out backwards from gross and final income. The two adjustments have
    // keys of their own and are taken out so that they are not counted here as well: 5,000,000
    // gross, 3,460,000 final income and 100,000 of adjustments give 1,440,000.
    put(values, "salary_deduction", subMoney(subMoney(s.salaryGross, s.finalSalaryIncome), adjustments));

    put(values, "total_income", s.totalIncome);
    put(values, "basic_deduction", s.basicDeduction);
    // pension_social is read whatever the rule flag says, so s.pension must hold that key even
    // when the other pension keys are not written. The payroll part is included in this sum and
    // also shown by itself in the next key.
    put(values, "social_deduction",
        addMoney(addMoney(s.socialPaid, s.pension.at("pension_social").get<std::int64_t>()), s.payrollSocial));
    put(values, "payroll_social", s.payrollSocial);
    put(values, "spouse_deduction", s.spouseAmount);
    put(values, "dependent_deduction", s.dependentAmount);
    put(values, "special_relative_deduction", s.specialRelativeAmount);
    put(values, "life_deduction", s.lifeDeduction);
    put(values, "life_general_paid", s.lifeGeneralPaid);
    put(values, "life_care_paid", s.lifeCarePaid);
    put(values, "life_pension_paid", s.lifePensionPaid);
    // The two old-contract amounts, like old_damage_paid below, are written only when positive, so
    // a reader of the table has to take a missing key as zero.
    if (s.lifeOldGeneralPaid > 0) put(values, "life_old_general_paid", s.lifeOldGeneralPaid);
    if (s.lifeOldPensionPaid > 0) put(values, "life_old_pension_paid", s.lifeOldPensionPaid);
    put(values, "earthquake_paid", s.earthquakePaid);
    if (s.oldDamagePaid > 0) put(values, "old_damage_paid", s.oldDamagePaid);
    put(values, "earthquake_deduction", s.earthquakeDeduction);
    put(values, "medical_paid", s.medicalPaid);
    put(values, "medical_compensated", s.medicalCompensated);
    put(values, "medical_threshold", s.medicalThreshold);
    put(values, "medical_deduction", s.medicalDeduction);
    put(values, "casualty_deduction", s.casualtyDeduction);

    const std::int64_t disasterCarry = s.currentCarry.at("disaster_carry").get<std::int64_t>();
    const std::int64_t casualtyCarry = s.currentCarry.at("casualty_carry").get<std::int64_t>();
    // One carry of at least 1 brings in all four keys. With no disaster carry and a casualty carry
    // of 80,000, current_disaster_carry is still written, as 0.
    if (disasterCarry >= 1 || casualtyCarry >= 1) {
        put(values, "current_disaster_carry", disasterCarry);
        putFrom(values, "current_disaster_loss", s.currentCarry, "disaster_loss");
        put(values, "current_casualty_carry", casualtyCarry);
        putFrom(values, "current_lost_deficit", s.currentCarry, "lost_ordinary_deficit");
    }
    // Read without a condition, so s.casualty must hold these three amounts even for a return with
    // no casualty.
    putFrom(values, "casualty_damage", s.casualty, "damage");
    putFrom(values, "casualty_insurance", s.casualty, "insurance");
    putFrom(values, "casualty_disaster_expenses", s.casualty, "disaster_expenses");
    put(values, "disability_deduction", s.disabilityAmount);

    put(values, "deductions_subtotal", s.deductionsSubtotal);
    put(values, "total_deductions", s.totalDeductions);
    put(values, "taxable_income", s.ordinaryTaxable);
    put(values, "income_tax", s.incomeTax);
    // The relief gains repeat the after-carry figures already written under the separate_ keys, so
    // they are not limited to the relief section; the two relief revenues are.
    if (s.separate) {
        put(values, "ordinary_total_income", s.ordinaryTotal);
        put(values, "relief_short_gain", s.shortAfterCarry);
        put(values, "relief_long_gain", s.longAfterCarry);
        putFrom(values, "relief_short_revenue", s.relief, "short_revenue");
        putFrom(values, "relief_long_revenue", s.relief, "long_revenue");
        put(values, "relief_short_taxable", s.shortTaxable);
        put(values, "relief_long_taxable", s.longTaxable);
        put(values, "ordinary_income_tax", s.ordinaryTax);
        put(values, "relief_income_tax", s.separateTax);
    }
    if (s.shares) {
        // Written whenever the section exists, zeros included: the share
        // statements compare their own figures with these.
        put(values, "stock_general_revenue", s.stockValue("unlisted_proceeds"));
        put(values, "stock_listed_revenue", s.stockValue("listed_proceeds"));
        put(values, "stock_dividend_revenue", s.stockValue("dividend_gross"));
        put(values, "stock_general_income", s.stockValue("unlisted_income"));
        put(values, "stock_listed_income", s.stockValue("listed_income"));
        put(values, "stock_dividend_income", s.stockValue("dividend_after_offset"));
        put(values, "stock_taxable", s.shareTaxable);
        put(values, "stock_dividend_taxable", s.dividendTaxable);
        put(values, "stock_tax", s.shareTax);
        put(values, "stock_dividend_tax", s.dividendTax);
        put(values, "stock_carry_used", s.stockValue("carry_used_gain"));
        put(values, "stock_dividend_carry_used", s.stockValue("carry_used_dividend"));
        put(values, "stock_carry_forward", s.stockValue("carry_forward"));
        put(values, "stock_account_withholding", s.stockValue("account_withholding"));
        put(values, "stock_withholding", s.stockValue("withholding"));
    }
    put(values, "reconstruction_tax", s.reconstructionTax);
    put(values, "combined_tax", s.combinedTax);
    put(values, "withholding", s.withholding);
    put(values, "prepayments", s.prepayments);
    put(values, "declaration_tax", s.declarationTax);
    put(values, "payable", s.payable);
    put(values, "refund", s.refund);
    // Covers every entry, including those kept from the summary run, so each key put into the
    // table has to hold a money amount.
    for (const auto& item : values.items()) checkXmlMoney(item.value());
    return values;
}

namespace {

// A stage's refusal that does not name its own cause is the stage's: the code
// says which part of the return refused, whatever the words.
template <class Stage>
void stage(IssueCode code, Stage&& run, ReturnState& state) {
    try {
        run(state);
    } catch (const CodedRefusal&) {
        // This handler has to stay ahead of the others, so that a cause named deeper down is
        // passed on untouched.
        throw;
    } catch (const core::FormatException& refusal) {
        // The stage's code is handed to issueOf with the refusal, and the resulting issue is
        // thrown again as a CodedRefusal. The two handlers below do the same for their exception
        // types.
        const EngineIssue issue = issueOf(refusal, code);
        throw CodedRefusal(issue.code, issue.path, issue.message, issue.args);
    } catch (const FiscalInputException& refusal) {
        const EngineIssue issue = issueOf(refusal, code);
        throw CodedRefusal(issue.code, issue.path, issue.message, issue.args);
    } catch (const Koa110Exception& refusal) {
        const EngineIssue issue = issueOf(refusal, code);
        throw CodedRefusal(issue.code, issue.path, issue.message, issue.args);
    }
}

Json evaluateReturn(ReturnState& state) {
    // Has to come first because it fills state.details, which foldIntoMisc and runSummaryLayer
    // read.
    stage(IssueCode::returnBlueReturn, readBlueWorkers, state); // 1
    stage(IssueCode::returnContract, checkExtraContract, state); // 2 to 5
    stage(IssueCode::returnFamily, taxpayerDisability, state); // 6
    stage(IssueCode::returnBusinessDetails, checkBusinessDetails, state); // 7
    stage(IssueCode::returnBusinessDetails, checkAdditionalRubrics, state); // 8
    // Stands after the rubric check, whose keys it sums, and before the summary run, which copies
    // the workingDetails made here.
    stage(IssueCode::returnBusinessDetails, foldIntoMisc, state); // 9
    stage(IssueCode::returnSummary, runSummaryLayer, state); // 10, 12
    // Needs the row lists and summaryDetails that the summary run has just stored.
    stage(IssueCode::returnSummary, runRowPages, state); // 11
    stage(IssueCode::returnFamily, personsAndDependants, state); // 13
    stage(IssueCode::returnSalary, commercialWithholding, state); // 14
    stage(IssueCode::returnSocial, socialContributions, state); // 15
    stage(IssueCode::returnSalary, salarySlips, state); // 16
    // The extensions and the blue flag get their values here, so a stage that depends on either
    // belongs below this line.
    stage(IssueCode::returnContract, checkExtensionKeys, state); // 17
    stage(IssueCode::returnSalaryAdjustment, salaryAdjustmentPersons, state); // 18
    stage(IssueCode::returnInventory, inventoryReview, state); // 19
    stage(IssueCode::returnRealEstate, reliefsAndSales, state); // 20
    stage(IssueCode::returnInvestments, sharesAndDividends, state); // 21
    stage(IssueCode::returnRental, rentalIncome, state); // 22
    stage(IssueCode::returnBlueReturn, blueReturn, state); // 23
    stage(IssueCode::returnSalary, salaryIncome, state); // 24
    // The salary adjustment is split around pensions: pension_other_income counts the first-pass
    // salary income, while the adjustments in the output come from the second one.
    stage(IssueCode::returnSalaryAdjustment, salaryAdjustmentFirstPass, state); // 25
    stage(IssueCode::returnPensions, pensions, state); // 26
    stage(IssueCode::returnSalaryAdjustment, salaryAdjustmentSecondPass, state); // 27
    stage(IssueCode::returnDisposals, generalDisposals, state); // 28
    stage(IssueCode::returnSettlement, ordinaryIncome, state); // 29
    stage(IssueCode::returnSettlement, combinationGuards, state); // 30
    stage(IssueCode::returnCarryforward, lossCarryForward, state); // 31
    stage(IssueCode::returnSettlement, totalIncome, state); // 32
    stage(IssueCode::returnFamily, spouse, state); // 33
    stage(IssueCode::returnFamily, dependantsAndSpecialRelatives, state); // 34
    stage(IssueCode::returnFamily, familyDisability, state); // 35
    stage(IssueCode::returnLife, lifeInsurance, state); // 36
    stage(IssueCode::returnEarthquake, earthquakeInsurance, state); // 37
    stage(IssueCode::returnSettlement, incomeAfterCarryForward, state); // 38
    stage(IssueCode::returnMedical, medicalExpenses, state); // 39
    stage(IssueCode::returnMedical, selfMedication, state); // 40
    stage(IssueCode::returnCasualty, casualtyLosses, state); // 41
    stage(IssueCode::returnCarryforward, currentYearLosses, state);
    stage(IssueCode::returnSettlement, taxAndSettlement, state); // 42
    Json values;
    // The lambda carries the table out by reference, because stage returns nothing. Running it as
    // a stage gives a refusal raised during assembly a settlement code too.
    stage(IssueCode::returnSettlement, [&values](ReturnState& s) { values = assembleValues(s); }, state); // 43
    return values;
}

} // namespace

} // namespace combined

ExpandedResult CombinedAnnualEngine::evaluate(const core::Json& business, const core::Json& base,
                                              const core::Json& details, const core::Json& extra, bool rules18845,
                                              bool rules18846, bool rules18850, bool rules18852) const {
    std::vector<EngineIssue> issues;
    try {
        // The state is built inside the try, so a refusal raised while building it also becomes an
        // issue.
        combined::ReturnState state(business, base, details, extra, rules18845, rules18846, rules18850,
                                    rules18852);
        return ExpandedResult(combined::evaluateReturn(state), {});
    } catch (const core::FormatException& refusal) {
        // returnContract is the fallback for a refusal raised outside a stage. Only the three
        // exception types handled here turn into issues; an unrelated one, such as std::bad_alloc,
        // reaches the caller.
        issues.push_back(issueOf(refusal, IssueCode::returnContract));
    } catch (const FiscalInputException& refusal) {
        issues.push_back(issueOf(refusal, IssueCode::returnContract));
    } catch (const Koa110Exception& refusal) {
        issues.push_back(issueOf(refusal, IssueCode::returnContract));
    }
    // A refused return gives an empty table and not the amounts reached so far, and its list holds
    // the single refusal that stopped the run.
    return ExpandedResult(core::Json::object(), std::move(issues));
}

} // namespace etax
