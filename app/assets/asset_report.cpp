/*
 * Turns the asset book and the payments of the books into the yearly figures the tax statements
 * take. The calculating happens at construction: the payments the assets name are looked up, what
 * the assets take of each is added up, and each asset in use gets a row and, where needed, one
 * joined problem text. The sums then read only rows whose asset has no problem. Two further
 * methods rewrite the books themselves: they take the assets' shares off the payments and append
 * an expense for each small asset expensed at once. The rows and problems do not change after
 * construction, so pointers into them can be handed out.
 */
#include "app/assets/asset_report.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/assets/asset_calculation.h"
#include "app/i18n/app_language.h"
#include "app/store/finance.h"
#include "core/text.h"

namespace app {

namespace {

using depreciation_detail::yearOf;

// Held against the summed cost of the year's blueImmediate assets; a total of exactly 3,000,000
// still passes.
constexpr std::int64_t kSpecialRuleLimit = 3'000'000;

// Per payment id, what all the given assets take of it (the cost stands in
// for a payment that no entry has).
std::unordered_map<std::string, std::int64_t> allocatedTotals(
    const std::vector<FixedAsset>& assets, const std::unordered_map<std::string, const Entry*>& byId) {
    // Assets disposed of earlier or not yet in use count here too, because assets of different
    // years can share one payment. Two assets taking 60,000 and 50,000 give 110,000 for that id,
    // which build() then compares with the payment.
    std::unordered_map<std::string, std::int64_t> totals;
    for (const FixedAsset& asset : assets) {
        for (const std::string& id : asset.purchaseEntryIds) {
            const auto found = byId.find(id);
            const std::int64_t share =
                found == byId.end() ? asset.allocation(id, asset.cost) : asset.allocation(id, found->second->amount);
            totals[id] = addYen(totals[id], share);
        }
    }
    return totals;
}

// The entries that the assets name as their payments, by id (a later entry
// of the same id wins); an id no entry has is left out. Only those are
// looked up: big books have few of them.
template <class Entries>
std::unordered_map<std::string, const Entry*> linkedEntries(const std::vector<FixedAsset>& assets,
                                                            const Entries& entries) {
    // Each wanted id is seeded with null, so one pass over the entries is enough; seeds still null
    // at the end are erased and callers never meet a null pointer. The pointers lead into the
    // caller's entries and hold only while those stay in place.
    std::unordered_map<std::string, const Entry*> byId;
    for (const FixedAsset& asset : assets)
        for (const std::string& id : asset.purchaseEntryIds) byId.emplace(id, nullptr);
    if (byId.empty()) return byId;
    for (const Entry& entry : entries) {
        // An entry without an id is no payment, even if an asset names an empty id; that link then
        // counts as missing.
        if (entry.id.empty()) continue;
        if (const auto found = byId.find(entry.id); found != byId.end()) found->second = &entry;
    }
    std::erase_if(byId, [](const auto& item) { return item.second == nullptr; });
    return byId;
}

// Walks the entries as the tax statements see them: kept(entry, amount) for
// each one that still counts, with what the linked assets leave of it.
template <class Entries, class Kept>
void forEachFiscal(const std::vector<FixedAsset>& assets, const Entries& entries, Kept kept) {
    // The shares of all given assets come off, also of those with a problem or without a row this
    // year.
    std::unordered_map<std::string, std::vector<const FixedAsset*>> linkedAssets;
    for (const FixedAsset& asset : assets) {
        for (const std::string& id : asset.purchaseEntryIds) linkedAssets[id].push_back(&asset);
    }
    for (const Entry& entry : entries) {
        std::int64_t taken = 0;
        if (!linkedAssets.empty() && !entry.id.empty()) {
            if (const auto it = linkedAssets.find(entry.id); it != linkedAssets.end()) {
                for (const FixedAsset* asset : it->second) taken = addYen(taken, asset->allocation(entry.id, entry.amount));
            }
        }
        // A stock marker moves stock, not money: no asset takes it, the value
        // it sets travels in its basis, and the transfer of a stock vehicle to
        // a fixed asset is negative by design, leaving purchases and stock.
        const bool stockMarker = entry.vehicleKind && entry.vehicleKind->starts_with("stock-");
        // A payment of 150,000 with 120,000 taken goes on as 30,000. One taken wholly is dropped,
        // so that the cost of the asset does not count as a purchase as well.
        if (!countsInFiscalView(entry, entry.amount - taken)) continue;
        kept(entry, entry.amount - taken, stockMarker);
    }
}

} // namespace

bool countsInFiscalView(const Entry& entry, std::int64_t amountLeft) noexcept {
    return amountLeft > 0 || entry.vehicleId.has_value();
}

AssetInventoryReport::AssetInventoryReport(std::vector<FixedAsset> assets, bool blueReturn,
                                           const std::vector<Entry>& entries, std::int64_t year)
    : assets_(std::move(assets)), year_(year) {
    // linkedIn() reads assets_, which the initialiser list has already filled; the parameter is
    // moved from by now. The map of pointers is not kept, so the entries need not outlive the
    // constructor.
    build(blueReturn, linkedIn(entries));
}

std::unordered_map<std::string, const Entry*> AssetInventoryReport::linkedIn(const std::vector<Entry>& entries) const {
    return linkedEntries(assets_, entries);
}

std::unordered_map<std::string, const Entry*> AssetInventoryReport::linkedIn(const EntryView& entries) const {
    return linkedEntries(assets_, entries);
}

void AssetInventoryReport::build(bool blueReturn, const std::unordered_map<std::string, const Entry*>& byId) {
    const std::int64_t year = year_;
    const auto totals = allocatedTotals(assets_, byId);
    std::int64_t specialTotal = 0;
    // The total has to be known before the first row, since going over the limit flags each asset
    // in it: costs of 2,000,000 and 1,000,001 give both the problem.
    for (const FixedAsset& asset : assets_) {
        if (asset.method == DepreciationMethod::blueImmediate && yearOf(asset.useDate) == year) {
            specialTotal = addYen(specialTotal, asset.cost);
        }
    }

    rows_.reserve(assets_.size());
    for (const FixedAsset& asset : assets_) {
        if (yearOf(asset.useDate) > year) continue;
        // A disposed asset has no row after its disposal year, except a pooled one, whose
        // three-year charge runs on regardless.
        if (asset.disposalDate && yearOf(*asset.disposalDate) < year && asset.method != DepreciationMethod::pooled) {
            continue;
        }
        AssetYear row = calculateAsset(asset, year, blueReturn);
        std::vector<std::string> texts;
        if (row.problem) texts.push_back(*row.problem);
        // Flags instead of texts, so that an asset with several faulty payments gets each message
        // once.
        bool overAllocated = false, missing = false, notCommercial = false;
        for (const std::string& id : asset.purchaseEntryIds) {
            const auto found = byId.find(id);
            if (found == byId.end()) {
                missing = true;
                continue;
            }
            const Entry& entry = *found->second;
            // at() finds every id, because allocatedTotals() added those of all assets. The total
            // spans the assets, so each row that shares an overdrawn payment is flagged, not just
            // the last one.
            if (entry.amount < totals.at(id)) overAllocated = true;
            if (entry.isIncome || entry.usage != Usage::commercial) notCommercial = true;
        }
        if (overAllocated) texts.push_back(tr("O rateio dos bens ultrapassa o valor de um pagamento. Confira os vínculos."));
        if (missing) {
            texts.push_back(
                tr("Um pagamento vinculado foi excluído ou ainda não chegou pela sincronização. Confira o vínculo."));
        }
        if (notCommercial) texts.push_back(tr("O vínculo precisa ser um pagamento comercial."));
        if (asset.method == DepreciationMethod::blueImmediate && yearOf(asset.useDate) == year &&
            specialTotal > kSpecialRuleLimit) {
            texts.push_back(tr("Os bens cadastrados na regra especial excedem o limite anual de ¥3.000.000. Confira "
                               "quais bens usarão outra modalidade."));
        }
        // The row stays in rows() whatever its problems; the item in problems_ is what keeps it
        // out of validRows() and makes complete() false.
        rows_.push_back(std::move(row));
        if (!texts.empty()) problems_.emplace_back(asset.id, core::join(texts, " "));
    }
}

// The pointer leads into problems_ and must not outlive the report. Null also comes back for an
// asset without a row this year.
const std::string* AssetInventoryReport::problemOf(std::string_view assetId) const noexcept {
    for (const auto& [id, text] : problems_) {
        if (id == assetId) return &text;
    }
    return nullptr;
}

// The pointers lead into rows_, so they must not outlive the report. Rows are matched to problems
// by asset id.
std::vector<const AssetYear*> AssetInventoryReport::validRows() const {
    std::unordered_set<std::string> withProblem;
    for (const auto& [id, text] : problems_) withProblem.insert(id);
    std::vector<const AssetYear*> valid;
    for (const AssetYear& row : rows_) {
        if (!withProblem.count(row.asset.id)) valid.push_back(&row);
    }
    return valid;
}

// Takes each method but immediate, so a blueImmediate asset counts as depreciation although it is
// charged in one go. Together with directExpenses() this covers each valid row exactly once.
std::int64_t AssetInventoryReport::depreciation() const {
    std::int64_t sum = 0;
    for (const AssetYear* row : validRows()) {
        if (row->asset.method != DepreciationMethod::immediate) sum = addYen(sum, row->businessCharge);
    }
    return sum;
}

std::int64_t AssetInventoryReport::directExpenses() const {
    std::int64_t sum = 0;
    for (const AssetYear* row : validRows()) {
        if (row->asset.method == DepreciationMethod::immediate) sum = addYen(sum, row->businessCharge);
    }
    return sum;
}

// Index 0 is January. Depreciated assets and those expensed at once are added together here.
std::array<std::int64_t, 12> AssetInventoryReport::monthly() const {
    std::array<std::int64_t, 12> sum{};
    for (const AssetYear* row : validRows()) {
        for (std::size_t m = 0; m < 12; ++m) sum[m] += row->monthly[m];
    }
    return sum;
}

std::optional<std::vector<std::pair<std::string, std::int64_t>>> AssetInventoryReport::balanceAmounts(
    std::string_view side) const {
    if (!complete()) return std::nullopt;
    for (const AssetYear& row : rows_) {
        const FixedAsset& a = row.asset;
        if (displayedPercentHundredths(a, year_) != 10'000) return std::nullopt;
        // The opening value comes out of the year before, so that year's business share must be
        // whole too (10,000 hundredths are 100 percent). An asset first used this year has no such
        // year to check.
        if (yearOf(a.useDate) < year_ && displayedPercentHundredths(a, year_ - 1) != 10'000) return std::nullopt;
        if (a.method == DepreciationMethod::pooled) return std::nullopt;
    }
    std::vector<std::pair<std::string, std::int64_t>> amounts;
    for (const AssetYear* row : validRows()) {
        const std::string category(row->asset.assetKind().category);
        std::int64_t value = row->closing;
        // An asset first used this year was not on the books on 1 January, so its opening counts
        // as 0 although the row holds the value its calculation started from. A side other than
        // "opening" gives the closing value.
        if (side == "opening") value = yearOf(row->asset.useDate) == year_ ? 0 : row->opening;
        auto it = std::find_if(amounts.begin(), amounts.end(), [&](const auto& p) { return p.first == category; });
        if (it == amounts.end()) {
            amounts.emplace_back(category, value);
        } else {
            it->second = addYen(it->second, value);
        }
    }
    return amounts;
}

std::vector<Entry> AssetInventoryReport::fiscalEntries(const std::vector<Entry>& entries) const {
    std::vector<Entry> out;
    out.reserve(entries.size());
    forEachFiscal(assets_, entries, [&out](const Entry& entry, std::int64_t amount, bool stockMarker) {
        // Filled field by field: what is not named here keeps its default, so a new Entry field
        // reaches the statements only when it is added here.
        Entry copy;
        copy.amount = amount;
        copy.description = entry.description;
        copy.isIncome = entry.isIncome;
        copy.date = entry.date;
        copy.contact = entry.contact;
        copy.category = entry.category;
        copy.activityId = entry.activityId;
        copy.id = entry.id;
        copy.usage = entry.usage;
        copy.vehicleId = entry.vehicleId;
        copy.vehicleKind = entry.vehicleKind;
        copy.vehicleStockCost = entry.vehicleStockCost;
        copy.tradeGroup = entry.tradeGroup;
        copy.businessPercent = entry.businessPercent;
        if (stockMarker) copy.vehicleBasis = entry.vehicleBasis;
        copy.cashMovement = true;
        copy.reconciled = false;
        out.push_back(std::move(copy));
    });
    for (Entry& expense : smallAssetExpenses()) out.push_back(std::move(expense));
    return out;
}

std::shared_ptr<const EntryView> AssetInventoryReport::fiscalView(std::shared_ptr<const EntryView> entries) const {
    auto out = std::make_shared<EntryView>();
    out->reserve(entries->size());
    forEachFiscal(assets_, *entries, [&out](const Entry& entry, std::int64_t amount, bool) {
        if (amount == entry.amount) return out->push_back(entry);
        Entry left = entry;
        left.amount = amount;
        out->push_back(std::move(left));
    });
    for (Entry& expense : smallAssetExpenses()) out->push_back(std::move(expense));
    // Comes last because the loop above still reads through the pointer, which is moved away here.
    out->keep(std::move(entries));
    return out;
}

std::vector<Entry> AssetInventoryReport::smallAssetExpenses() const {
    std::vector<Entry> out;
    for (const AssetYear* row : validRows()) {
        // A charge of 0 makes no expense, as in the years after the first, where yearFigures()
        // charges an immediate asset nothing.
        if (row->asset.method != DepreciationMethod::immediate || row->businessCharge <= 0) continue;
        Entry expense;
        expense.description = tr("Bem de pequeno valor · {0}", {row->asset.name});
        expense.amount = row->businessCharge;
        expense.isIncome = false;
        // Only the month of use is kept; the day is set to the first.
        expense.date = core::DateTime::local(int(year_), int(depreciation_detail::monthOf(row->asset.useDate)), 1);
        expense.category = "消耗品費";
        expense.usage = Usage::commercial;
        expense.cashMovement = true;
        expense.reconciled = false;
        expense.vehicleStockCost = false;
        out.push_back(std::move(expense));
    }
    return out;
}

} // namespace app
