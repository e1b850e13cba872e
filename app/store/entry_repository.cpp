/*
 * Reads, adds, changes, completes and deletes the entry records of a data folder. Each write runs
 * inside folder_.exclusive, where the checks come first, then the contact an entry may need, and
 * the entry's own file last, so a refusal leaves the entry's file as it was. Changes are made on
 * the stored JSON and not on a record rebuilt from the Entry, which keeps keys the Entry does not
 * carry. What may change depends on the records linked to the entry: its account, its settlements,
 * the assets bought with it and the vehicle or trade it belongs to.
 */
#include <algorithm>
#include <functional>
#include <set>
#include <system_error>

#include "app/store/money_decoder.h"
#include "app/store/plain_files.h"
#include "app/store/contact_repository.h"
#include "app/store/record_validation.h"
#include "app/store/fixed_asset.h"
#include "app/store/finance.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/i18n/yen_refusal.h"
#include "app/store/entry_repository.h"
#include "app/store/record_file_refusal.h"
#include "app/store/record_listing.h"
#include "app/store/entry_decoder.h"
#include "core/errors.h"
#include "core/parallel_indexes.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Below this many records per thread, starting threads costs more than it saves.
constexpr std::size_t minimumRecordsPerThread = 512;

const char* const kAccountRefusal =
    "Confira a conta, sua data inicial e a forma de pagamento. Cartão de crédito deve ser registrado a pagar.";

// The id becomes a file name, so the public methods that take one call this before they build a
// path from it.
void requireEntryId(const std::string& id) {
    if (!isEntryId(id)) throw core::ArgumentError(tr("Identificador inválido."), id);
}

// A null key counts as absent, as it does when the entry is read.
bool has(const core::Json& record, std::string_view key) {
    const core::Json* value = core::find(record, key);
    return value != nullptr && !value->is_null();
}

Refusal refusal(std::string_view portuguese) {
    return Refusal(portuguese);
}

Refusal vehicleRefusal() {
    return Refusal("Este lançamento pertence à ficha de um veículo. Aqui é possível alterar descrição, nome e atividade; tipo, "
        "valor, data, pagamento e classificação são alterados na ficha do veículo.");
}

// The account an entry is to be booked on. The id comes from the caller, so
// it is checked before any file is opened with it, and an account deleted on
// another device is not a choice.
MoneyAccount accountForEntry(const RecordFolder& ledger, const std::string& accountId) {
    if (!financeId(std::string_view(accountId), "conta")) throw refusal("Conta ou pagamento inválido.");
    const core::Json record = RecordFolder::readRecord(ledger.file(accountId));
    if (RecordFolder::isDeleted(record)) throw refusal(kAccountRefusal);
    return MoneyAccount::fromJson(record);
}

// A shared account takes entries of either usage. An entry dated at the exact opening instant
// passes, since only an earlier one is refused. A credit account takes only expenses that are not
// cash movements. The caller decides about archived accounts: a new entry may not use one, while
// an entry already on it may stay.
void checkAccount(const MoneyAccount& account, const Entry& entry, bool archivedAllowed) {
    const bool refused = (account.archived && !archivedAllowed) ||
                         (!account.shared && account.usage != entry.usage) || entry.date < account.openingDate ||
                         (account.kind == AccountKind::credit && (entry.cashMovement || entry.isIncome));
    if (refused) throw refusal(kAccountRefusal);
}

// The live movements that settle the entry (payments or receipts, never transfers).
std::vector<MoneyMovement> settlementsOf(const FinanceBook& book, const std::string& entryId) {
    std::vector<MoneyMovement> settlements;
    for (const MoneyMovement& movement : book.movements()) {
        if (movement.entryId == entryId && !movement.otherAccountId) settlements.push_back(movement);
    }
    return settlements;
}

