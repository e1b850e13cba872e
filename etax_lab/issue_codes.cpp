/*
 * Turns caught exceptions into coded issues, and coded issues into the JSON that results carry.
 * issueOf sorts an exception by its runtime type into an EngineIssue, taking the code from the
 * exception where its type settles one and from the caller's fallback where it does not. issueJson
 * then writes that value out and gets the code's text through issueCodeName, which reads a
 * constant table by position. The table's order is proved at compile time, so a lookup needs
 * neither a search nor any setup call.
 */
#include "etax_lab/issue_codes.h"

#include <array>

#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"

namespace etax {
namespace {

using C = IssueCode;

// A new code needs an enumerator, a row at the same position and a larger array size, all in one
// change. Too many rows do not compile. Too few leave value-initialised rows at the end, whose
// code is 0, and inEnumOrder rejects them: with 135 rows written, row 135 would read as
// inputContract, and 0 is not 135.
constexpr std::array<IssueCodeRow, 136> kCodes = {{
    {C::inputContract, "input_contract"},
    {C::inputRefused, "input_refused"},
    {C::inputFailure, "input_failure"},
    {C::recordsUsage, "records_usage"},
    {C::recordsVehicleLifecycle, "records_vehicle_lifecycle"},
    {C::recordsWages, "records_wages"},
    {C::recordsBusinessShare, "records_business_share"},
    {C::recordsClassification, "records_classification"},
    {C::recordsInventory, "records_inventory"},
    {C::recordsAssets, "records_assets"},
    {C::recordsRefused, "records_refused"},
    {C::assetSheets, "asset_sheets"},
    {C::foreignDependents, "foreign_dependents"},
    {C::inventoryDisasters, "inventory_disasters"},
    {C::disposals, "disposals"},
    {C::accounting, "accounting"},
    {C::returnContract, "return_contract"},
    {C::returnBusinessDetails, "return_business_details"},
    {C::returnSummary, "return_summary"},
    {C::returnFamily, "return_family"},
    {C::returnSalary, "return_salary"},
    {C::returnSocial, "return_social"},
    {C::returnSalaryAdjustment, "return_salary_adjustment"},
    {C::returnInventory, "return_inventory"},
    {C::returnRealEstate, "return_real_estate"},
    {C::returnInvestments, "return_investments"},
    {C::returnRental, "return_rental"},
    {C::returnBlueReturn, "return_blue_return"},
    {C::returnPensions, "return_pensions"},
    {C::returnDisposals, "return_disposals"},
    {C::returnCarryforward, "return_carryforward"},
    {C::returnLife, "return_life"},
    {C::returnEarthquake, "return_earthquake"},
    {C::returnMedical, "return_medical"},
    {C::returnCasualty, "return_casualty"},
    {C::returnSettlement, "return_settlement"},
    {C::blankAmount, "blank_amount"},
    {C::explicitList, "explicit_list"},
    {C::expenseDetails, "expense_details"},
    {C::businessProfileScope, "business_profile_scope"},
    {C::counterpartyRow, "counterparty_row"},
    {C::blueWorkerWithoutRental, "blue_worker_without_rental"},
    {C::blueWorkerClaimedAsFamily, "blue_worker_claimed_as_family"},
    {C::profileField, "profile_field"},
    {C::rentSheet, "rent_sheet"},
    {C::documentDecision, "document_decision"},
    {C::employeeWages, "employee_wages"},
    {C::paperDocument, "paper_document"},
    {C::electronicDocument, "electronic_document"},
    {C::profileMissing, "profile_missing"},
    {C::medicalAttachment, "medical_attachment"},
    {C::familyDocuments, "family_documents"},
    {C::lossDocuments, "loss_documents"},
    {C::capitalDocuments, "capital_documents"},
    {C::disposalRow, "disposal_row"},
    {C::disposalYearReview, "disposal_year_review"},
    {C::disposalDocument, "disposal_document"},
    {C::disposalYearAbsent, "disposal_year_absent"},
    {C::blueActivity, "blue_activity"},
    {C::blueDeductionLevel, "blue_deduction_level"},
    {C::blueApproval, "blue_approval"},
    {C::blueWorkerIdentity, "blue_worker_identity"},
    {C::blueWorkerAge, "blue_worker_age"},
    {C::blueWorkerConditions, "blue_worker_conditions"},
    {C::blueWorkerMonths, "blue_worker_months"},
    {C::blueWorkerActivity, "blue_worker_activity"},
    {C::blueWorkerWithholding, "blue_worker_withholding"},
    {C::blueProvisionMode, "blue_provision_mode"},
    {C::blueProvisionReceivables, "blue_provision_receivables"},
    {C::blueProvisionLimit, "blue_provision_limit"},
    {C::blueAssessmentBasis, "blue_assessment_basis"},
    {C::blueAssessmentLimit, "blue_assessment_limit"},
    {C::blueBalanceAccounts, "blue_balance_accounts"},
    {C::blueBalanceCapital, "blue_balance_capital"},
    {C::blueBalanceUnbalanced, "blue_balance_unbalanced"},
    {C::blueBalanceAllowance, "blue_balance_allowance"},
    {C::blueBalanceReceivables, "blue_balance_receivables"},
    {C::blueBalanceReview, "blue_balance_review"},
    {C::blueRentalBalanceMissing, "blue_rental_balance_missing"},
    {C::blueRentalBalanceUnbalanced, "blue_rental_balance_unbalanced"},
    {C::blueBusinessIncome, "blue_business_income"},
    {C::blueBusinessItems, "blue_business_items"},
    {C::blueRentalWages, "blue_rental_wages"},
    {C::blueFullConditions, "blue_full_conditions"},
    {C::blueRentalScale, "blue_rental_scale"},
    {C::blueElectronic, "blue_electronic"},
    {C::sharesUnknownField, "shares_unknown_field"},
    {C::sharesUnconfirmed, "shares_unconfirmed"},
    {C::sharesAccountId, "shares_account_id"},
    {C::sharesAccountBroker, "shares_account_broker"},
    {C::sharesAccountKind, "shares_account_kind"},
    {C::sharesAccountInstitution, "shares_account_institution"},
    {C::sharesAccountReport, "shares_account_report"},
    {C::sharesAccountSimpleWithholding, "shares_account_simple_withholding"},
    {C::sharesAccountWithholding, "shares_account_withholding"},
    {C::sharesOperationId, "shares_operation_id"},
    {C::sharesOperationKind, "shares_operation_kind"},
    {C::sharesOperationSecurity, "shares_operation_security"},
    {C::sharesOperationRecords, "shares_operation_records"},
    {C::sharesOperationNisa, "shares_operation_nisa"},
    {C::sharesOperationQuantity, "shares_operation_quantity"},
    {C::sharesOperationDate, "shares_operation_date"},
    {C::sharesSaleBeyondHolding, "shares_sale_beyond_holding"},
    {C::sharesSaleCounterparty, "shares_sale_counterparty"},
    {C::sharesSaleSecurityLength, "shares_sale_security_length"},
    {C::sharesSaleDirect, "shares_sale_direct"},
    {C::sharesDividendId, "shares_dividend_id"},
    {C::sharesDividendCertificate, "shares_dividend_certificate"},
    {C::sharesDividendKind, "shares_dividend_kind"},
    {C::sharesDividendPayer, "shares_dividend_payer"},
    {C::sharesDividendWithholding, "shares_dividend_withholding"},
    {C::sharesPriorLossYear, "shares_prior_loss_year"},
    {C::rentalYear, "rental_year"},
    {C::rentalUnconfirmed, "rental_unconfirmed"},
    {C::rentalNoProperty, "rental_no_property"},
    {C::rentalPropertyId, "rental_property_id"},
    {C::rentalPropertyDescription, "rental_property_description"},
    {C::rentalContractPeriod, "rental_contract_period"},
    {C::rentalRentPeriods, "rental_rent_periods"},
    {C::rentalRentMonths, "rental_rent_months"},
    {C::rentalLedgerMismatch, "rental_ledger_mismatch"},
    {C::rentalDepreciationAsset, "rental_depreciation_asset"},
    {C::rentalDepreciationIncoherent, "rental_depreciation_incoherent"},
    {C::rentalInterestPayee, "rental_interest_payee"},
    {C::rentalInterestPortion, "rental_interest_portion"},
    {C::rentalInterestTotal, "rental_interest_total"},
    {C::rentalCustomExpenseName, "rental_custom_expense_name"},
    {C::rentalForeignBuildingLoss, "rental_foreign_building_loss"},
    {C::casualtyDescription, "casualty_description"},
    {C::casualtyId, "casualty_id"},
    {C::casualtyDate, "casualty_date"},
    {C::casualtyEligibility, "casualty_eligibility"},
    {C::casualtyOwner, "casualty_owner"},
    {C::casualtyRecoverable, "casualty_recoverable"},
    {C::casualtyFiveYear, "casualty_five_year"},
    {C::moneyLimit, "money_limit"},
}};

// The table is indexed by the enum: a row out of place is a build error.
constexpr bool inEnumOrder() {
    // Works because the enum sets no explicit values and so counts from 0: inputContract is 0,
    // inputRefused 1, inputFailure 2. A swapped pair or a repeated row fails at its first wrong
    // index.
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        if (static_cast<std::size_t>(kCodes[i].code) != i) return false;
    }
    // Ties the end of the table to the enum: moneyLimit is 135, and 135 + 1 equals the 136 rows.
    // moneyLimit therefore has to stay the last enumerator; one added after it without a row would
    // pass this check and make issueCodeName read beyond the table.
    return static_cast<std::size_t>(C::moneyLimit) + 1 == kCodes.size();
}
static_assert(inEnumOrder(), "issue code rows must follow the enum");

} // namespace

