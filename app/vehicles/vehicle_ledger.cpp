/*
 * Stores vehicle records and their operations, and deletes them by marking them. A lone vehicle is
 * saved or deleted inside the record folder's exclusive section. Operations go through a
 * transaction: `start` shows the records as they were, `work` gathers the changes, the checks run,
 * and commitChanges writes the result at the end. A refusal thrown on the way therefore leaves
 * nothing of that save or deletion written. The saving and deleting methods answer the records
 * they wrote, except deleteEntry, which hands the work to the ledger.
 */
#include "app/vehicles/vehicle_ledger.h"

#include <algorithm>
#include <set>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/record_file_refusal.h"
#include "app/store/contact.h"
#include "app/store/entry_decoder.h"
#include "app/store/finance.h"
#include "app/store/money_repository.h"
#include "app/store/plain_files.h"
#include "app/store/record_folder.h"
#include "app/store/record_transaction.h"
#include "app/store/transaction_ahead.h"
#include "app/vehicles/vehicle_account.h"
#include "app/vehicles/vehicle_records.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {

namespace {

// Counted in UTF-16 code units, not bytes, so accented and Japanese text is not penalised for its
// encoding.
constexpr std::size_t kMaxDescription = 160;

std::string codeOfVehicleLedger(const Entry& entry) { return entry.vehicleKind.value_or(""); }

// Reads a vehicle's own JSON back, so a value built in memory meets the
// same checks as a stored record.
Vehicle checked(const Vehicle& vehicle) { return Vehicle::fromJson(vehicle.toJson()); }

// `stored` is the record being replaced, a deleted one included, or null when there is none; the
// new revision is made from it.
core::Json withRevision(core::Json record, const core::Json* stored) {
    record["wifiRevision"] = RecordFolder::newRevision(stored);
    return record;
}

// Inside the folder's section. The index of the work prepared for the next
// transaction names the vehicle's entries, so only those are read; without
// one, every entry is.
bool hasLiveEntryOf(const Ledger& ledger, const std::string& vehicleId) {
    const std::filesystem::path active = ledger.directory();
    // No answer and an empty list differ here: without an answer all entries are read below, while
    // an empty list means the vehicle has none.
    if (const std::optional<std::vector<std::string>> named =
            transaction_ahead::entriesOfVehicle(ledger.root(), active, vehicleId)) {
        for (const std::string& name : *named) {
            const std::filesystem::path path = active / name;
            if (!isPlainFile(path)) continue;
            const std::optional<Entry> entry = liveEntryFromText(name, readRecordFile(path));
            // The index only narrows the search. The entry itself must still be live and name this
            // vehicle before it counts.
            if (entry && entry->vehicleId == vehicleId) return true;
        }
        return false;
    }
    for (const Entry& entry : ledger.readEntries()) {
        if (entry.vehicleId == vehicleId) return true;
    }
    return false;
}

// The pointers are into the given vector, which must stay alive and unchanged while they are used.
std::vector<const Entry*> entriesOf(const std::vector<Entry>& entries, const std::string& vehicleId) {
    std::vector<const Entry*> found;
    for (const Entry& entry : entries) {
        if (entry.vehicleId == vehicleId) found.push_back(&entry);
    }
    return found;
}

// Expects an entry that checkOperation has passed, since it reads vehicleId without testing it.
// Missing texts are stored as null, and an operation without its own account amount gets the full
// amount.
core::Json operationRecord(const Entry& entry, const std::optional<std::string>& contact, const core::Json* stored) {
    core::Json dueDates = core::Json::array();
    for (const core::DateTime& due : entry.dueDates) dueDates.push_back(due.toIso8601String());
    const auto textOrNull = [](const std::optional<std::string>& text) { return text ? core::Json(*text) : core::Json(); };
    core::Json record = core::Json::object();
    record["description"] = entry.description;
    record["amount"] = entry.amount;
    record["isIncome"] = entry.isIncome;
    record["date"] = entry.date.toUtc().toIso8601String();
    record["usage"] = "commercial";
    record["contact"] = textOrNull(contact);
    record["category"] = textOrNull(entry.category);
    record["activityId"] = textOrNull(entry.activityId);
    record["accountId"] = textOrNull(entry.accountId);
    record["cashMovement"] = entry.cashMovement;
    record["accountAmount"] = entry.accountAmount.value_or(entry.amount);
    record["dueDates"] = dueDates;
    record["reconciled"] = false;
    record["vehicleId"] = *entry.vehicleId;
    record["vehicleKind"] = codeOfVehicleLedger(entry);
    record["vehicleStockCost"] = entry.vehicleStockCost;
    if (entry.tradeGroup) record["tradeGroup"] = *entry.tradeGroup;
    return withRevision(std::move(record), stored);
}

// The contact of an operation, found among the working set's contacts by
// name or alias, or added to it.
std::optional<std::string> resolveContact(WorkingRecords& work, const Entry& entry) {
    // No contact stays null and a blank one is stored as empty text; neither creates a contact
    // record.
    if (!entry.contact) return std::nullopt;
    const std::string name = core::trim(*entry.contact);
    if (name.empty()) return name;
    for (const auto& [id, record] : work.named(work.transaction().index().contactsNamed(name), "contato-")) {
        // Customers and suppliers are kept apart: a buyer is not matched to a supplier of the same
        // name, so one name can have two records.
        if (RecordFolder::isDeleted(record) || core::boolAt(record, "isCustomer") != entry.isIncome) continue;
        const std::optional<std::string> stored = core::stringAt(record, "name");
        bool same = stored && sameContactName(*stored, name);
        if (const core::Json* aliases = core::find(record, "aliases"); !same && aliases && aliases->is_array()) {
            for (const core::Json& alias : *aliases) same = same || (alias.is_string() && sameContactName(alias.get<std::string>(), name));
        }
        // Answers the stored name, not the typed one: if "Loja Azul" has the alias "Azul", typing
        // "Azul" files the operation under "Loja Azul".
        if (same) return stored;
    }
    const std::string id = Contact{name, entry.isIncome, std::nullopt}.id();
    // The id may already have a record, such as a deleted contact the loop passed over; the new
    // revision then follows that one.
    const std::optional<core::Json> previous = work.find(id);
    work.put(id, withRevision(core::Json{{"name", name}, {"isCustomer", entry.isIncome}, {"stableId", id}},
                              previous ? &*previous : nullptr));
    return name;
}

// Judges one operation against `existing`, the entries stored before this save. Operations of the
// same list do not see each other here, so a vehicle's purchase and its sale cannot be saved in
// one call. Throws a Refusal at the first rule broken.
void checkOperation(const Entry& entry, const std::map<std::string, Vehicle>& vehicles, const WorkingRecords& start,
                    const std::vector<Entry>& existing, const FinanceBook& book, std::int64_t deposit) {
    const std::string code = codeOfVehicleLedger(entry);
    // The map holds live or newly given vehicles, so an operation on an unknown or deleted one
    // ends up at end() and is refused below.
    const auto vehicle = entry.vehicleId ? vehicles.find(*entry.vehicleId) : vehicles.end();
    const core::DateTime now = core::DateTime::nowUtc();
    const std::string description = core::trim(entry.description);
    // The vehicle is tested first. An amount of 0 passes for a disposal but not for a sale, a date
    // in the future is refused, and the stock moves ("stock-...") are not accepted through this
    // path.
    const bool shapeOk = vehicle != vehicles.end() && isEntryId(entry.id) && entry.usage == Usage::commercial &&
                         entry.amount >= (code == "disposal" ? 0 : 1) && entry.amount <= core::Yen::recordLimit &&
                         !description.empty() && core::utf16Length(entry.description) <= kMaxDescription &&
                         entry.date.toLocal().year() >= 1900 && entry.date <= now &&
                         (code == "purchase" || code == "cost" || code == "sale" || code == "service" ||
                          code == "disposal");
    if (!shapeOk) throw Refusal("Confira a ficha, o valor e a data da operação.");
    // Purchases and sales have an id fixed per vehicle, so a repeated save is caught here instead
    // of making a second entry.
    if (start.liveRecord(entry.id)) {
        throw Refusal("Esta operação já foi salva. Atualize a ficha; não será criado outro lançamento.");
    }
    const bool resale = vehicle->second.purpose == VehiclePurpose::resale;
    const std::vector<const Entry*> own = entriesOf(existing, *entry.vehicleId);
    // An opening or a return to stock counts as well as a purchase, and one at the very same
    // instant is early enough.
    const auto boughtBy = [&](const core::DateTime& date) {
        return std::any_of(own.begin(), own.end(),
                           [&](const Entry* e) { return isPurchaseLike(codeOfVehicleLedger(*e)) && e->date <= date; });
    };
    if (code == "purchase" && (!resale || entry.isIncome || !entry.vehicleStockCost)) {
        throw Refusal("Compra de estoque inválida.");
    }
    if (isSaleLike(code) && (!resale || !entry.isIncome || !boughtBy(entry.date))) {
        throw Refusal("Registre a compra antes da venda e confira a data da entrega.");
    }
    // A service must be income and a cost must be an expense. What goes into the stock value must
    // be an expense in the purchases category, on a resale vehicle.
    if ((code == "service" && !entry.isIncome) || (code == "cost" && entry.isIncome) ||
        (entry.vehicleStockCost && (entry.isIncome || entry.category != "仕入金額" || !resale))) {
        throw Refusal("Confira o tratamento contábil do gasto.");
    }
    if (code == "purchase" || isSaleLike(code)) {
        for (const Entry* other : own) {
            const std::string otherCode = codeOfVehicleLedger(*other);
            // One purchase per vehicle, and one sale or disposal between them: a disposal is
            // refused once a sale exists, and the other way round.
            if (otherCode == code || (isSaleLike(code) && isSaleLike(otherCode))) {
                throw Refusal("Esta ficha já possui essa compra ou venda.");
            }
        }
    }
    // Only resale vehicles need a purchase first; costs and services of a business vehicle can
    // stand without one.
    if (code != "purchase" && resale && !boughtBy(entry.date)) {
        throw Refusal("A operação deve ser posterior à compra do veículo.");
    }
    // The sale has already ended the stock value, so a later capitalised cost would build up value
    // for a vehicle that is gone. A cost at the sale's own instant passes, as the stock walk
    // counts it before the sale.
    if (entry.vehicleStockCost &&
        std::any_of(own.begin(), own.end(), [&](const Entry* e) { return isSaleLike(codeOfVehicleLedger(*e)) && e->date < entry.date; })) {
        throw Refusal("Depois da venda, registre o gasto como despesa do período.");
    }
    // Equal dates pass; a single entry later than the sale is enough to refuse it.
    if (isSaleLike(code) && std::any_of(own.begin(), own.end(), [&](const Entry* e) { return entry.date < e->date; })) {
        throw Refusal("A data de venda não pode ficar antes dos gastos já registrados.");
    }
    // The deposit is limited by what goes through the account, not by the price: a sale of
    // 1,000,000 with 300,000 taken in trade moves 700,000, so 700,000 is the most that can be paid
    // at once. A deposit also needs an account and an operation not already booked as a cash
    // movement.
    const std::int64_t moved = entry.accountAmount.value_or(entry.amount);
    if (deposit < 0 || deposit > moved || (deposit > 0 && (entry.cashMovement || !entry.accountId))) {
        throw Refusal("Confira a entrada paga e a conta.");
    }
    if (entry.accountId) {
        const MoneyAccount* account = book.account(entry.accountId);
        // The account must be open for use, shared or commercial, and already started on the
        // operation's date. A credit account takes only an expense left to pay, with no deposit.
        const bool usable = account && !account->archived && (account->shared || account->usage == Usage::commercial) &&
                            !(entry.date < account->openingDate) &&
                            (account->kind != AccountKind::credit || (!entry.isIncome && !entry.cashMovement && deposit == 0));
        if (!usable) {
            throw Refusal("Confira a conta e sua data inicial. Cartão de crédito deve ficar a pagar, sem entrada nesta tela; "
                   "quite pela conta de origem em Contas e pagamentos.");
        }
    }
}

// Checks the operations of each trade group against each other, which checkOperation, seeing one
// at a time, cannot do. Operations without a group are left alone.
void checkTrades(const std::vector<Entry>& operations) {
    std::set<std::string> groups;
    for (const Entry& entry : operations) {
        if (entry.tradeGroup) groups.insert(*entry.tradeGroup);
    }
    for (const std::string& group : groups) {
        const Entry* sale = nullptr;
        const Entry* purchase = nullptr;
        int count = 0;
        for (const Entry& entry : operations) {
            if (entry.tradeGroup != group) continue;
            ++count;
            if (codeOfVehicleLedger(entry) == "sale" && !sale) sale = &entry;
            else if (codeOfVehicleLedger(entry) == "purchase" && !purchase) purchase = &entry;
        }
        // A trade is exactly one sale and one purchase of two different vehicles. With two sales,
        // `purchase` stays null; a third operation shows in the count.
        if (count != 2 || !sale || !purchase || sale->vehicleId == purchase->vehicleId) {
            throw Refusal("Troca inválida. Confira a venda e a compra do veículo recebido.");
        }
        // The value taken in trade is the part of the sale that skips the account: 1,000,000 -
        // 700,000 = 300,000. The purchase must be for exactly that, move nothing through an
        // account, and share the sale's contact and date.
        const std::int64_t taken = sale->amount - sale->accountAmount.value_or(sale->amount);
        const auto contactName = [](const Entry& e) { return core::trim(e.contact.value_or("")); };
        if (taken != purchase->amount || purchase->accountAmount.value_or(purchase->amount) != 0 ||
            !sameContactName(contactName(*sale), contactName(*purchase)) || sale->date != purchase->date) {
            throw Refusal("Confira os valores da troca.");
        }
    }
}

// The vehicles the operations name, each once.
std::set<std::string> vehicleIdsOf(const std::vector<Entry>& operations) {
    // An operation without a vehicle id adds nothing here; checkOperation refuses it later.
    std::set<std::string> ids;
    for (const Entry& entry : operations) {
        if (entry.vehicleId && !entry.vehicleId->empty()) ids.insert(*entry.vehicleId);
    }
    return ids;
}

// The money records the checks need: every account, and the movements of
// the given entries. The others are neither read nor decoded: a large book
// holds thousands.
RecordSet moneyRecordsOf(const RecordTransaction& starting, const std::set<std::string>& entryIds) {
    std::vector<std::string> names = starting.index().names("conta-");
    for (const std::string& id : entryIds) {
        const std::vector<std::string> movements = starting.index().movementsOfEntry(id);
        names.insert(names.end(), movements.begin(), movements.end());
    }
    RecordSet found;
    for (const std::string& name : names) {
        // A name with no text at the start of the transaction is passed over.
        if (std::optional<std::string> text = starting.startingText(name)) found.emplace_back(name, std::move(*text));
    }
    return found;
}

// Writes what the operation changed into the transaction and commits it;
// answers the records written.
RecordSet commitChanges(RecordTransaction& transaction, const WorkingRecords& work) {
    RecordSet written;
    for (const auto& [name, text] : work.changes()) {
        const std::optional<std::string> before = work.startingText(name);
        // A record whose text is the same as at the start is neither written nor named in the
        // answer.
        if (before && *before == text) continue;
        transaction.put(name, text);
        written.emplace_back(name, text);
    }
    transaction.commit();
    return written;
}

} // namespace