// How much the live assets that list this payment take from it, or none
// when no asset links it.
std::optional<std::int64_t> assetShareOf(const RecordFolder& ledger, const std::string& entryId,
                                         std::int64_t entryAmount) {
    // Stays none until a live asset lists the entry, so an asset that takes 0 still counts as a
    // link. Two assets taking 30000 and 20000 give 50000.
    std::optional<std::int64_t> total;
    for (const RecordFolder::Record& record : ledger.readRecords("bem-")) {
        if (RecordFolder::isDeleted(record.second)) continue;
        const FixedAsset asset = FixedAsset::fromJson(record.second);
        const auto& ids = asset.purchaseEntryIds;
        if (std::find(ids.begin(), ids.end(), entryId) == ids.end()) continue;
        total = addYen(total.value_or(0), asset.allocation(entryId, entryAmount));
    }
    return total;
}

// Keeps "clearedFields" in step with the three texts: a field that had a value and is now unset is
// erased and its name listed, and a field that is set again leaves the list. For example, removing
// a stored contact gives ["contact"]; setting one later empties the list and drops the key. Names
// already listed stay while their field is unset, and a field that never had a value is not added.
void applyOptionalTexts(core::Json& stored, const Entry& entry) {
    std::set<std::string> cleared;
    if (const core::Json* list = core::find(stored, "clearedFields"); list != nullptr && list->is_array()) {
        for (const core::Json& name : *list) {
            if (name.is_string()) cleared.insert(name.get<std::string>());
        }
    }
    const std::pair<const char*, const std::optional<std::string>*> fields[] = {
        {"contact", &entry.contact}, {"category", &entry.category}, {"activityId", &entry.activityId}};
    for (const auto& [key, value] : fields) {
        if (!*value) {
            if (has(stored, key)) cleared.insert(key);
            stored.erase(key);
        } else {
            cleared.erase(key);
            core::setKeepingPlace(stored, key, **value);
        }
    }
    if (cleared.empty()) {
        stored.erase("clearedFields");
    } else {
        // The set gives the names sorted and without repeats, so the same fields always give the
        // same text.
        core::setKeepingPlace(stored, "clearedFields", core::Json(std::vector<std::string>(cleared.begin(), cleared.end())));
    }
}

core::Json isoTexts(const std::vector<core::DateTime>& dates) {
    core::Json list = core::Json::array();
    for (const core::DateTime& date : dates) list.push_back(date.toIso8601String());
    return list;
}

} // namespace

// Both branches leave the live entries in folder order, which the stable sort at the end relies on
// for ties. One record that cannot be decoded makes the whole read fail.
std::vector<Entry> EntryRepository::readEntries() const {
    std::vector<Entry> entries;
    if (const RecordListing* listing = folder_.listing()) {
        // Decoded on a few threads, each record into its own place; the
        // deleted ones are dropped after, keeping the folder's order.
        const std::vector<const RecordListing::File*> files = listing->files("lancamento-");
        entries.resize(files.size());
        // One char per record and not vector<bool>, which packs its flags into shared words: two
        // threads setting neighbouring flags would then race.
        std::vector<char> live(files.size(), 0);
        core::forEachIndex(files.size(), minimumRecordsPerThread, [&](std::size_t i) {
            if (std::optional<Entry> entry =
                    inRecordFile(files[i]->name, [&] { return liveEntryFromText(files[i]->name, files[i]->text); })) {
                entries[i] = std::move(*entry);
                live[i] = 1;
            }
        });
        // Closes the gaps left by deleted records without a second vector. With live flags 1, 0, 1
        // the entry at 2 moves to 1 and the list shrinks to 2. The test on kept avoids moving an
        // entry onto itself.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!live[i]) continue;
            if (kept != i) entries[kept] = std::move(entries[i]);
            ++kept;
        }
        entries.resize(kept);
    } else {
        folder_.forEachText("lancamento-", [&](const std::string& name, std::string_view text) {
            if (std::optional<Entry> entry = liveEntryFromText(name, text)) entries.push_back(std::move(*entry));
        });
    }
    // Newest first; ties keep the folder's order. Sorting an index and then
    // following its cycles moves each (large) entry about once, in place.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Afterwards order[k] is the present index of the entry that belongs at place k. The
    // comparison must stay strict: with >=, equal dates would break the ordering that the sort
    // requires.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entries[a].date > entries[b].date; });
    // With order 2, 0, 1 the entry at 0 is held, the one at 2 moves to 0, the one at 1 moves to 2,
    // and the held one lands at 1. Each place filled is marked by order[at] = at, so later starts
    // skip it.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        Entry held = std::move(entries[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            entries[at] = std::move(entries[from]);
            order[at] = at;
            at = from;
        }
        entries[at] = std::move(held);
        order[at] = at;
    }
    return entries;
}