// The span views the constant table itself, so it stays valid for the whole run and callers need
// not copy it.
std::span<const IssueCodeRow> issueCodes() { return kCodes; }

// The index is not checked at run time, so code must be a declared enumerator and not a number
// cast from outside. The view returned points at a string literal and never dangles.
std::string_view issueCodeName(IssueCode code) { return kCodes[static_cast<std::size_t>(code)].name; }

// The message goes to the base class, from which issueOf reads it back through what(); the code,
// path and arguments stay in members. Path and args are taken by value and moved in, so a caller's
// temporary is not copied again.
CodedRefusal::CodedRefusal(IssueCode code, std::string path, const std::string& message, core::Json args)
    : core::FormatException(message), code_(code), path_(std::move(path)), args_(std::move(args)) {}

// The first matching type wins, so the order of the tests is part of the result. The cast needs
// the exception caught by reference: one caught by value as a base type would be sliced and end at
// the plain fallback.
EngineIssue issueOf(const std::exception& refusal, IssueCode fallback) {
    // A refusal that names its own cause passes through whole, and the fallback is ignored.
    if (const auto* coded = dynamic_cast<const CodedRefusal*>(&refusal)) {
        return {coded->code(), coded->path(), coded->what(), coded->args()};
    }
    // Contract refusals share one issue code, inputContract; the contract's own finer code
    // survives only in the arguments.
    if (const auto* contract = dynamic_cast<const FiscalInputException*>(&refusal)) {
        // The field is given both as the issue's path and as the "field" argument, so issueJson
        // finds it already there and adds nothing.
        return {IssueCode::inputContract, contract->path(), contract->what(),
                core::Json{{"contract", contract->code()}, {"field", contract->path()}}};
    }
    // Has to come before the Koa110Exception test, so that a limit breach is reported as
    // moneyLimit and never as the stage the caller was in.
    if (const auto* limit = dynamic_cast<const MoneyLimitExceeded*>(&refusal)) {
        // Wherever it arose, the cause is an amount too large.
        return {IssueCode::moneyLimit, std::string(), limit->what(), core::Json{{"form_rule", limit->code()}}};
    }
    if (const auto* form = dynamic_cast<const Koa110Exception*>(&refusal)) {
        // The fallback says which stage refused and form_rule says which rule. The text from
        // what() begins with that rule's code as well, as Koa110Exception builds it.
        return {fallback, std::string(), form->what(), core::Json{{"form_rule", form->code()}}};
    }
    // With args left out, the member's default applies, which is an empty object and not null.
    return {fallback, std::string(), refusal.what()};
}

// Takes two places: location, where in the evaluation the issue arose, becomes "path", while
// issue.path only ever reaches the output as the "field" argument.
core::Json issueJson(const EngineIssue& issue, std::string_view location) {
    // Arguments that are not an object, such as null, are replaced by an empty one, so the keyed
    // write below is valid and "args" is an object in every result. This is a copy; the issue
    // itself is left unchanged.
    core::Json args = issue.args.is_object() ? issue.args : core::Json::object();
    // A "field" set by whoever raised the issue wins over the path. With path "sales" and empty
    // args the result is {"field": "sales"}; with no path and no such argument the key is absent,
    // not empty.
    if (!issue.path.empty() && !args.contains("field")) args["field"] = issue.path;
    return core::Json{{"path", std::string(location)},
                      {"message", issue.message},
                      {"code", std::string(issueCodeName(issue.code))},
                      {"args", std::move(args)}};
}

} // namespace etax