// Derived from the entry's id alone, so an entry has one deposit record at most and a deposit
// saved again lands on the same one.
std::string depositMovementId(const std::string& entryId) {
    return "movimento-" + core::wifiFingerprint("deposit:" + entryId).substr(0, 32) + ".json";
}

std::vector<Vehicle> VehicleLedger::readVehicles() const {
    const RecordFolder folder(ledger_.root());
    // Reads inside the same exclusive section that saveVehicle and deleteVehicle write in. Deleted
    // records are left out, and the order is the folder's: nothing is sorted here.
    return folder.exclusive([&] {
        std::vector<Vehicle> vehicles;
        for (const auto& [name, record] : folder.readRecords("veiculo-")) {
            if (!RecordFolder::isDeleted(record)) {
                vehicles.push_back(inRecordFile(name, [&] { return Vehicle::fromJson(record); }));
            }
        }
        return vehicles;
    });
}

RecordSet VehicleLedger::saveVehicle(const Vehicle& vehicle) const {
    // Checked before the section is entered, so a malformed vehicle throws without touching the
    // folder.
    const Vehicle value = checked(vehicle);
    const RecordFolder folder(ledger_.root());
    RecordSet written;
    folder.exclusive([&] {
        const std::filesystem::path path = folder.file(value.id);
        std::optional<core::Json> stored;
        if (std::filesystem::exists(path)) stored = RecordFolder::readRecord(path);
        // A deleted record is not brought back by a save, for instance from a form opened before
        // the deletion.
        if (stored && RecordFolder::isDeleted(*stored)) {
            throw Refusal("Esta ficha foi excluída.");
        }
        // The purpose decides which operations are allowed, so it is locked once a live entry
        // exists. The entries are searched only when the purpose really changes, which spares an
        // ordinary save that reading.
        if (stored && core::stringAt(*stored, "purpose") != std::optional<std::string>(purposeCode(value.purpose)) &&
            hasLiveEntryOf(ledger_, value.id)) {
            throw Refusal("O uso da ficha não pode mudar depois de registrar operações.");
        }
        std::string text = core::compactJson(withRevision(value.toJson(), stored ? &*stored : nullptr));
        RecordFolder::replaceFile(folder.directory(), value.id, text);
        written.emplace_back(value.id, std::move(text));
    });
    return written;
}

