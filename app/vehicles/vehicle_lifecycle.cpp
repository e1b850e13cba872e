/*
 * Moves a vehicle between purposes such as resale stock, business asset and personal use, and
 * undoes the latest move. Each operation runs its reads and writes on a transaction's work folder
 * and commits at the end, so an exception on the way skips the commit. A purpose change writes its
 * stock marker entries and its asset first, then records them in an event appended to the vehicle,
 * and writes the vehicle last. That event is all the undo has to go by: it names the markers, the
 * entries known at the time, and the asset before and after.
 */
#include "app/vehicles/vehicle_lifecycle.h"

#include <algorithm>
#include <set>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/asset_repository.h"
#include "app/store/record_folder.h"
#include "app/store/record_transaction.h"
#include "app/vehicles/vehicle_account.h"
#include "app/vehicles/vehicle_records.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuseChanged() { throw Refusal("A ficha mudou. Abra novamente."); }

// Comparison form of a vehicle: both sides go through toJson, so only what the model itself writes
// out can make two vehicles differ.
std::string vehicleText(const Vehicle& vehicle) { return core::compactJson(vehicle.toJson()); }

// Empty only when there is no file. A record marked as deleted is still returned, so callers that
// need a live one test isDeleted themselves.
std::optional<core::Json> storedRecord(const Ledger& ledger, const std::string& name) {
    const fs::path path = ledger.file(name);
    if (!fs::exists(path)) return std::nullopt;
    return RecordFolder::readRecord(path);
}

// The stored vehicle must be the one the caller saw.
bool sameAsStored(const Ledger& ledger, const Vehicle& vehicle) {
    const std::optional<core::Json> stored = storedRecord(ledger, vehicle.id);
    return stored && !RecordFolder::isDeleted(*stored) && vehicleText(Vehicle::fromJson(*stored)) == vehicleText(vehicle);
}

// The round trip through fromJson puts the vehicle through the parsing a later read will use,
// before anything is written. The new revision is derived from the record being replaced, or from
// none on a first write.
void putVehicle(const Ledger& work, const Vehicle& vehicle) {
    const Vehicle checked = Vehicle::fromJson(vehicle.toJson());
    const std::optional<core::Json> stored = storedRecord(work, checked.id);
    core::Json record = checked.toJson();
    record["wifiRevision"] = RecordFolder::newRevision(stored ? &*stored : nullptr);
    RecordFolder::replaceFile(work.directory(), checked.id, core::compactJson(record));
}

// Takes "from" from the vehicle as passed, so it must get the vehicle with its old purpose.
core::Json vehicleEvent(const Vehicle& vehicle, VehiclePurpose to, const core::DateTime& date, std::int64_t basis,
                        const std::string& note) {
    return core::Json{{"from", purposeCode(vehicle.purpose)},
                      {"to", purposeCode(to)},
                      {"date", date.toIso8601String()},
                      {"basis", basis},
                      {"note", note}};
}

// The last label serves "stock-out-personal", and any code not listed above it would get it too.
std::string markerLabel(std::string_view code) {
    if (code == "stock-initial") return tr("Estoque inicial • sem pagamento");
    if (code == "stock-return") return tr("Entrada de veículo particular no estoque");
    if (code == "stock-out-business") return tr("Transferência para bem profissional");
    return tr("Retirada particular • 家事消費");
}

// Writes an entry that records a stock movement of the vehicle and answers its new id, which the
// purpose event keeps for the undo. Only "stock-out-personal" counts as income. A basis is stored
// only when given: an opening of 500000 is written as amount 0 with vehicleBasis 500000.
std::string stockMarker(const Ledger& work, const Vehicle& vehicle, std::string_view code, const core::DateTime& date,
                        std::int64_t amount, std::optional<std::int64_t> basis = std::nullopt,
                        std::optional<std::string> category = std::nullopt) {
    const std::string id = "lancamento-" + RecordFolder::newId() + ".json";
    core::Json record = core::Json::object();
    record["description"] = markerLabel(code) + " • " + vehicle.name;
    record["amount"] = amount;
    record["date"] = date.toUtc().toIso8601String();
    record["isIncome"] = code == "stock-out-personal";
    record["usage"] = "commercial";
    record["category"] = category.value_or("仕入金額");
    record["activityId"] = "vehicle-" + std::string(code);
    record["cashMovement"] = true;
    record["dueDates"] = core::Json::array();
    // Zero and positive amounts carry an explicit account amount of 0. The negative amount of a
    // move from stock to business leaves the field out.
    if (amount >= 0) record["accountAmount"] = 0;
    record["vehicleId"] = vehicle.id;
    record["vehicleKind"] = code;
    record["vehicleStockCost"] = false;
    if (basis) record["vehicleBasis"] = *basis;
    record["wifiRevision"] = RecordFolder::newRevision(nullptr);
    RecordFolder::replaceFile(work.directory(), id, core::compactJson(record));
    return id;
}

