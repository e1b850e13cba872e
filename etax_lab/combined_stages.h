#pragma once

// The stages of the complete 2026 return, in the order CombinedAnnualEngine
// runs them, and the working state they pass on. Each stage reads what the
// earlier ones left in the state and refuses with a FormatException (or the
// shared readers' FiscalInputException / Koa110Exception).

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/json.h"

namespace etax::combined {

struct ReturnState {
    ReturnState(const core::Json& businessArg, const core::Json& baseArg, const core::Json& callerDetailsArg,
                const core::Json& extraArg, bool rules18845Arg, bool rules18846Arg, bool rules18850Arg,
                bool rules18852Arg)
        : business(businessArg), base(baseArg), callerDetails(callerDetailsArg), extra(extraArg),
          rules18845(rules18845Arg), rules18846(rules18846Arg), rules18850(rules18850Arg), rules18852(rules18852Arg) {}

    // The arguments.
    const core::Json& business;
    const core::Json& base;
    const core::Json& callerDetails; // as the caller passed it
    const core::Json& extra;
    const bool rules18845;
    const bool rules18846;
    const bool rules18850;
    const bool rules18852;

    // Frame.
    core::Json rawExtensions = core::Json::object(); // extra.extensions2026 as given
    core::Json details;                              // without family workers under a blue return
    core::Json workingDetails;                       // misc carries the rubrics and employee wages
    core::Json summaryDetails;                       // the summary run's copy
    core::Json social = core::Json::array();         // rows kept for their own stages
    core::Json dependents = core::Json::array();
    core::Json withholdingRows = core::Json::array();
    core::Json extensions = core::Json::object(); // empty unless admitted
    bool blue = false;
    core::Json values = core::Json::object();

    // Identifiers unique across sections.
    std::set<std::string> personIds;
    std::set<std::string> personNames;
    std::set<std::string> slipIds;
    std::set<std::string> employerIds;
    std::set<std::string> socialIds;
    std::set<std::string> insuranceIds;
    std::set<std::string> contractIds;

    // Incomes.
    std::int64_t businessIncome = 0;
    std::int64_t withholdingTotal = 0;
    std::int64_t payrollSocial = 0;
    std::int64_t salaryGross = 0;
    std::int64_t salaryIncome = 0;          // of the salary table
    std::int64_t firstPassSalaryIncome = 0; // after the first adjustment
    std::int64_t finalSalaryIncome = 0;
    bool qualifyingFamily = false;
    core::Json secondAdjustment = core::Json::object();
    std::optional<core::Json> rental;
    std::int64_t rentalOffset = 0;
    std::optional<core::Json> blueResult;
    core::Json pension = core::Json::object();

    // Capital gains, shares and losses.
    core::Json relief = core::Json::object();
    core::Json sales = core::Json::object();
    bool reliefOrSale = false;
    bool separate = false;
    std::optional<core::Json> shares;
    std::int64_t shortNet = 0;
    std::int64_t longNet = 0;
    std::int64_t shareBeforeCarry = 0;
    std::int64_t shareAfterCarry = 0;
    std::optional<core::Json> disposal;
    core::Json offset = core::Json::object();
    std::int64_t ordinaryBeforeCapitalOffset = 0;
    std::int64_t ordinaryTotal = 0;
    core::Json carry = core::Json::object();
    std::int64_t carryOrdinary = 0;
    std::int64_t carryShort = 0;
    std::int64_t carryLong = 0;
    std::int64_t totalIncome = 0;
    std::int64_t ordinaryAfterCarry = 0;
    std::int64_t shortAfterCarry = 0;
    std::int64_t longAfterCarry = 0;
    std::int64_t incomeAfterCarry = 0;
    core::Json currentCarry = core::Json::object();

    // Personal deductions.
    std::int64_t disabilityAmount = 0;
    std::int64_t socialPaid = 0;
    std::int64_t spouseAmount = 0;
    std::int64_t dependentAmount = 0;
    std::int64_t specialRelativeAmount = 0;
    std::int64_t lifeDeduction = 0;
    std::int64_t lifeGeneralPaid = 0;
    std::int64_t lifeCarePaid = 0;
    std::int64_t lifePensionPaid = 0;
    std::int64_t lifeOldGeneralPaid = 0;
    std::int64_t lifeOldPensionPaid = 0;
    std::int64_t earthquakePaid = 0;
    std::int64_t oldDamagePaid = 0;
    std::int64_t earthquakeDeduction = 0;
    std::int64_t medicalPaid = 0;
    std::int64_t medicalCompensated = 0;
    std::int64_t medicalThreshold = 0;
    std::int64_t medicalDeduction = 0;
    core::Json casualty = core::Json::object();
    std::int64_t casualtyDeduction = 0;