// Ignores any id in the argument and makes a new one. The result is decoded from the record just
// written, so it carries the new id, the date in UTC and defaults for the fields newEntryRecord
// leaves out.
Entry EntryRepository::addEntry(const Entry& entry) const {
    const std::string id = "lancamento-" + RecordFolder::newId() + ".json";
    core::Json record = newEntryRecord(entry);
    record["wifiRevision"] = RecordFolder::newRevision(nullptr);
    const std::string text = core::compactJson(record);
    // Before the contact it may add: an entry too large to be read back is
    // refused with nothing written.
    requireReadableRecordSize(id, text.size());
    return folder_.exclusive([&] {
        // The record and the account are checked before the contact steps, so a refused entry does
        // not leave a new contact behind.
        verifyRecords({{id, text}});
        if (entry.accountId) checkAccount(accountForEntry(folder_, *entry.accountId), entry, false);
        ContactRepository(folder_).migrateContacts();
        // A blank contact is still stored in the entry as it was given, but no contact record is
        // made for it.
        if (entry.contact && !core::trim(*entry.contact).empty()) {
            ContactRepository(folder_).ensureContact(Contact{*entry.contact, entry.isIncome, std::nullopt}, true);
        }
        RecordFolder::replaceFile(folder_.directory(), id, text, folder_.fileSystem());
        return entryFromRecord(id, record);
    });
}

