#pragma once

// The stable codes of the issues the engine reports, in one table. The
// program routes an issue by its code, never by its words: the words are the
// engine's own record of what went wrong (logs, printed results) and may be
// reworded, the codes may not.

#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"

namespace etax {

enum class IssueCode {
    // The input as a whole.
    inputContract, // a field of the input contract (args: contract, field)
    inputRefused,  // the envelope, the profile kind or the shape of a map
    inputFailure,  // the input could not be read at all
    // The stored books.
    recordsUsage,
    recordsVehicleLifecycle,
    recordsWages,
    recordsBusinessShare,
    recordsClassification,
    recordsInventory,
    recordsAssets,
    recordsRefused,
    // The steps around the return.
    assetSheets,
    foreignDependents,
    inventoryDisasters,
    disposals,
    accounting,
    // The stages of the return.
    returnContract,
    returnBusinessDetails,
    returnSummary,
    returnFamily,
    returnSalary,
    returnSocial,
    returnSalaryAdjustment,
    returnInventory,
    returnRealEstate,
    returnInvestments,
    returnRental,
    returnBlueReturn,
    returnPensions,
    returnDisposals,
    returnCarryforward,
    returnLife,
    returnEarthquake,
    returnMedical,
    returnCasualty,
    returnSettlement,
    // Refusals that name their own cause wherever they are raised.
    blankAmount,
    explicitList,
    expenseDetails,
    businessProfileScope,
    counterpartyRow,
    blueWorkerWithoutRental,
    blueWorkerClaimedAsFamily,
    profileField,
    rentSheet,
    documentDecision,
    employeeWages,
    // The documents.
    paperDocument,
    electronicDocument,
    profileMissing,
    medicalAttachment,
    familyDocuments,
    lossDocuments,
    capitalDocuments,
    // The year's disposals as their own assessment lists them.
    disposalRow,        // one asset's disposal refused (args: asset_id)
    disposalYearReview, // the whole year not yet reviewed
    disposalDocument,   // a sale's or exchange's missing item (args: asset_id, field)
    disposalYearAbsent, // no disposal year to assess
    // The blue-return section's refusals (path: the field refused).
    blueActivity,
    blueDeductionLevel,
    blueApproval,
    blueWorkerIdentity,
    blueWorkerAge,
    blueWorkerConditions,
    blueWorkerMonths,
    blueWorkerActivity,
    blueWorkerWithholding,
    blueProvisionMode,
    blueProvisionReceivables,
    blueProvisionLimit,
    blueAssessmentBasis,
    blueAssessmentLimit,
    blueBalanceAccounts,
    blueBalanceCapital,
    blueBalanceUnbalanced,
    blueBalanceAllowance,
    blueBalanceReceivables,
    blueBalanceReview,
    blueRentalBalanceMissing,
    blueRentalBalanceUnbalanced,
    blueBusinessIncome,
    blueBusinessItems,
    blueRentalWages,
    blueFullConditions,
    blueRentalScale,
    blueElectronic,
    // The shares section's refusals (path: the field refused).
    sharesUnknownField,
    sharesUnconfirmed,
    sharesAccountId,
    sharesAccountBroker,
    sharesAccountKind,
    sharesAccountInstitution,
    sharesAccountReport,
    sharesAccountSimpleWithholding,
    sharesAccountWithholding,
    sharesOperationId,
    sharesOperationKind,
    sharesOperationSecurity,
    sharesOperationRecords,
    sharesOperationNisa,
    sharesOperationQuantity,
    sharesOperationDate,
    sharesSaleBeyondHolding,
    sharesSaleCounterparty,
    sharesSaleSecurityLength,
    sharesSaleDirect,
    sharesDividendId,
    sharesDividendCertificate,
    sharesDividendKind,
    sharesDividendPayer,
    sharesDividendWithholding,
    sharesPriorLossYear,
    // The rental section's refusals (path: the field refused).
    rentalYear,
    rentalUnconfirmed,
    rentalNoProperty,
    rentalPropertyId,
    rentalPropertyDescription,
    rentalContractPeriod,
    rentalRentPeriods,
    rentalRentMonths,
    rentalLedgerMismatch,
    rentalDepreciationAsset,
    rentalDepreciationIncoherent,
    rentalInterestPayee,
    rentalInterestPortion,
    rentalInterestTotal,
    rentalCustomExpenseName,
    rentalForeignBuildingLoss,
    // The personal losses' refusals (path: the field refused).
    casualtyDescription,
    casualtyId,
    casualtyDate,
    casualtyEligibility,
    casualtyOwner,
    casualtyRecoverable,
    casualtyFiveYear,
    // An amount beyond what a money field holds (15 digits, sign apart).
    moneyLimit,
};

struct IssueCodeRow {
    IssueCode code;
    std::string_view name; // as written into results; never changes
};

// Every code the engine can emit, each once.
std::span<const IssueCodeRow> issueCodes();
std::string_view issueCodeName(IssueCode code);

// A refusal that names its own cause. The text stays the engine's worded
// text; the code, the field path and the arguments travel with it.
class CodedRefusal : public core::FormatException {
public:
    CodedRefusal(IssueCode code, std::string path, const std::string& message, core::Json args = core::Json::object());
    IssueCode code() const noexcept { return code_; }
    const std::string& path() const noexcept { return path_; }
    const core::Json& args() const noexcept { return args_; }

private:
    IssueCode code_;
    std::string path_;
    core::Json args_;
};

// One issue as a value.
struct EngineIssue {
    IssueCode code;
    std::string path;
    std::string message;
    core::Json args = core::Json::object();
};

// The issue a caught refusal stands for: its own code when it carries one
// (a CodedRefusal, or an input-contract refusal), else fallback.
EngineIssue issueOf(const std::exception& refusal, IssueCode fallback);

// {"path", "message", "code", "args"}: path is where in the evaluation the
// issue arose, as results always had it; the field the issue concerns, when
// it names one, is args' "field".
core::Json issueJson(const EngineIssue& issue, std::string_view location);

} // namespace etax
