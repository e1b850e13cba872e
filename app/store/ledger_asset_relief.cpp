// An exchange or replacement relief: both assets rewritten in one transaction
// on a scratch copy of the records.
#include "app/store/ledger.h"

#include <filesystem>
#include <string>
#include <vector>

#include "app/i18n/refusal.h"
#include "app/store/asset_relief_hash.h"
#include "app/store/entry.h"
#include "app/store/file_lock.h"
#include "app/store/fixed_asset.h"
#include "app/store/record_transaction.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "etax_lab/disposal_ledger_reconciliation.h"

namespace app {

namespace {

// For refusals worded for the user. States that the user's input does not explain, as in
// onlyAsset, throw core::StateError instead.
[[noreturn]] void refuse(const std::string& message) { throw Refusal::worded(message); }

// Goes through the whole list instead of stopping at the first hit, so that a duplicate id is
// noticed. The result points into the vector, which must outlive it unchanged.
const FixedAsset& onlyAsset(const std::vector<FixedAsset>& assets, const std::string& id) {
    const FixedAsset* found = nullptr;
    for (const FixedAsset& asset : assets) {
        if (asset.id != id) continue;
        if (found) throw core::StateError("Asset " + id + " is stored more than once.");
        found = &asset;
    }
    if (!found) throw core::StateError("Asset " + id + " is not stored.");
    return *found;
}

// Copies the facts and sets four keys over them. With cash_received 300000 and saleValue 5000000,
// the regime "exchange58" gives proceeds of 300000; any other regime, or none, gives a sale of
// 5000000.
core::Json disposalOf(const core::Json& facts, const std::string& assetId, std::int64_t saleValue) {
    core::Json disposal = facts;
    const bool exchange = core::stringAt(facts, "regime") == std::optional<std::string>("exchange58");
    disposal["asset_id"] = assetId;
    disposal["kind"] = exchange ? "exchange" : "sale";
    disposal["proceeds"] = exchange ? core::valueAt(facts, "cash_received") : core::Json(saleValue);
    disposal["expenses"] = core::valueAt(facts, "transfer_expenses");
    return disposal;
}

// Absent or null allocations are fine; any other value that is not an object is refused. Only the
// keys are checked here, the shares go on to the reconciliation inside the facts.
void checkAllocationKeys(const core::Json& facts, const std::vector<FixedAsset>& assets) {
    for (const char* key : {"income_allocations", "expense_allocations"}) {
        const core::Json* allocations = core::find(facts, key);
        if (!allocations || allocations->is_null()) continue;
        if (!allocations->is_object()) refuse("Confira os pagamentos vinculados ao benefício.");
        for (const auto& [entryId, share] : allocations->items()) {
            // The keys come from a stored and synced map: never use one that is
            // not an entry id.
            if (!isEntryId(entryId)) refuse("Confira os pagamentos vinculados ao benefício.");
            // Searches every stored asset, not just the two of this relief: a payment already in
            // the cost of any asset must not be used again.
            for (const FixedAsset& asset : assets) {
                for (const std::string& paid : asset.purchaseEntryIds) {
                    if (paid == entryId) refuse("Pagamento da aquisição já capitalizado não pode ser excluído novamente.");
                }
            }
        }
    }
}

} // namespace

void Ledger::applyAssetRelief(const std::string& sourceId, const std::string& replacementId, const core::Json& facts,
                              const std::function<PreparedAssetRelief(const FixedAsset&, const FixedAsset&,
                                                                      const core::Json&)>& prepare) {
    if (sourceId == replacementId) refuse("Selecione dois bens diferentes.");
    // The scratch copy is a transaction's work folder inside the data folder:
    // a crash leaves it under the store's leftover naming, removed at the next
    // opening, never a full copy of the books elsewhere.
    RecordTransaction transaction(root());
    Ledger scratch(transaction.workFolder());

    // Must live to the end of the function: source and replacement are references into it.
    const std::vector<FixedAsset> assets = scratch.readAssets();
    const FixedAsset& source = onlyAsset(assets, sourceId);
    const FixedAsset& replacement = onlyAsset(assets, replacementId);
    // A missing hash compares as an empty optional, unequal to any text, so facts without hashes
    // are refused like outdated ones.
    if (core::stringAt(facts, "source_hash") != std::optional<std::string>(assetRecordHash(source)) ||
        core::stringAt(facts, "replacement_hash") != std::optional<std::string>(assetRecordHash(replacement))) {
        refuse("O cadastro mudou durante a conferência; reabra os dados antes de aplicar.");
    }
    // From here on prepared.facts counts, not the facts passed in, as prepare may return different
    // ones.
    const PreparedAssetRelief prepared = prepare(source, replacement, facts);
    checkAllocationKeys(prepared.facts, assets);

    core::Json ledgerRows = core::Json::array();
    for (const Entry& entry : scratch.readEntries()) {
        // The year is that of the local date: at UTC+9, an entry of 31 December 2024, 16:00 UTC,
        // counts for 2025.
        ledgerRows.push_back(core::Json{{"id", entry.id},
                                        {"amount", entry.amount},
                                        {"year", entry.date.toLocal().year()},
                                        {"is_income", entry.isIncome},
                                        {"business", entry.usage == Usage::commercial}});
    }
    core::Json disposals = core::Json::array();
    for (const FixedAsset& asset : assets) {
        // The source asset is skipped because its disposal is added below from the new facts; a
        // relief it already carries would otherwise count twice.
        if (asset.id == sourceId || !asset.fiscalRelief) continue;
        // Only the asset given up yields a disposal, so a linked pair is not entered from both
        // sides.
        if (core::stringAt(*asset.fiscalRelief, "role") != std::optional<std::string>("source")) continue;
        const core::Json& otherFacts = core::valueAt(*asset.fiscalRelief, "facts");
        disposals.push_back(disposalOf(otherFacts, asset.id, asset.saleValue.value_or(0)));
    }
    disposals.push_back(disposalOf(prepared.facts, sourceId,
                                   core::intAt(prepared.facts, "outgoing_value").value_or(0)));
    const core::Json reconciliation = etax::reconcileDisposalLedger(ledgerRows, disposals);
    // An absent "valid" also differs from true, so an incomplete answer refuses the relief.
    if (core::boolAt(reconciliation, "valid") != true) {
        std::vector<std::string> issues;
        if (const core::Json* list = core::find(reconciliation, "issues"); list && list->is_array()) {
            for (const core::Json& issue : *list) {
                issues.push_back(issue.is_string() ? issue.get<std::string>() : core::compactJson(issue));
            }
        }
        refuse(core::join(issues, " "));
    }
    // Both saves go to the scratch copy. If the second one throws, the first never reaches the
    // books, because commit is not reached.
    scratch.saveAsset(prepared.source);
    scratch.saveAsset(prepared.replacement);

    transaction.commit();
}

} // namespace app