// Compares the given entry with the stored one and lets the differences decide which checks run
// and which keys are rewritten. The argument's delivery facts, accountAmount, reconciled mark and
// vehicle fields are not saved. The stored record is read inside the exclusive section, so the
// comparison is made against its present state.
Entry EntryRepository::updateEntry(const Entry& entry) const {
    const std::string& id = entry.id;
    requireEntryId(id);
    return folder_.exclusive([&] {
        core::Json stored = RecordFolder::readRecord(folder_.file(id));
        if (RecordFolder::isDeleted(stored)) throw refusal("Lançamento excluído.");
        const Entry old = entryFromRecord(id, stored);
        if (old.usage != entry.usage) throw refusal("Lançamento de outro perfil.");

        const bool kindChanged = old.isIncome != entry.isIncome;
        const bool dateChanged = old.date != entry.date;
        const bool paymentChanged = old.accountId != entry.accountId || old.cashMovement != entry.cashMovement ||
                                    !sameDays(old.dueDates, entry.dueDates);
        // Texts are left out on purpose of the rules below: an edit of description, contact,
        // category or activity alone does not load the finance book or the assets.
        const bool moneyChanged = kindChanged || old.amount != entry.amount || dateChanged || paymentChanged;

        // Category is added to the test because it is locked for these entries as well;
        // description, contact and activity stay open.
        if ((has(stored, "vehicleId") || has(stored, "tradeGroup")) && (moneyChanged || entry.category != old.category)) {
            throw vehicleRefusal();
        }

        if (moneyChanged) {
            const FinanceBook book = FinanceBook(readLiveAccounts(folder_), readLiveMovements(folder_), {});
            const std::vector<MoneyMovement> settlements = settlementsOf(book, id);
            if (!settlements.empty()) {
                // With 6000 already settled, an amount of 6000 passes and 5999 is refused.
                const core::Yen settled = refusingYenOverflow([&] {
                    return core::Yen::sum(settlements, [](const MoneyMovement& movement) { return movement.amount; });
                });
                bool earlier = false;
                // Compares with the start of the entry's local day, so a settlement made at 09:00
                // does not block an entry dated 15:00 on the same day, while one from the day
                // before does.
                const core::DateTime dayStart = core::startOfLocalDay(entry.date);
                for (const MoneyMovement& movement : settlements) earlier = earlier || movement.date < dayStart;
                // Only cashMovement is locked among the payment fields; a new account or new due
                // dates pass this test and meet the account check further down.
                if (kindChanged || old.cashMovement != entry.cashMovement || core::Yen(entry.amount) < settled || earlier) {
                    throw Refusal("Esta operação já tem quitações. O tipo e a forma de pagamento não mudam, o valor não pode "
                        "ficar abaixo do que foi quitado e a data não pode passar da primeira quitação. Estorne as "
                        "quitações em Contas e pagamentos para alterar.");
                }
            }
            // The share is worked out from the stored amount, and the new amount is then held
            // against it. A payment with no asset gives none and skips the test; one whose share
            // is 0 still may not change kind.
            const std::optional<std::int64_t> assetShare = assetShareOf(folder_, id, old.amount);
            if (assetShare && (kindChanged || entry.amount < *assetShare)) {
                throw Refusal("Este pagamento está ligado a um bem. Ele continua como despesa e o valor não pode ficar abaixo "
                    "do que foi atribuído ao bem. Ajuste o vínculo em Bens e depreciação.");
            }
            // The part paid on the account is kept as stored, so the new total may equal it but
            // not fall below it.
            if (old.accountAmount && entry.amount < *old.accountAmount) {
                throw refusal("Parcela paga na conta inválida.");
            }
        }

        // A change of amount alone skips this, as checkAccount does not look at the amount. An
        // archived account is accepted only when the entry was already on it.
        if (entry.accountId && (kindChanged || dateChanged || paymentChanged)) {
            checkAccount(accountForEntry(folder_, *entry.accountId), entry, entry.accountId == old.accountId);
        }

        core::setKeepingPlace(stored, "description", entry.description);
        core::setKeepingPlace(stored, "amount", entry.amount);
        core::setKeepingPlace(stored, "isIncome", entry.isIncome);
        // These facts belong to one kind of entry: deliveryDetail reads the percent for an expense
        // and the others for an income. Kept after a change of kind, they would describe the wrong
        // one.
        if (kindChanged) {
            for (const char* key : {"platform", "deliveries", "distanceTenths", "workMinutes", "odometerEndTenths",
                                    "businessPercent"}) {
                stored.erase(key);
            }
        }
        // Rewritten only for a different date, so an unchanged one keeps its stored text exactly.
        if (dateChanged) core::setKeepingPlace(stored, "date", entry.date.toUtc().toIso8601String());
        applyOptionalTexts(stored, entry);
        if (paymentChanged) {
            core::setKeepingPlace(stored, "accountId",
                                  entry.accountId ? core::Json(*entry.accountId) : core::Json(nullptr));
            core::setKeepingPlace(stored, "cashMovement", entry.cashMovement);
            core::setKeepingPlace(stored, "dueDates", isoTexts(entry.dueDates));
        }
        // A mark of reconciled was given to the old figures, so a change of kind, amount, date or
        // payment takes it away. Edits of text leave it.
        if (moneyChanged) core::setKeepingPlace(stored, "reconciled", false);
        core::setKeepingPlace(stored, "wifiRevision", RecordFolder::newRevision(&stored));

        const std::string text = core::compactJson(stored);
        // Both checks stand before the contact steps, which may write, so a record that is refused
        // here has changed nothing.
        requireReadableRecordSize(id, text.size());
        verifyRecords({{id, text}});
        ContactRepository(folder_).migrateContacts();
        // An unchanged name was dealt with when it was first saved. A change of kind asks again,
        // because the contact is made with isIncome and the same name may be needed on the other
        // side.
        if (entry.contact && !core::trim(*entry.contact).empty() && (entry.contact != old.contact || kindChanged)) {
            ContactRepository(folder_).ensureContact(Contact{*entry.contact, entry.isIncome, std::nullopt}, true);
        }
        RecordFolder::replaceFile(folder_.directory(), id, text, folder_.fileSystem());
        return entryFromRecord(id, stored);
    });
}

