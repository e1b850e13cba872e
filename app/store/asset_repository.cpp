// Fixed-asset records: listing, saving with the amounts each asset takes
// from its payments, and soft deletion.
#include "app/store/asset_repository.h"
#include "app/store/plain_files.h"
#include "app/store/record_file_refusal.h"
#include "app/store/record_names.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/store/fixed_asset.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/i18n/yen_refusal.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse(std::string_view portuguese) { throw Refusal(portuguese); }

// The entry an asset writes for its own purchase shares the asset's hex.
std::string paymentEntryName(const std::string& assetId) { return "lancamento-" + assetId.substr(4); }

// Builds the expense in memory only; saveAsset writes it once all checks have passed. The date is
// the start of the local purchase day in UTC, so with local time at UTC+9, 1 April is stored as
// 15:00 on 31 March. "assetPaymentFor" is what a later save reads to recognise the payment as this
// asset's own.
core::Json acquisitionPayment(const FixedAsset& asset) {
    const core::DateTime purchased = core::startOfLocalDay(asset.purchaseDate);
    core::Json record = core::Json::object();
    record["description"] = tr("Aquisição de bem · {0}", {asset.name});
    record["amount"] = asset.cost;
    record["isIncome"] = false;
    record["date"] = purchased.toUtc().toIso8601String();
    record["usage"] = "commercial";
    record["category"] = "固定資産の取得";
    record["assetPaymentFor"] = asset.id;
    record["wifiRevision"] = RecordFolder::newRevision(nullptr);
    return record;
}

// Null means that the asset sets no amount for this payment, which differs from a stored 0:
// saveAsset works out a missing amount but refuses a 0. The pointer refers into the asset and
// lives no longer than it.
const std::int64_t* ownAllocation(const FixedAsset& asset, const std::string& entryId) noexcept {
    for (const auto& [id, amount] : asset.purchaseAllocations) {
        if (id == entryId) return &amount;
    }
    return nullptr;
}

} // namespace

// The four-character prefix matters: readRecords("bem-") finds assets by it, and paymentEntryName
// cuts it off to build the payment's name.
std::string AssetRepository::newAssetId() { return "bem-" + RecordFolder::newId() + ".json"; }

std::vector<FixedAsset> AssetRepository::readAssets() const {
    return folder_.exclusive([&] {
        std::vector<FixedAsset> assets;
        for (const auto& [name, record] : folder_.readRecords("bem-")) {
            if (!RecordFolder::isDeleted(record)) {
                assets.push_back(inRecordFile(name, [&] { return FixedAsset::fromJson(record); }));
            }
        }
        // Names compare by UTF-16 code unit, as everywhere else in the books.
        std::vector<std::pair<std::u16string, std::size_t>> keys;
        // Converts each name once instead of at every comparison. The order differs from plain
        // UTF-8 only beyond U+FFFF: U+1F600 sorts before U+FF21 here, because its first unit is
        // D83D.
        keys.reserve(assets.size());
        for (std::size_t i = 0; i < assets.size(); ++i) keys.emplace_back(core::toUtf16(assets[i].name), i);
        std::vector<std::size_t> order(assets.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Sorts indexes rather than assets, since keys[a] must keep matching assets[a]. The id
        // breaks the last tie, so the result does not depend on the order in which the files were
        // read.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (assets[a].useDate != assets[b].useDate) return assets[a].useDate < assets[b].useDate;
            if (keys[a].first != keys[b].first) return keys[a].first < keys[b].first;
            return assets[a].id < assets[b].id;
        });
        std::vector<FixedAsset> sorted;
        sorted.reserve(assets.size());
        for (std::size_t i : order) sorted.push_back(std::move(assets[i]));
        return sorted;
    });
}

// An empty PaymentLinks counts as false, so this form reads every other asset of the folder.
void AssetRepository::saveAsset(const FixedAsset& asset, bool recordPayment) const { saveAsset(asset, recordPayment, {}); }