RecordSet VehicleLedger::deleteVehicle(const std::string& vehicleId) const {
    const RecordFolder folder(ledger_.root());
    RecordSet written;
    folder.exclusive([&] {
        // Tested in the same section as the deletion below, since entries left behind would name a
        // vehicle that is gone.
        if (hasLiveEntryOf(ledger_, vehicleId)) {
            throw Refusal("A ficha tem operações no Histórico. Exclua as operações antes de remover a ficha.");
        }
        // The parameter hides the function of the same name, hence the app:: qualifier.
        if (!app::vehicleId(vehicleId)) throw core::ArgumentError("Not a vehicle id", vehicleId);
        // When markDeleted gives no text, the answer is an empty set.
        if (std::optional<std::string> text = folder.markDeleted(vehicleId)) written.emplace_back(vehicleId, std::move(*text));
    });
    return written;
}

std::string VehicleLedger::newVehicleId() { return "veiculo-" + RecordFolder::newId() + ".json"; }

// Purchase, sale and disposal get an id computed from the vehicle; other codes get a new one at
// each call. A disposal shares the sale's id, so the two compete for one record and the second is
// refused while the first is live.
std::string VehicleLedger::vehicleOperationId(const std::string& vehicleId, std::string_view code) {
    if (code == "purchase" || code == "sale" || code == "disposal") {
        const std::string fixed = code == "disposal" ? "sale" : std::string(code);
        return "lancamento-" + core::wifiFingerprint(vehicleId + ":" + fixed).substr(0, 32) + ".json";
    }
    return "lancamento-" + RecordFolder::newId() + ".json";
}

