#include "app/home/books_patch.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

#include "app/declaration/declaration_drafts.h"
#include "app/store/entry_decoder.h"
#include "app/store/money_decoder.h"
#include "app/store/record_file_refusal.h"
#include "app/store/record_folder.h"
#include "core/log.h"
#include "core/text.h"

namespace app {

namespace {

// The kinds of record the books hold that a write may touch.
enum class Kind { entry, movement, account, vehicle, contact };

std::optional<Kind> kindOf(const std::string& name) {
    if (!core::endsWith(name, ".json")) return std::nullopt;
    if (core::startsWith(name, "lancamento-")) return Kind::entry;
    if (core::startsWith(name, "movimento-")) return Kind::movement;
    if (core::startsWith(name, "conta-")) return Kind::account;
    if (core::startsWith(name, "veiculo-")) return Kind::vehicle;
    if (core::startsWith(name, "contato-")) return Kind::contact;
    return std::nullopt;
}

// The records of one kind written, by name, with what is live of them
// (none for a deletion).
template <class Value>
struct Changes {
    std::set<std::string> names;
    std::vector<Value> live;
};

// The held list with the written records' old forms dropped and their live
// forms in their places, or after the others when they are new.
template <class Value, class NameOf>
std::vector<Value> replaced(const std::vector<Value>& held, Changes<Value> changes, NameOf nameOf) {
    std::vector<Value> out;
    out.reserve(held.size() + changes.live.size());
    std::set<std::string> placed;
    for (const Value& value : held) {
        const std::string name = nameOf(value);
        if (!changes.names.count(name)) {
            out.push_back(value);
            continue;
        }
        const auto now = std::find_if(changes.live.begin(), changes.live.end(),
                                      [&](const Value& v) { return nameOf(v) == name; });
        if (now != changes.live.end() && placed.insert(name).second) out.push_back(*now);
    }
    for (Value& value : changes.live) {
        if (placed.insert(nameOf(value)).second) out.push_back(std::move(value));
    }
    return out;
}

// Newest first, as the store lists them: the held entries without the
// written ones, merged with the written ones still live. A new entry goes
// before the held ones of its date.
std::vector<Entry> mergedEntries(const std::vector<Entry>& held, Changes<Entry> changes) {
    std::stable_sort(changes.live.begin(), changes.live.end(),
                     [](const Entry& a, const Entry& b) { return a.date > b.date; });
    std::vector<Entry> out;
    out.reserve(held.size() + changes.live.size());
    auto next = changes.live.begin();
    for (const Entry& entry : held) {
        if (changes.names.count(entry.id)) continue;
        while (next != changes.live.end() && !(next->date < entry.date)) out.push_back(std::move(*next++));
        out.push_back(entry);
    }
    for (; next != changes.live.end(); ++next) out.push_back(std::move(*next));
    return out;
}

} // namespace

std::optional<HomeBooks> patchedBooks(const HomeBooks& held, const RecordSet& written, Ledger& ledger,
                                      std::string mark) {
    Changes<Entry> entries;
    Changes<MoneyMovement> movements;
    Changes<MoneyAccount> accounts;
    Changes<Vehicle> vehicles;
    Changes<Contact> contacts;
    // Looked over whole first: nothing is decoded for a write the books
    // read whole anyway.
    for (const auto& [name, text] : written) {
        if (!kindOf(name)) return std::nullopt;
    }
    for (const auto& [name, text] : written) {
        const std::optional<Kind> kind = kindOf(name);
        // Decoded as a whole re-read decodes them: a record it would refuse
        // is refused here too, naming the file.
        inRecordFile(name, [&] {
            switch (*kind) {
            case Kind::entry:
                entries.names.insert(name);
                if (std::optional<Entry> entry = liveEntryFromText(name, text)) entries.live.push_back(std::move(*entry));
                break;
            case Kind::movement:
                movements.names.insert(name);
                if (std::optional<MoneyMovement> movement = liveMovementFromText(text)) movements.live.push_back(std::move(*movement));
                break;
            case Kind::account:
                accounts.names.insert(name);
                if (std::optional<MoneyAccount> account = liveAccountFromText(text)) accounts.live.push_back(std::move(*account));
                break;
            case Kind::vehicle: {
                vehicles.names.insert(name);
                const core::Json record = core::parseObject(text);
                if (!RecordFolder::isDeleted(record)) vehicles.live.push_back(Vehicle::fromJson(record));
                break;
            }
            case Kind::contact: {
                contacts.names.insert(name);
                const core::Json record = core::parseObject(text);
                if (!RecordFolder::isDeleted(record)) contacts.live.push_back(contactFromRecord(record));
                break;
            }
            }
        });
    }

    HomeBooks books;
    books.business = held.business;
    books.storedActivities = held.storedActivities;
    books.assets = held.assets;
    books.mark = std::move(mark);
    // A write moved the records away from the last backup's.
    books.backupStatus = held.backupStatus;
    if (books.backupStatus) books.backupStatus->changed = true;

    books.entries = entries.names.empty() ? held.entries : EntryList(mergedEntries(held.entries, std::move(entries)));
    books.contacts = contacts.names.empty()
                         ? held.contacts
                         : replaced(held.contacts, std::move(contacts), [](const Contact& c) { return c.id(); });
    books.vehicles = vehicles.names.empty()
                         ? held.vehicles
                         : replaced(held.vehicles, std::move(vehicles), [](const Vehicle& v) { return v.id; });
    const auto byId = [](const auto& record) { return record.id; };
    books.finance = FinanceBook::sharing(replaced(held.finance.accounts(), std::move(accounts), byId),
                                         replaced(held.finance.movements(), std::move(movements), byId),
                                         books.entries.shared());
    books.views = homeViews(books);

    // A year new to the books may hold a stored return; as the opening does,
    // one that cannot be read leaves that year white.
    const std::shared_ptr<const HomeViews> before = homeViews(held);
    const std::unordered_set<int> known(before->commercialYears.begin(), before->commercialYears.end());
    for (int year : books.views->commercialYears) {
        if (known.count(year)) {
            if (held.blueReturnYears.count(year)) books.blueReturnYears.insert(year);
            continue;
        }
        try {
            if (storedReturnIsBlue(ledger, year) == true) books.blueReturnYears.insert(year);
        } catch (const std::exception&) {
            core::logCaught("tolvek.home", "reading the regime of a stored return");
        }
    }
    return books;
}

} // namespace app
