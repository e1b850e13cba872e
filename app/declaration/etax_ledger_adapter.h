#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/assets/asset_report.h"
#include "app/declaration/engine_issue.h"
#include "app/declaration/projection_books.h"
#include "app/reports/fiscal_view.h"
#include "app/reports/report_data.h"
#include "app/store/activity.h"
#include "app/store/business.h"
#include "core/yen.h"
#include "app/store/entry_list.h"
#include "app/store/entry_view.h"
#include "app/store/fixed_asset.h"
#include "app/store/ledger.h"
#include "app/store/vehicles.h"
#include "core/json.h"

namespace app {

namespace projection {
class EntryIndex;
struct DisposalAllocation;
struct WagesCheck;
} // namespace projection

// Reads, in this order: the business record, the entries, the assets, the
// vehicles, the year's fiscal map and the activities. The store's failures
// pass on.
DeclarationBooks readDeclarationBooks(Ledger& ledger, int year);

// One ledger and one declaration draft projected into the tax engine's
// input for a fiscal year, evaluated, with what the declaration workspace
// shows and guards: the year's entries and statement lines, the asset
// report, readiness flags, the problems found (issues), the engine's result
// and a stamp of the data the result rests on.
//
// Built afresh for every use and loaded once. Never changes the books or
// the draft (it works on copies). Only 2026 is projected into an engine
// input; the checks of the books run for any year. Everything set by load
// must not be read before it (core::StateError).
class EtaxLedgerProjection {
public:
    EtaxLedgerProjection(Ledger ledger, int year, core::Json draft, bool preview = false);

    // Reads the books through the ledger and projects them.
    void load();
    // Projects books already read. A failing read or draft data of an
    // unexpected shape (core::TypeError) end it.
    void load(const DeclarationBooks& books);

    // Evaluates an engine input and takes the placeholder blocks of the last
    // load out of the result (the draft forms evaluate their own inputs).
    core::Json evaluate(const core::Json& input) const;

    // --- Constructor values ---------------------------------------------
    const Ledger& ledger() const noexcept { return ledger_; }
    int year() const noexcept { return year_; }
    const core::Json& draft() const noexcept { return draft_; }
    bool preview() const noexcept { return preview_; }
    bool loaded() const noexcept { return loaded_; }

    // --- Set by load ------------------------------------------------------
    // Every entry of the books as read.
    const EntryList& entries() const;
    // The business record; none without "empresa.json".
    const std::optional<Business>& company() const;
    const AssetInventoryReport& assetReport() const;
    const DeclarationSummary& summary() const;
    // The year's saved fiscal map.
    const core::Json& recordedFiscal() const;
    // The commercial entries as the declaration counts them (amounts less
    // disposal allocations, categories as chosen), rental entries excluded.
    const EntryView& fiscalEntries() const;
    // The year's fiscal view of those entries, which every line reads.
    const FiscalView& fiscalView() const;

    // The engine input built and its result; none for a year other than 2026
    // and when there is nothing to project.
    const std::optional<core::Json>& input() const noexcept { return input_; }
    const std::optional<core::Json>& result() const noexcept { return result_; }
    // Problems found, in the order of load: fixed Portuguese texts of the
    // projection, the asset report's texts in the user's language, then the
    // engine's messages.
    const std::vector<std::string>& issues() const noexcept { return issues_; }
    // The engine's issues among them, with their codes, in the same order.
    const std::vector<EngineIssue>& engineIssues() const noexcept { return engineIssues_; }
    // The projection's and the asset report's among them, with their codes
    // (own_issue_codes.h), in the same order.
    const std::vector<EngineIssue>& ownIssues() const noexcept { return ownIssues_; }
    const std::set<std::string>& rentalAssetIds() const noexcept { return rentalAssetIds_; }
    const std::vector<Entry>& rentalEntries() const noexcept { return rentalEntries_; }
    // Ids of the vehicle operations whose vehicle record is missing: left
    // out of every figure, each one a reason to review the books.
    const std::unordered_set<std::string>& unbookedVehicleOperations() const noexcept {
        return unbookedVehicleOperations_;
    }
    // SHA-256 of the year, the books, the fiscal map and the draft.
    const std::string& confirmedStamp() const noexcept { return confirmedStamp_; }

