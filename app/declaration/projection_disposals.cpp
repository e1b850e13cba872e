/*
 * Gathers the facts of the assets disposed of in the year, reconciles them with the book entries
 * they name, and stores what is left of those entries. The facts decide which ledger rows are
 * handed over, so they are complete before the reconciliation runs. Its issues come first; the
 * scrap loss check then adds its own, and it needs the remainders to be stored already.
 */
#include "app/declaration/projection_disposals.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

#include "etax_lab/disposal_ledger_reconciliation.h"

namespace app::projection {

namespace {

using core::Json;

// Fixed Portuguese whatever the language, as the projection's other texts.
constexpr const char* scrapLoss = "Perda já registrada: confira um vínculo exclusivo e integral com a despesa original.";

// Every text and key anywhere in a value.
void collectNames(const Json& value, std::unordered_set<std::string>& names) {
    // Keys count as well as texts, so an entry id is found on either side of a map. Numbers,
    // booleans and null are passed over.
    if (value.is_string()) {
        names.insert(value.get<std::string>());
    } else if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            names.insert(key);
            collectNames(item, names);
        }
    } else if (value.is_array()) {
        for (const Json& item : value) collectNames(item, names);
    }
}

// The reconciliation's ledger rows of the entries that the disposal facts
// name anywhere. An entry no fact names keeps its whole amount whatever the
// reconciliation finds, so the rows of big books are not handed over whole.
Json ledgerRowsNamedBy(const Json& facts, EntryIndex& entryById) {
    std::unordered_set<std::string> names;
    collectNames(facts, names);
    // The set holds a name once however often the facts repeat it, and in no fixed order. Texts
    // that are no entry's id, such as a kind, find nothing and drop out.
    std::vector<const Entry*> named;
    for (const std::string& name : names)
        if (const Entry* found = entryById.find(name)) named.push_back(found);
    // In book order (the entries lie in one list).
    std::sort(named.begin(), named.end(), std::less<const Entry*>());
    Json rows = Json::array();
    for (const Entry* found : named) {
        const Entry& entry = *found;
        rows.push_back({{"id", entry.id},
                        {"amount", entry.amount},
                        {"year", localYear(entry)},
                        {"is_income", entry.isIncome},
                        {"business", entry.usage == Usage::commercial}});
    }
    return rows;
}

} // namespace

std::int64_t DisposalAllocation::remainingOf(const Entry& entry) const {
    // A stored remainder of 0 is a real result, so the fallback depends on the id being absent and
    // not on the value.
    const auto found = remaining.find(entry.id);
    return found != remaining.end() ? found->second : entry.amount;
}

DisposalAllocation allocateDisposals(const std::vector<FixedAsset>& assets, const Json& draft, EntryIndex& entries,
                                     int year) {
    DisposalAllocation allocation;
    if (const Json* stored = requiredMapOrNone(draft, "dispositions")) allocation.dispositions = *stored;
    const Json& dispositions = allocation.dispositions;
    // An asset without stored facts gets an empty map, so the reads that follow find nothing.
    // Stored facts that are not a map throw.
    auto dispositionOf = [&](const std::string& assetId) -> Json {
        const Json* facts = requiredMapOrNone(dispositions, assetId);
        return facts ? *facts : Json::object();
    };

    Json disposalFacts = Json::array();
    for (const FixedAsset& asset : assets) {
        if (!disposedIn(asset, year)) continue;
        Json facts;
        Json kind, proceeds, expenses;
        if (reliefRole(asset) == "source") {
            // The dereference holds because reliefRole gives "source" only when the relief record
            // exists and is a map.
            const Json* relief = mapWhenMap(*asset.fiscalRelief, "facts");
            facts = relief ? *relief : Json::object();
            const bool exchange = core::valueAt(facts, "regime") == "exchange58";
            kind = exchange ? "exchange" : "sale";
            // An exchange counts only the cash received, while a sale takes the asset's sale
            // value, or null when it has none.
            proceeds = exchange ? core::valueAt(facts, "cash_received")
                                : (asset.saleValue ? Json(*asset.saleValue) : Json());
            expenses = core::valueAt(facts, "transfer_expenses");
        } else {
            facts = dispositionOf(asset.id);
            kind = core::valueAt(facts, "kind");
            expenses = core::valueAt(facts, "expenses");
            // The asset's own sale value wins over the facts: with 500 on the asset and 400 in the
            // facts, the proceeds are 500.
            proceeds = asset.saleValue ? Json(*asset.saleValue) : core::valueAt(facts, "proceeds");
        }
        // The settled values replace what the facts held under these keys, in this copy alone; the
        // stored dispositions stay unchanged.
        facts["asset_id"] = asset.id;
        facts["kind"] = std::move(kind);
        facts["proceeds"] = std::move(proceeds);
        facts["expenses"] = std::move(expenses);
        disposalFacts.push_back(std::move(facts));
    }

    const Json reconciliation = etax::reconcileDisposalLedger(ledgerRowsNamedBy(disposalFacts, entries), disposalFacts);
    allocation.issues = textsOf(listOrNone(reconciliation, "issues"));
    // Taken before the scrap check appends to the list, or its issues would be counted too.
    allocation.reconciled = allocation.issues.size();
    if (const Json* left = requiredMapOrNone(reconciliation, "remaining")) {
        allocation.remaining.reserve(left->size());
        // A remainder that cannot be read as an integer is skipped, and its entry then counts with
        // the full amount.
        for (const auto& [id, amount] : left->items())
            if (const auto value = core::asInt64(amount)) allocation.remaining.emplace(id, *value);
    }

    // A scrap loss said to be booked must be one whole expense of the year,
    // linked to this disposal alone.
    for (const FixedAsset& asset : assets) {
        if (!disposedIn(asset, year)) continue;
        const Json facts = dispositionOf(asset.id);
        if (core::valueAt(facts, "kind") != "scrap" || core::boolAt(facts, "loss_recorded_in_ledger") != true)
            continue;
        const auto source = core::stringAt(facts, "source_entry_id");
        const Entry* entry = source ? entries.find(*source) : nullptr;
        // A missing or unknown source entry fails as well. For an expense of 300 recorded as a
        // loss of 300, another disposal taking 100 leaves 200, so the last comparison fails.
        const bool booked = entry != nullptr && !entry->isIncome && entry->usage == Usage::commercial &&
                            localYear(*entry) == year && core::intAt(facts, "recorded_loss_yen") == entry->amount &&
                            allocation.remainingOf(*entry) == entry->amount;
        if (!booked) allocation.issues.emplace_back(scrapLoss);
    }
    return allocation;
}

} // namespace app::projection