// An entry with a vehicleId is passed to handOver and nothing more is done here. For the others,
// settlements, a trade or an asset link refuse the deletion, and only then is the record marked
// deleted.
void EntryRepository::deleteEntry(const std::string& id,
                                  const std::function<void(const std::string&)>& handOver) const {
    requireEntryId(id);
    {
        const fs::path path = folder_.file(id);
        std::error_code error;
        // A path that is not a plain file is not read here; it goes on to the read inside the
        // exclusive section.
        if (isPlainFile(path) && has(RecordFolder::readRecord(path), "vehicleId")) {
            handOver(id);
            return;
        }
    }
    folder_.exclusive([&] {
        const FinanceBook book = FinanceBook(readLiveAccounts(folder_), readLiveMovements(folder_), {});
        // Stricter than settlementsOf: a movement that names this entry blocks the deletion even
        // when it has another account.
        for (const MoneyMovement& movement : book.movements()) {
            if (movement.entryId == id) {
                throw refusal("Estorne as quitações em Contas e pagamentos antes de excluir esta operação.");
            }
        }
        const core::Json stored = RecordFolder::readRecord(folder_.file(id));
        if (has(stored, "tradeGroup")) {
            throw Refusal("Exclua esta troca pela ficha do veículo para manter as duas operações juntas.");
        }
        // An asset keeps the payments it was bought with; deleting one would
        // make every later save of that asset fail.
        if (!RecordFolder::isDeleted(stored)) {
            // Only the presence of a share counts, not its size, so a missing amount can be read
            // as 0 without letting a linked payment through.
            const std::int64_t amount = core::intAt(stored, "amount").value_or(0);
            if (assetShareOf(folder_, id, amount)) {
                throw Refusal("Este pagamento está ligado a um bem. Desfaça o vínculo em Bens e depreciação antes de excluí-lo.");
            }
        }
        folder_.markDeleted(id);
    });
}

// Fills gaps and otherwise leaves the entry's choices alone: an activity is set only where none is
// stored, and a category under the narrower test below. An argument that is none leaves its field
// as it is.
Entry EntryRepository::completeEntry(const std::string& id, const std::optional<std::string>& activityId,
                            const std::optional<std::string>& category) const {
    requireEntryId(id);
    return folder_.exclusive([&] {
        core::Json stored = RecordFolder::readRecord(folder_.file(id));
        if (RecordFolder::isDeleted(stored)) throw refusal("Lançamento excluído.");
        bool changed = false;
        const std::optional<std::string> storedCategory = core::stringAt(stored, "category");
        // The category is written for commercial entries only, and only over an absent one or the
        // single text named here. Any other stored category wins over the argument, and an equal
        // one does not count as a change.
        if (category && usageFromStorage(core::find(stored, "usage")) == Usage::commercial &&
            (!has(stored, "category") || storedCategory == "固定資産の取得") && storedCategory != category) {
            core::setKeepingPlace(stored, "category", *category);
            changed = true;
        }
        if (activityId && !has(stored, "activityId")) {
            core::setKeepingPlace(stored, "activityId", *activityId);
            changed = true;
        }
        // Without a change nothing is written and the revision stays, so calling this twice with
        // the same values writes at most once.
        if (changed) {
            core::setKeepingPlace(stored, "wifiRevision", RecordFolder::newRevision(&stored));
            RecordFolder::replaceFile(folder_.directory(), id, core::compactJson(stored), folder_.fileSystem());
        }
        return entryFromRecord(id, stored);
    });
}

} // namespace app