// Entries first, then markers. A marker already among the entries is skipped in the first pass so
// it is listed once: entries a, b, m with marker m give a, b, m.
core::Json idList(const std::vector<Entry>& entries, const std::vector<std::string>& markers) {
    core::Json ids = core::Json::array();
    for (const Entry& entry : entries) {
        if (std::find(markers.begin(), markers.end(), entry.id) == markers.end()) ids.push_back(entry.id);
    }
    for (const std::string& marker : markers) ids.push_back(marker);
    return ids;
}

core::Json textList(const std::vector<std::string>& texts) {
    core::Json list = core::Json::array();
    for (const std::string& text : texts) list.push_back(text);
    return list;
}

// An absent text becomes JSON null, so the event still has the key.
core::Json optionalText(const std::optional<std::string>& text) { return text ? core::Json(*text) : core::Json(); }

// Saves an asset into the work folder. Its checks look at the assets that
// share its payments, which the transaction's index names: the other assets
// of the books are not read.
void saveAssetIn(const Ledger& work, const RecordTransaction& starting, const FixedAsset& asset, bool recordPayment) {
    const RecordFolder folder(work.root());
    AssetRepository(folder).saveAsset(asset, recordPayment,
                                      [&](const std::string& entryId) { return starting.assetsPaidBy(entryId); });
}

} // namespace

// A local date at midnight stands for a whole day and moves to its last millisecond, so that
// operations made during that day come before it. UTC dates and dates with a time of day are kept
// as they are.
core::DateTime vehicleEffectiveDate(const core::DateTime& date) {
    if (date.isUtc() || date.hour() != 0 || date.minute() != 0 || date.second() != 0) return date;
    const core::DateTime end = core::DateTime::local(date.year(), date.month(), date.day(), 23, 59, 59, 999);
    const core::DateTime now = core::DateTime::nowLocal();
    // The end of today is still ahead, and changeVehiclePurpose refuses future instants. At 14:30,
    // choosing today therefore gives 14:30, while choosing yesterday gives 23:59:59.999 of
    // yesterday.
    if (end > now && date.date() == now.date()) return now;
    return end;
}

// Keeps each new event strictly later than the last one. Two changes on the same past day would
// both land on 23:59:59.999, so the second becomes 23:59:59.999001. An earlier day is refused.
core::DateTime vehicleTransferDate(const Vehicle& vehicle, const core::DateTime& date) {
    const core::DateTime effective = vehicleEffectiveDate(date);
    if (vehicle.events.empty()) return effective;
    const core::DateTime last = core::DateTime::parse(core::requireString(vehicle.events.back(), "date"));
    if (effective > last) return effective;
    if (effective.toLocal().date() == last.toLocal().date()) return last.addMicroseconds(1);
    throw Refusal("A mudança deve ser posterior à última finalidade registrada.");
}

// Only a stored vehicle that is not yet a business one gets a purpose event that must follow its
// last event. In the other cases the date is not held against the events.
core::DateTime vehicleAssetInstant(const Vehicle& vehicle, const core::CivilDate& useDate, bool storedAlready) {
    const core::DateTime day = core::startOfLocalDay(useDate);
    if (!storedAlready || vehicle.purpose == VehiclePurpose::business) return vehicleEffectiveDate(day);
    return vehicleTransferDate(vehicle, day);
}

// Hashes the asset as the model writes it, so keys the model does not write out have no effect.
// The change and its undo must both use this function for their hashes to be comparable.
std::string vehicleAssetHash(const core::Json& assetRecord) {
    return core::wifiFingerprint(core::compactJson(FixedAsset::fromJson(assetRecord).toJson()));
}

// For actions that have no use for the transaction's index of the starting records.
std::optional<RecordSet> VehicleLifecycle::batch(const std::function<void(Ledger& work)>& action) const {
    return transact([&](Ledger& work, const RecordTransaction&) { action(work); });
}