// Saves the operations, the given vehicles, new contacts and deposits as one transaction.
// `deposits` is keyed by entry id, and an operation missing from it has paid nothing.
RecordSet VehicleLedger::saveVehicleOperations(const std::vector<Entry>& operations,
                                          const std::map<std::string, std::int64_t>& deposits,
                                          const std::vector<Vehicle>& vehicles) const {
    if (operations.empty()) throw core::StateError("No vehicle operation to save.");
    RecordTransaction transaction(ledger_.root());
    const WorkingRecords start(transaction);
    WorkingRecords work(transaction);

    // The checks look up the operations' own vehicles only.
    std::map<std::string, Vehicle> loaded;
    for (const std::string& id : vehicleIdsOf(operations)) {
        // A malformed id is only skipped at this point; its operation is refused by checkOperation
        // because the vehicle is not in `loaded`.
        if (!app::vehicleId(id)) continue;
        const std::optional<core::Json> record = start.find(id);
        if (record && !RecordFolder::isDeleted(*record)) loaded.insert_or_assign(id, Vehicle::fromJson(*record));
    }
    for (const Vehicle& given : vehicles) {
        const Vehicle vehicle = checked(given);
        const std::optional<core::Json> stored = start.find(vehicle.id);
        if (stored && RecordFolder::isDeleted(*stored)) throw Refusal("Ficha excluída.");
        // Stricter than saveVehicle: here the purpose may not differ from the stored one even if
        // the vehicle has no entries.
        if (stored && core::stringAt(*stored, "purpose") != std::optional<std::string>(purposeCode(vehicle.purpose))) {
            throw Refusal("Confira o uso do veículo.");
        }
        // The given vehicle replaces the loaded one, so the checks judge the operations by the
        // record about to be stored. This is also how a brand new vehicle passes.
        loaded.insert_or_assign(vehicle.id, vehicle);
        work.put(vehicle.id, withRevision(vehicle.toJson(), stored ? &*stored : nullptr));
    }

    // The checks look at the entries of the operations' own vehicles and at
    // the accounts: the other entries are not decoded.
    std::vector<Entry> existing;
    for (const std::string& id : vehicleIdsOf(operations)) {
        std::vector<Entry> own = liveEntriesOf(transaction, id);
        existing.insert(existing.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    // The checks look at the accounts only.
    const FinanceBook book = MoneyRepository::financeOf(moneyRecordsOf(transaction, {}), existing);
    for (const Entry& entry : operations) {
        const auto deposit = deposits.find(entry.id);
        const std::int64_t paid = deposit == deposits.end() ? 0 : deposit->second;
        // Must come before the lines below, which rely on it: they read the vehicle id, and for a
        // deposit the account id, without testing them.
        checkOperation(entry, loaded, start, existing, book, paid);
        const std::optional<std::string> contact = resolveContact(work, entry);
        const std::optional<core::Json> previous = start.find(entry.id);
        work.put(entry.id, operationRecord(entry, contact, previous ? &*previous : nullptr));
        // The entry stays unpaid in its own record and the part already paid becomes a movement
        // tied to it: for a purchase of 900,000 with 200,000 down, a movement of 200,000.
        if (paid > 0) {
            MoneyMovement movement;
            movement.id = depositMovementId(entry.id);
            movement.accountId = *entry.accountId;
            movement.entryId = entry.id;
            movement.amount = paid;
            movement.date = entry.date;
            movement.usage = Usage::commercial;
            movement.isIncome = entry.isIncome;
            movement.note = tr("Entrada da operação do veículo");
            // The id is reused after a deletion: the revision goes on from the
            // tombstone, or the other devices would keep the deletion.
            const std::optional<core::Json> stored = start.find(movement.id);
            work.put(movement.id, withRevision(movement.toJson(), stored ? &*stored : nullptr));
        }
    }
    // The last check before writing, once each operation has passed on its own.
    checkTrades(operations);
    return commitChanges(transaction, work);
}

RecordSet VehicleLedger::deleteVehicleOperation(const std::string& entryId) const {
    RecordTransaction transaction(ledger_.root());
    const WorkingRecords start(transaction);
    WorkingRecords work(transaction);
    const std::optional<core::Json> record = start.find(entryId);
    // An entry that is not there counts as done: nothing is written and the answer is empty.
    if (!record) return {};
    const std::string code = core::stringAt(*record, "vehicleKind").value_or("");
    // Returns and moves out of stock are not deleted one by one here. The opening marker is the
    // exception and goes on like a purchase.
    if (core::startsWith(code, "stock-") && code != "stock-initial") {
        throw Refusal("Use Desfazer última mudança na ficha do veículo. A exclusão isolada perderia a ligação com o bem.");
    }
    std::vector<std::string> doomed{entryId};
    if (const std::optional<std::string> group = core::stringAt(*record, "tradeGroup")) {
        // Both sides of a trade go together, since one alone would no longer balance. The group
        // comes from the index, is compared again in each record, and includes the entry asked
        // for.
        doomed.clear();
        for (const auto& [name, other] : start.named(transaction.index().entriesOfTradeGroup(*group), "lancamento-")) {
            if (core::stringAt(other, "tradeGroup") == group) doomed.push_back(name);
        }
    }
    const std::set<std::string> doomedSet(doomed.begin(), doomed.end());
    // Only the movements are looked at, and the entries of the doomed
    // records' own vehicles.
    const FinanceBook book = MoneyRepository::financeOf(moneyRecordsOf(transaction, doomedSet), {});
    for (const MoneyMovement& movement : book.movements()) {
        // A movement tied to any doomed entry stops the whole deletion, the deposit saved with the
        // operation included; it would otherwise point to a deleted entry.
        if (movement.entryId && doomedSet.count(*movement.entryId)) {
            throw Refusal("Estorne primeiro as quitações em Contas e pagamentos.");
        }
    }
    for (const std::string& id : doomed) {
        core::Json doomedRecord = *start.find(id);
        const std::string doomedCode = core::stringAt(doomedRecord, "vehicleKind").value_or("");
        const std::optional<std::string> vehicle = core::stringAt(doomedRecord, "vehicleId");
        if ((doomedCode == "purchase" || doomedCode == "stock-initial") && vehicle && !vehicle->empty()) {
            const std::vector<Entry> live = liveEntriesOf(transaction, *vehicle);
            // The purchase or opening has to be the last to go, but entries doomed together do not
            // hold each other back. In a trade, a cost on the vehicle received keeps both sides
            // from being deleted.
            const bool others =
                std::any_of(live.begin(), live.end(), [&](const Entry& e) { return !doomedSet.count(e.id); });
            if (others) {
                throw Refusal("Exclua os gastos e a venda desta ficha antes de excluir a compra.");
            }
        }
        // The copy is needed because the record is changed and then moved away, while its new
        // revision is made from the record as stored.
        const core::Json before = doomedRecord;
        // The record stays as a marked tombstone with its other fields, so other devices learn of
        // the deletion and a later save under the same id can go on from its revision.
        doomedRecord["wifiDeleted"] = true;
        work.put(id, withRevision(std::move(doomedRecord), &before));
    }
    return commitChanges(transaction, work);
}

void VehicleLedger::deleteEntry(const std::string& entryId) const {
    // The ledger gets the vehicle deletion as a callback, so an entry removed that way goes
    // through the same trade, settlement and purchase checks. The records written are not passed
    // back.
    ledger_.deleteEntry(entryId, [](Ledger& ledger, const std::string& id) {
        VehicleLedger(ledger).deleteVehicleOperation(id);
    });
}

} // namespace app