// Works in two phases inside one exclusive section: first it checks the asset, its payments and
// what other assets already take from them, then it writes. Each refusal comes before the first
// write. The amounts stored are the ones worked out here, not simply those the caller passed.
void AssetRepository::saveAsset(const FixedAsset& asset, bool recordPayment, const PaymentLinks& links) const {
    folder_.exclusive([&] {
        asset.validate();
        const fs::path folder = folder_.directory();

        std::optional<core::Json> previous;
        std::error_code error;
        if (isPlainFile(folder / asset.id)) {
            previous = RecordFolder::readRecord(folder / asset.id);
            // Writing over a deleted record would bring it back, so the save stops here. A live
            // previous record is kept because the new revision is made from it.
            if (RecordFolder::isDeleted(*previous)) refuse("Este cadastro foi excluído. Reabra a lista de bens.");
        }

        // Only the assets that share a payment with this one take from its
        // amount: when `links` names them, the others are not read.
        std::vector<FixedAsset> others;
        // No value means that every asset must be read; an empty set means that no other asset
        // shares a payment. One payment that `links` cannot answer for drops the whole set, since
        // a missed asset would make too much of that payment look available.
        std::optional<std::set<std::string>> sharing;
        if (links) {
            sharing.emplace();
            for (const std::string& entryId : asset.purchaseEntryIds) {
                std::optional<std::vector<std::string>> named = links(entryId);
                if (!named) {
                    sharing.reset();
                    break;
                }
                sharing->insert(named->begin(), named->end());
            }
        }
        if (sharing) {
            for (const std::string& name : *sharing) {
                // The names are only hints, so wrong kinds and vanished files are passed over. The
                // asset itself must be left out too, or its earlier share would count against its
                // new one.
                if (name == asset.id || !isRecordName(name, RecordKind::asset) || !isPlainFile(folder / name)) continue;
                const core::Json record = RecordFolder::readRecord(folder / name);
                if (!RecordFolder::isDeleted(record)) others.push_back(FixedAsset::fromJson(record));
            }
        } else {
            for (const auto& [name, record] : folder_.readRecords("bem-")) {
                if (name != asset.id && !RecordFolder::isDeleted(record)) others.push_back(FixedAsset::fromJson(record));
            }
        }

        // The acquisition payment is checked like any linked payment before
        // anything is written, so a refused save leaves no stray expense.
        std::optional<core::Json> newPayment;
        // "bem-ab12.json" gives "lancamento-ab12.json".
        const std::string paymentName = paymentEntryName(asset.id);
        if (recordPayment) {
            const auto& ids = asset.purchaseEntryIds;
            // The asset must already list its own payment; otherwise the expense would be written
            // while the loop below takes nothing from it.
            if (std::find(ids.begin(), ids.end(), paymentName) == ids.end()) refuse("Confira o vínculo do pagamento.");
            if (isPlainFile(folder / paymentName)) {
                const core::Json existing = RecordFolder::readRecord(folder / paymentName);
                const core::Json* owner = core::find(existing, "assetPaymentFor");
                // On a repeated save the payment already exists. It is accepted only when live and
                // owned by this asset, and it is then left as it is: newPayment stays empty, so
                // the file is neither rewritten nor removed on failure.
                if (owner == nullptr || *owner != asset.id || RecordFolder::isDeleted(existing)) {
                    refuse("Confira o pagamento existente antes de salvar.");
                }
            } else {
                newPayment = acquisitionPayment(asset);
            }
        }

        core::Json allocations = core::Json::object();
        // The part of the cost not yet covered, used up in the order of the payment ids. With a
        // cost of 100000 and free payments of 60000 and 70000, the shares are 60000 and 40000; a
        // third payment without a set amount would get 0 and be refused.
        std::int64_t remaining = asset.cost;
        for (const std::string& entryId : asset.purchaseEntryIds) {
            core::Json entry;
            // The new payment is not on disk yet, so its record comes from memory.
            if (newPayment && entryId == paymentName) {
                entry = *newPayment;
            } else {
                if (!isPlainFile(folder / entryId)) refuse("Um pagamento vinculado não está mais disponível.");
                entry = RecordFolder::readRecord(folder / entryId);
            }
            if (core::boolAt(entry, "vehicleStockCost") == true) {
                throw Refusal("Veículo para revenda é estoque. Não vincule esta compra à depreciação.");
            }
            const core::Json* isIncome = core::find(entry, "isIncome");
            const core::Json* usage = core::find(entry, "usage");
            // A missing "isIncome" is refused, while a missing "usage" passes as commercial.
            if (RecordFolder::isDeleted(entry) || isIncome == nullptr || *isIncome != false ||
                (usage != nullptr && *usage == "personal")) {
                refuse("Selecione pagamentos comerciais ativos para vincular ao bem.");
            }
            const std::int64_t amount = core::requireInt(entry, "amount");
            // What the other linked assets leave of this payment, never below zero. If 70000 of
            // 100000 is taken, 30000 is available and a set share of 40000 is refused below.
            const core::Yen available = refusingYenOverflow([&] {
                const core::Yen used = core::Yen::sum(others, [&](const FixedAsset& other) {
                    const auto& ids = other.purchaseEntryIds;
                    const bool linked = std::find(ids.begin(), ids.end(), entryId) != ids.end();
                    return linked ? other.allocation(entryId, amount) : std::int64_t{0};
                });
                return std::max(core::Yen(), core::Yen(amount) - used);
            });
            const std::int64_t* own = ownAllocation(asset, entryId);
            const core::Yen share = own != nullptr ? core::Yen(*own) : std::min(available, core::Yen(remaining));
            if (share < core::Yen(1) || share > available) {
                refuse("O valor atribuído ao bem ultrapassa o saldo disponível de um pagamento. Confira os vínculos.");
            }
            allocations[entryId] = share.value();
            remaining = std::max(core::Yen(), core::Yen(remaining) - share).value();
        }

        core::Json record = asset.toJson();
        // Replaces whatever toJson() gave for the allocations, so each linked payment has an
        // explicit amount in the stored record.
        core::setKeepingPlace(record, "purchaseAllocations", std::move(allocations));
        core::setKeepingPlace(record, "wifiRevision", RecordFolder::newRevision(previous ? &*previous : nullptr));

        // The payment goes first, so a stored asset does not point to a payment that was never
        // written.
        if (newPayment) {
            RecordFolder::replaceFile(folder, paymentName, core::compactJson(*newPayment), folder_.fileSystem());
        }
        try {
            RecordFolder::replaceFile(folder, asset.id, core::compactJson(record), folder_.fileSystem());
        } catch (...) {
            // newPayment is set only when no such file existed, so the removal cannot take an
            // older payment. The error_code form of remove does not throw, which lets the original
            // exception go on to the caller.
            core::logCaught("tolvek.store", "saving an asset; its new payment is removed");
            // The payment was written for this save only.
            if (newPayment) fs::remove(folder / paymentName, error);
            throw;
        }
    });
}

void AssetRepository::deleteAsset(const std::string& assetId) const {
    folder_.exclusive([&] {
        for (const auto& [name, vehicle] : folder_.readRecords("veiculo-")) {
            const core::Json* linked = core::find(vehicle, "assetId");
            // A deleted vehicle record no longer holds its asset back.
            if (!RecordFolder::isDeleted(vehicle) && linked != nullptr && *linked == assetId) {
                throw Refusal("Este bem está ligado a uma ficha de veículo. Preserve a ficha e use Bens e depreciação nela; "
                    "para excluir um cadastro incorreto, remova primeiro a ficha sem operações.");
            }
        }
        // Keeps markDeleted from being applied to another kind of record, such as an entry or a
        // vehicle.
        if (!isRecordName(assetId, RecordKind::asset)) throw core::ArgumentError("Invalid asset id", assetId);
        folder_.markDeleted(assetId);
    });
}

} // namespace app