    // The preview input holds made-up rows or amounts: its forms are drafts.
    bool usesPlaceholders() const noexcept { return usesPlaceholders_; }
    // Opening inventory, closing inventory and own use all have a value.
    bool inventoryReady() const noexcept { return inventoryReady_; }
    // The wage rows or blue-return workers account for the wages line.
    bool wagesReady() const noexcept { return wagesReady_; }
    std::int64_t wageRowsTotal() const noexcept { return wageRowsTotal_; }
    // A blue return's family workers counted in expenses: their links to
    // the wage entries are sound, and the wages they account for.
    bool familyLinksSound() const noexcept { return familyLinksSound_; }
    std::int64_t familyWagesLinked() const noexcept { return familyWagesLinked_; }
    // Of those, the pay booked as 専従者給与 (outside the wages line).
    std::int64_t familySalaryBooked() const noexcept { return familySalaryBooked_; }
    // What the employees' rows must make up: the wages line less the family
    // pay booked on it.
    std::int64_t employeeWagesRecorded() const {
        return (core::Yen(wagesRecorded()) - core::Yen(familyWagesLinked_) + core::Yen(familySalaryBooked_)).value();
    }
    // The blue-return worker links and balance-sheet asset totals agree
    // with the books.
    bool aoiroReady() const noexcept { return aoiroReady_; }
    // The paper document was taken out of the result.
    bool paperWithheld() const noexcept { return paperWithheld_; }
    bool wagePlaceholder() const noexcept { return wagePlaceholder_; }
    bool rentPlaceholder() const noexcept { return rentPlaceholder_; }

    // --- Derived (after load) ---------------------------------------------
    // The draft's own input is salary-only.
    bool salaryOnly() const;
    bool accountingReady() const;
    bool assetsReady() const;
    // The statement's wages line, 0 without one.
    std::int64_t wagesRecorded() const;
    // An "other revenue" stored in the draft that the books do not bear out.
    std::optional<std::int64_t> typedOtherRevenue() const;
    // The report's depreciation less that of the rental's assets.
    std::int64_t businessDepreciation() const;

private:
    struct Loaded;

    const Loaded& loadedState() const;
    // The stages of a business return's engine input after the books are
    // counted: the statement, its rows and the evaluation.
    void projectBusiness(core::Json& input, const DeclarationBooks& books, projection::EntryIndex& entryById,
                         const projection::DisposalAllocation& disposals, const core::Json* rental,
                         std::int64_t depreciation, bool accounting, bool assets);
    void projectBlue(core::Json& blue, const projection::WagesCheck& wages, const DeclarationSummary& lines);
    void standInPreview(core::Json& input, bool blue, std::int64_t wagesLine);
    void addOwnIssue(std::string_view code, std::string message);
    void addEngineIssue(EngineIssue issue);
    void addResultIssues();

    Ledger ledger_;
    int year_;
    core::Json draft_;
    bool preview_;
    bool loaded_ = false;

    std::shared_ptr<const Loaded> state_;
    std::optional<core::Json> input_;
    std::optional<core::Json> result_;
    std::vector<std::string> issues_;
    std::vector<EngineIssue> engineIssues_;
    std::vector<EngineIssue> ownIssues_;
    std::set<std::string> rentalAssetIds_;
    std::vector<Entry> rentalEntries_;
    std::unordered_set<std::string> unbookedVehicleOperations_;
    std::string confirmedStamp_;
    bool usesPlaceholders_ = false;
    bool inventoryReady_ = false;
    bool wagesReady_ = true;
    std::int64_t wageRowsTotal_ = 0;
    bool familyLinksSound_ = true;
    std::int64_t familyWagesLinked_ = 0;
    // The family pay booked as 専従者給与 (part of the linked pay), and the
    // year's entries of that account.
    std::int64_t familySalaryBooked_ = 0;
    std::vector<std::string> familySalaryEntries_;
    bool aoiroReady_ = true;
    bool paperWithheld_ = false;
    bool wagePlaceholder_ = false;
    bool rentPlaceholder_ = false;
};

} // namespace app