// The action must write through the work ledger it is given, not through ledger_, or its writes
// would fall outside the commit.
std::optional<RecordSet> VehicleLifecycle::transact(
    const std::function<void(Ledger& work, const RecordTransaction& starting)>& action) const {
    RecordTransaction transaction(ledger_.root());
    Ledger work(transaction.workFolder());
    action(work, transaction);
    // Once committed the operation stands: nothing after the switch can fail it.
    transaction.commit();
    return transaction.committed();
}

std::optional<RecordSet> VehicleLifecycle::saveOpeningVehicle(const Vehicle& vehicle, std::int64_t basis, int year) const {
    const int thisYear = core::DateTime::nowLocal().year();
    // The lower limit of 1901 puts the earliest opening in 1900, the first year
    // changeVehiclePurpose accepts.
    if (vehicle.purpose != VehiclePurpose::resale || basis < 1 || basis > core::Yen::recordLimit || year < 1901 ||
        year > thisYear) {
        throw Refusal("Confira o valor e o primeiro ano da contabilidade.");
    }
    return batch([&](Ledger& work) {
        // Any record under this id refuses the opening, even one marked as deleted.
        if (storedRecord(work, vehicle.id)) throw Refusal("Esta ficha já está cadastrada.");
        // Goes back 24 hours from 1 January, so the stock exists before the first year begins:
        // 2024 gives 31 December 2023 at 00:00 local time.
        const core::DateTime opening = core::DateTime::local(year, 1, 1).addMicroseconds(-86'400'000'000LL);
        Vehicle opened = vehicle;
        // The event has no "kind", so undoVehiclePurpose refuses to undo an opening.
        opened.events.push_back(core::Json{
            {"from", "opening"},
            {"to", "resale"},
            {"date", opening.toIso8601String()},
            {"basis", basis},
            {"note", tr("Estoque inicial • sem nova compra ou pagamento")}});
        putVehicle(work, opened);
        stockMarker(work, opened, "stock-initial", opening, 0, basis);
    });
}

// Changes the purpose of a stored vehicle. A customer vehicle takes no part, and business to
// resale is refused directly. Resale to business passes the first check but is refused inside the
// transaction, since that move needs an asset and belongs to saveVehicleAsset.
std::optional<RecordSet> VehicleLifecycle::changeVehiclePurpose(const Vehicle& vehicle, VehiclePurpose purpose, const core::DateTime& date,
                                            std::int64_t value, const std::string& note) const {
    const auto e1 = [] {
        throw Refusal("Confira a finalidade e a data. A venda de bem profissional é registrada em Bens e depreciação, "
               "preservando seu tratamento fiscal.");
    };
    const core::DateTime instant = vehicleTransferDate(vehicle, date);
    const VehiclePurpose from = vehicle.purpose;
    if (instant > core::DateTime::nowUtc() || instant.toLocal().year() < 1900 || value < 0 ||
        value > core::Yen::recordLimit || purpose == from || purpose == VehiclePurpose::customer || from == VehiclePurpose::customer ||
        (from == VehiclePurpose::business && purpose == VehiclePurpose::resale)) {
        e1();
    }
    return transact([&](Ledger& work, const RecordTransaction& starting) {
        // Checked inside the transaction and before any write, so a caller holding an outdated
        // vehicle cannot overwrite newer data.
        if (!sameAsStored(work, vehicle)) refuseChanged();
        const std::vector<Entry> own = liveEntriesOf(starting, vehicle.id);
        // An entry at exactly this instant is accepted and a later one is not. A sale-like entry
        // blocks the change whatever its date.
        const bool late = std::any_of(own.begin(), own.end(), [&](const Entry& entry) {
            return entry.date > instant || isSaleLike(entry.vehicleKind.value_or(""));
        });
        if (late) {
            throw Refusal("A mudança deve ser posterior às operações e anterior à venda.");
        }
        std::vector<std::string> markers;
        if (from == VehiclePurpose::resale) {
            // Leaving stock needs at least 1 yen of inventory at that instant. The marker's amount
            // is the value given by the caller, not the inventory cost.
            if (purpose != VehiclePurpose::personal || value < 1 || vehicleInventory(own, instant) < 1) {
                throw Refusal("Informe o valor fiscal da retirada para uso particular.");
            }
            markers.push_back(stockMarker(work, vehicle, "stock-out-personal", instant, value, std::nullopt, "家事消費"));
        }
        if (purpose == VehiclePurpose::resale) {
            if (value < 1) throw Refusal("Informe o valor de entrada no estoque.");
            // The entry value is both the marker's amount and its basis.
            markers.push_back(stockMarker(work, vehicle, "stock-return", instant, value, value));
        }
        core::Json beforeAsset;
        std::optional<std::string> afterAssetId;
        if (from == VehiclePurpose::business && vehicle.assetId) {
            const std::optional<core::Json> stored = storedRecord(work, *vehicle.assetId);
            if (!stored || RecordFolder::isDeleted(*stored)) refuseChanged();
            // The whole stored record is kept before the disposal is saved over it, because the
            // undo writes it back.
            beforeAsset = *stored;
            core::Json disposed = *stored;
            disposed["disposalDate"] = instant.toIso8601String();
            disposed["disposalReason"] = tr("Transferência para uso particular");
            disposed["saleValue"] = value;
            // The disposal is saved without recording a payment.
            saveAssetIn(work, starting, FixedAsset::fromJson(disposed), false);
            afterAssetId = vehicle.assetId;
        }
        core::Json event = vehicleEvent(vehicle, purpose, instant, value, note);
        event["kind"] = "purposeChange";
        event["markers"] = textList(markers);
        event["knownEntries"] = idList(own, markers);
        event["previousAssetId"] = optionalText(vehicle.assetId);
        event["beforeAsset"] = beforeAsset;
        event["afterAssetId"] = optionalText(afterAssetId);
        // Read back after the save, so the hash covers what was really stored and the undo can
        // tell whether the asset was edited since.
        if (afterAssetId) event["afterAssetHash"] = vehicleAssetHash(*storedRecord(work, *afterAssetId));
        // The copy keeps its assetId even after the asset is disposed of. A later saveVehicleAsset
        // with the same asset thus finds the link and captures the disposed record for its own
        // undo.
        Vehicle changed = vehicle;
        changed.purpose = purpose;
        changed.events.push_back(std::move(event));
        putVehicle(work, changed);
    });
}

// Links a vehicle to a business asset and makes its purpose business. It also accepts a vehicle
// with no record yet, which is then created in the same commit, and one that is already business,
// which gets no new event.
void VehicleLifecycle::saveVehicleAsset(const Vehicle& vehicle, const FixedAsset& asset, bool recordPayment) const {
    asset.validate();
    transact([&](Ledger& work, const RecordTransaction& starting) {
        const std::optional<core::Json> storedVehicle = storedRecord(work, vehicle.id);
        if (storedVehicle && vehicleText(Vehicle::fromJson(*storedVehicle)) != vehicleText(vehicle)) {
            throw Refusal("A ficha mudou. Abra novamente para preservar as alterações.");
        }
        const bool changesPurpose = storedVehicle && vehicle.purpose != VehiclePurpose::business;
        const core::DateTime instant = vehicleAssetInstant(vehicle, asset.useDate, storedVehicle.has_value());
        core::Json beforeAsset;
        // Filled only when the vehicle already points to this asset. Otherwise it stays null,
        // which tells the undo to delete the asset instead of restoring it.
        if (vehicle.assetId == asset.id) {
            if (const std::optional<core::Json> linked = storedRecord(work, asset.id)) beforeAsset = *linked;
        }
        const std::vector<Entry> own = liveEntriesOf(starting, vehicle.id);
        Vehicle linked = vehicle;
        std::vector<std::string> markers;
        if (vehicle.purpose == VehiclePurpose::resale) {
            const std::int64_t stock = vehicleInventory(own, instant);
            const bool later = std::any_of(own.begin(), own.end(), [&](const Entry& entry) { return entry.date > instant; });
            // The asset must take over exactly what is in stock, with no entry after the transfer.
            // With 850000 in stock the cost must be 850000, and the marker is written with
            // -850000.
            if (stock < 1 || stock != asset.cost || later) {
                throw Refusal("Use o custo atual do estoque como custo do bem e uma data posterior aos gastos. Não some um novo pagamento.");
            }
            markers.push_back(stockMarker(work, vehicle, "stock-out-business", instant, -stock));
            linked.events.push_back(vehicleEvent(vehicle, VehiclePurpose::business, instant, stock,
                                                 tr("Transferência de estoque para bem • sem pagamento")));
        }
        if (vehicle.purpose == VehiclePurpose::personal && recordPayment) {
            throw Refusal("A transferência do carro particular não é uma nova compra. Desative o pagamento.");
        }
        // From stock, the payment flag is dropped without a refusal, because the cost was already
        // entered with the stock.
        saveAssetIn(work, starting, asset, recordPayment && vehicle.purpose != VehiclePurpose::resale);
        if (changesPurpose) {
            // A marker means the stock branch has already appended the event. Otherwise it is
            // added here with the remaining value as basis: a cost of 2000000 with 600000 of prior
            // depreciation gives 1400000.
            if (markers.empty()) {
                linked.events.push_back(vehicleEvent(vehicle, VehiclePurpose::business, instant,
                                                     asset.cost - asset.priorDepreciation,
                                                     tr("Transferência para uso profissional")));
            }
            // In both cases the last event is the one for this change, and it now receives the
            // fields the undo reads.
            core::Json& event = linked.events.back();
            event["kind"] = "purposeChange";
            event["markers"] = textList(markers);
            // The markers are this transaction's only new entries of the vehicle.
            event["knownEntries"] = idList(own, markers);
            event["previousAssetId"] = optionalText(vehicle.assetId);
            event["beforeAsset"] = beforeAsset;
            event["afterAssetId"] = asset.id;
            event["afterAssetHash"] = vehicleAssetHash(*storedRecord(work, asset.id));
        }
        linked.purpose = VehiclePurpose::business;
        linked.assetId = asset.id;
        putVehicle(work, linked);
    });
}

// Undoes only the last event, and only if it is a purpose change. Since that event is removed, a
// further call with the resulting vehicle can go back one more step.
std::optional<RecordSet> VehicleLifecycle::undoVehiclePurpose(const Vehicle& vehicle) const {
    if (vehicle.events.empty() || core::stringAt(vehicle.events.back(), "kind") != std::optional<std::string>("purposeChange")) {
        throw Refusal("Não há mudança para desfazer.");
    }
    return transact([&](Ledger& work, const RecordTransaction& starting) {
        if (!sameAsStored(work, vehicle)) refuseChanged();
        const core::Json& event = vehicle.events.back();
        std::set<std::string> known;
        if (const core::Json* list = core::find(event, "knownEntries"); list && list->is_array()) {
            for (const core::Json& id : *list) {
                if (id.is_string()) known.insert(id.get<std::string>());
            }
        }
        // A live entry absent from the list was added after the change and blocks the undo. Known
        // entries deleted since then do not.
        for (const Entry& entry : liveEntriesOf(starting, vehicle.id)) {
            if (!known.count(entry.id)) {
                throw Refusal("Existem operações depois da mudança. Exclua essas operações antes de desfazer.");
            }
        }
        const RecordFolder folder(work.root());
        if (const std::optional<std::string> assetId = core::stringAt(event, "afterAssetId")) {
            const std::optional<core::Json> stored = storedRecord(work, *assetId);
            if (!stored || RecordFolder::isDeleted(*stored) ||
                vehicleAssetHash(*stored) != core::stringAt(event, "afterAssetHash")) {
                throw Refusal("O bem foi alterado depois da mudança. Preserve as alterações e confira o cadastro antes de desfazer.");
            }
            const core::Json& before = core::valueAt(event, "beforeAsset");
            // An object is the asset as it was before the change and is written back. Its revision
            // is made from the current record, not taken over from the old one. Null means the
            // asset came with the change, so it is marked as deleted.
            if (before.is_object()) {
                core::Json restored = before;
                restored["wifiRevision"] = RecordFolder::newRevision(&*stored);
                RecordFolder::replaceFile(work.directory(), *assetId, core::compactJson(restored));
            } else {
                folder.exclusive([&] { folder.markDeleted(*assetId); });
            }
        }
        if (const core::Json* markers = core::find(event, "markers"); markers && markers->is_array()) {
            for (const core::Json& id : *markers) {
                // Listed values that are not entry ids are skipped, so this step cannot delete
                // another kind of record.
                if (id.is_string() && isEntryId(id.get<std::string>())) {
                    folder.exclusive([&] { folder.markDeleted(id.get<std::string>()); });
                }
            }
        }
        Vehicle undone = vehicle;
        undone.purpose = purposeFromCode(core::requireString(event, "from"));
        undone.assetId = core::stringAt(event, "previousAssetId");
        // The event is a reference into the caller's vehicle, not into this copy, so it stays
        // valid after the removal.
        undone.events.pop_back();
        putVehicle(work, undone);
    });
}

} // namespace app