    // Tax and settlement.
    std::int64_t basicDeduction = 0;
    std::int64_t deductionsSubtotal = 0;
    std::int64_t totalDeductions = 0;
    std::int64_t ordinaryTaxable = 0;
    std::int64_t shortTaxable = 0;
    std::int64_t longTaxable = 0;
    std::int64_t dividendTaxable = 0;
    std::int64_t shareTaxable = 0;
    std::int64_t separateTax = 0;
    std::int64_t ordinaryTax = 0;
    std::int64_t shareTax = 0;
    std::int64_t dividendTax = 0;
    std::int64_t incomeTax = 0;
    std::int64_t reconstructionTax = 0;
    std::int64_t combinedTax = 0;
    std::int64_t withholding = 0;
    std::int64_t prepayments = 0;
    std::int64_t declarationTax = 0;
    std::int64_t payable = 0;
    std::int64_t refund = 0;

    // The share result's integer under key; 0 without a share result.
    std::int64_t stockValue(const char* key) const;
};

// Frame (combined_annual.cpp).
void readBlueWorkers(ReturnState& state);          // 1
void checkExtraContract(ReturnState& state);       // 2 to 5
void checkBusinessDetails(ReturnState& state);     // 7
void checkAdditionalRubrics(ReturnState& state);   // 8
void foldIntoMisc(ReturnState& state);             // 9
void runSummaryLayer(ReturnState& state);          // 10 and 12
void runRowPages(ReturnState& state);              // 11
void checkExtensionKeys(ReturnState& state);       // 17
core::Json assembleValues(const ReturnState& state); // 43

// Salary, pension, business and rental income (combined_incomes.cpp).
void commercialWithholding(ReturnState& state);    // 14
void salarySlips(ReturnState& state);              // 16
void salaryAdjustmentPersons(ReturnState& state);  // 18
void inventoryReview(ReturnState& state);          // 19
void rentalIncome(ReturnState& state);             // 22
void blueReturn(ReturnState& state);               // 23
void salaryIncome(ReturnState& state);             // 24
void salaryAdjustmentFirstPass(ReturnState& state);  // 25
void pensions(ReturnState& state);                 // 26
void salaryAdjustmentSecondPass(ReturnState& state); // 27

// Personal deductions (combined_deductions.cpp).
void taxpayerDisability(ReturnState& state);       // 6
void personsAndDependants(ReturnState& state);     // 13
void socialContributions(ReturnState& state);      // 15
void spouse(ReturnState& state);                   // 33
void dependantsAndSpecialRelatives(ReturnState& state); // 34
void familyDisability(ReturnState& state);         // 35
void lifeInsurance(ReturnState& state);            // 36
void earthquakeInsurance(ReturnState& state);      // 37
void medicalExpenses(ReturnState& state);          // 39
void selfMedication(ReturnState& state);           // 40
void casualtyLosses(ReturnState& state);           // 41, first half

// Capital gains, separate taxation, shares and losses (combined_capital.cpp).
void reliefsAndSales(ReturnState& state);          // 20
void sharesAndDividends(ReturnState& state);       // 21
void generalDisposals(ReturnState& state);         // 28
void ordinaryIncome(ReturnState& state);           // 29
void combinationGuards(ReturnState& state);        // 30
void lossCarryForward(ReturnState& state);         // 31
void totalIncome(ReturnState& state);              // 32
void incomeAfterCarryForward(ReturnState& state);  // 38
void currentYearLosses(ReturnState& state);        // 41, second half

// Tax computation and settlement (combined_settlement.cpp).
void taxAndSettlement(ReturnState& state);         // 42

// The rule tables, each a function of its own for the tests.

// Salary income of a gross salary; a gross above 8,500,000 needs rules18852.
std::int64_t salaryIncome2026(std::int64_t gross, bool rules18852);
// Special spouse deduction at the taxpayer's income for a checked spouse record.
std::int64_t specialSpouse2026(std::int64_t taxpayerIncome, const core::Json& person);
// The table part of specialSpouse2026: spouse income above 620,000 and at most 1,330,000.
std::int64_t specialSpouseAmount2026(std::int64_t taxpayerIncome, std::int64_t spouseIncome);
// Special relative deduction of a checked person record (age 19 to 22).
std::int64_t specialRelative2026(const core::Json& person);
// The table part of specialRelative2026: income above 620,000 and at most 1,230,000.
std::int64_t specialRelativeAmount2026(std::int64_t income);
// New-regime life insurance deduction of one kind's premiums.
std::int64_t newLifeDeduction2026(std::int64_t paid, bool childLimit, bool rules18845);
// The earthquake deduction: the old damage deduction plus the earthquake premiums, capped.
std::int64_t earthquakeDeduction2026(std::int64_t earthquakePaid, std::int64_t oldDamagePaid, bool rules18845);
// The medical threshold of the income after carry-forward.
std::int64_t medicalThreshold2026(std::int64_t income);
// The disability amount of one family member (kind "special" or another).
std::int64_t familyDisabilityAmount2026(const core::Json& person);
// The disability amount of the taxpayer's own kind.
std::int64_t taxpayerDisabilityAmount2026(const std::string& kind);

} // namespace etax::combined
