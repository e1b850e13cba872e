#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/assets/asset_report.h"
#include "app/books/entry_gap.h"
#include "app/declaration/engine_issue.h"
#include "app/declaration/etax_blank_fields.h"
#include "app/declaration/pending_target.h"
#include "app/reports/report_data.h"
#include "app/store/entry.h"
#include "core/json.h"

namespace app {

class EtaxLedgerProjection;

// The label of the button that opens the target.
std::string pendingTargetLabel(PendingTarget target);
// The section's title that items of the target carry.
std::string pendingTargetTitle(PendingTarget target);
// The value's text form, "PendingTarget." and its name.
std::string_view pendingTargetName(PendingTarget target);
// The section of a deduction row kind (salary for any other kind).
PendingTarget rowTarget(std::string_view kind);
// "Saúde e pensão (¥ 120.000): falta tipo de contribuição, …".
std::string deductionGapTitle(const DeductionGap& gap);

// One thing that still blocks (or, optional, may weaken) the return.
struct PendingItem {
    std::string title;
    std::string detail;
    PendingTarget target = PendingTarget::information;
    std::vector<std::string> fields; // field keys the opened section marks red
    core::Json row;                  // null, a row position, or a wage row's or asset's id
    bool optional = false;
};

// The row position an item names, however the number was stored (a whole
// number not below 0); none for any other row.
std::optional<std::size_t> rowPosition(const PendingItem& item);

// What the pending checks read of a loaded projection and of the page's
// readiness. Pointers stay owned by the caller; a null summary or report
// counts as empty.
struct PendingFacts {
    const core::Json* input = nullptr;  // the engine input, when the projection built one
    const core::Json* result = nullptr; // the engine's result map
    // The projection's own issues and the engine's, each with its code: an
    // issue leads where its code's route says (issue_routes.h).
    const std::vector<EngineIssue>* ownIssues = nullptr;
    const std::vector<EngineIssue>* engineIssues = nullptr;
    const DeclarationSummary* summary = nullptr;
    const AssetInventoryReport* assetReport = nullptr;
    bool hasCompany = false;
    bool salaryOnly = false;
    bool accountingReady = true;
    bool assetsReady = true;
    bool inventoryReady = true;
    // Of "opening_inventory", "closing_inventory", "household_consumption",
    // those the statement has no value for, in that order.
    std::vector<std::string> missingInventory;
    bool wagesReady = true;
    std::int64_t wagesRecorded = 0;
    bool personalReady = false; // the taxpayer registration is complete
    bool ready = false;         // everything a confirmation needs
};

// The pending items of a declaration, in the order the checks raise them:
// taxpayer data, scope, prepayments, bad debts, incomplete rows, the books
// against the profile, assets, wages, rentals, customers, suppliers and
// paid rent, other revenue, the remaining issues, and then the optional
// sections left empty. draft is the page's draft ("input", "scope_confirmed").
std::vector<PendingItem> pendingItems(const PendingFacts& facts, const core::Json& draft);

// Entry id -> why the declaration needs the entry reviewed, in the order
// the entries were marked; an entry has one reason, the first.
using ReviewReasons = std::vector<std::pair<std::string, EntryGap>>;

// What the review reasons read of a loaded projection.
struct ReviewFacts {
    int year = 0;
    const std::vector<Entry>* entries = nullptr; // every entry of the books
    const DeclarationSummary* summary = nullptr;
    const std::vector<EngineIssue>* ownIssues = nullptr;    // the projection's, with their codes
    const std::vector<EngineIssue>* engineIssues = nullptr; // the engine's, with their codes
    // Vehicle operations left out of the figures for want of their vehicle.
    const std::unordered_set<std::string>* unbookedVehicleOperations = nullptr;
    bool salaryOnly = false;
    bool accountingReady = true;
    bool wagesReady = true;
};

// The urgent reasons when there are any or urgentOnly is set, else the
// detailed ones.
ReviewReasons reviewReasons(const ReviewFacts& facts, bool urgentOnly = false);
// The entries of reviewReasons without urgentOnly, in its order.
std::vector<std::string> historyReviewIds(const ReviewFacts& facts);
// The entries of the urgent reasons alone.
std::vector<std::string> urgentReviewIds(const ReviewFacts& facts);

// The same, read off a loaded projection.
ReviewFacts reviewFactsOf(const EtaxLedgerProjection& projection);
ReviewReasons reviewReasons(const EtaxLedgerProjection& projection, bool urgentOnly = false);
std::vector<std::string> historyReviewIds(const EtaxLedgerProjection& projection);
std::vector<std::string> urgentReviewIds(const EtaxLedgerProjection& projection);

// What the pending checks read of a loaded projection; the readiness of
// the taxpayer registration and of the whole return is the page's to give.
PendingFacts pendingFactsOf(const EtaxLedgerProjection& projection, bool personalReady, bool ready);

// The ids of the entries the summary places on the wages line, in its
// order; entries without an id are skipped.
std::vector<std::string> wageEntryIds(const DeclarationSummary& summary);

} // namespace app
