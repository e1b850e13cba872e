#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/assets/depreciation.h"
#include "app/store/entry.h"
#include "app/store/entry_view.h"
#include "app/store/fixed_asset.h"

namespace app {

// Whether an entry counts in the year's fiscal view with what is left of it.
// An entry that carries a vehicle operation always does, whatever its amount:
// the stock it moves is counted through it (an opening marker of 0, a
// transfer to own assets below 0, a disposal or scrap for 0). Any other only
// while something of it is left.
bool countsInFiscalView(const Entry& entry, std::int64_t amountLeft) noexcept;

// The fixed assets of one calendar year: one row per asset in use in the
// year, the problems that keep an asset's figures out of the totals, and the
// figures the statements take from the asset book. Built in one step, never
// stored; build a new one when anything changes.
class AssetInventoryReport {
public:
    AssetInventoryReport(std::vector<FixedAsset> assets, bool blueReturn, const std::vector<Entry>& entries,
                         std::int64_t year);
    // The same over a view of the books (a template only so that "{}" still
    // means no entries).
    template <std::same_as<EntryView> View>
    AssetInventoryReport(std::vector<FixedAsset> assets, bool blueReturn, const View& entries, std::int64_t year)
        : assets_(std::move(assets)), year_(year) {
        build(blueReturn, linkedIn(entries));
    }

    const std::vector<FixedAsset>& assets() const noexcept { return assets_; }
    std::int64_t year() const noexcept { return year_; }
    const std::vector<AssetYear>& rows() const noexcept { return rows_; }
    // Asset id -> its problem texts joined by one space, in processing order.
    // Each is already worded for the user; the declaration routes every one
    // of them by this code, to the asset's record.
    static constexpr std::string_view problemCode = "asset_record";
    const std::vector<std::pair<std::string, std::string>>& problems() const noexcept { return problems_; }
    const std::string* problemOf(std::string_view assetId) const noexcept;

    // The rows whose asset has no problem, in row order.
    std::vector<const AssetYear*> validRows() const;
    bool complete() const noexcept { return problems_.empty(); }
    // Business charges of the valid rows: depreciated assets, and assets
    // expensed at once (method immediate).
    std::int64_t depreciation() const;
    std::int64_t directExpenses() const;
    std::array<std::int64_t, 12> monthly() const;
    // Asset amounts of the balance sheet by category, in first-occurrence
    // order; side "opening" or "closing". None unless the report is complete
    // and every asset is wholly in business use and none is pooled.
    std::optional<std::vector<std::pair<std::string, std::int64_t>>> balanceAmounts(std::string_view side) const;
    // The entries as the tax statements see them: payments less the shares
    // assets took of them, then one supplies expense per small asset
    // expensed at once.
    std::vector<Entry> fiscalEntries(const std::vector<Entry>& entries) const;
    // The same entries as a view over the given one, which it keeps alive:
    // an entry no asset takes a share of is the view's own entry, the others
    // are copies with the amount left.
    std::shared_ptr<const EntryView> fiscalView(std::shared_ptr<const EntryView> entries) const;

private:
    // The entries the assets name as their payments, by id.
    std::unordered_map<std::string, const Entry*> linkedIn(const std::vector<Entry>& entries) const;
    std::unordered_map<std::string, const Entry*> linkedIn(const EntryView& entries) const;
    void build(bool blueReturn, const std::unordered_map<std::string, const Entry*>& byId);
    // The supplies expense of each small asset expensed at once.
    std::vector<Entry> smallAssetExpenses() const;

    std::vector<FixedAsset> assets_;
    std::int64_t year_;
    std::vector<AssetYear> rows_;
    std::vector<std::pair<std::string, std::string>> problems_;
};

} // namespace app
