#include "app/home/books_patch.h"

#include <algorithm>
#include <map>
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
    // The held forms of the written records, by name, where the patch needs them.
    std::map<std::string, Value> before;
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

// The held views brought up to the written entries and movements: each
// written record's old share taken away and its new one added, and the
// commercial list merged as the entries are. None when a sum passed 64 bits
// (then only a whole pass is sure).
std::shared_ptr<const HomeViews> patchedViews(const HomeBooks& held, const HomeBooks& books,
                                              const Changes<Entry>& entries, const Changes<MoneyMovement>& movements) {
    const std::shared_ptr<const HomeViews> before = homeViews(held);
    if (!before->dashboard.exact()) return nullptr;
    auto views = std::make_shared<HomeViews>(*before);
    views->entries = books.entries;
    const auto count = [](std::map<int, std::size_t>& counts, const core::DateTime& date, int sign) {
        const int year = date.toLocal().year();
        std::size_t& n = counts[year];
        if (sign > 0) ++n;
        else if (n > 0) --n;
        if (n == 0) counts.erase(year);
    };
    const auto cashShare = [&](const Entry& cash, int sign) {
        if (cash.usage == Usage::commercial) count(views->cashYearCounts, cash.date, sign);
        views->dashboard.addCash(cash, sign);
    };
    const auto entryYears = [&](const Entry& entry, int sign) {
        count(views->entryYearCounts, entry.date, sign);
        if (entry.usage == Usage::commercial) count(views->commercialEntryYearCounts, entry.date, sign);
        if (std::optional<Entry> cash = FinanceBook::cashPartOf(entry)) cashShare(*cash, sign);
    };
    // What is still open of an entry follows its settlements too: the
    // entries a written movement settles are taken out and in again.
    std::set<std::string> open(entries.names.begin(), entries.names.end());
    for (const auto& [id, movement] : movements.before) {
        if (movement.entryId) open.insert(*movement.entryId);
        if (std::optional<Entry> payment = held.finance.paymentOf(movement)) cashShare(*payment, -1);
    }
    for (const MoneyMovement& movement : movements.live) {
        if (movement.entryId) open.insert(*movement.entryId);
        if (std::optional<Entry> payment = books.finance.paymentOf(movement)) cashShare(*payment, 1);
    }
    for (const std::string& name : entries.names) {
        if (const Entry* old = held.finance.entry(name)) entryYears(*old, -1);
    }
    for (const Entry& entry : entries.live) entryYears(entry, 1);
    for (const std::string& id : open) {
        if (const Entry* old = held.finance.entry(id)) views->dashboard.addEntry(*old, held.finance, -1);
        if (const Entry* now = books.finance.entry(id)) views->dashboard.addEntry(*now, books.finance, 1);
    }
    views->dashboard.setHasAccounts(!books.finance.accounts().empty());
    if (!views->dashboard.exact()) return nullptr;
    listYearsFromCounts(*views);
    // The commercial list is patched only where it was worked out already;
    // else it is worked out from the patched books when first asked.
    if (!before->commercialEntriesWorkedOut()) return views;
    if (entries.names.empty()) {
        views->giveCommercialEntries(before->commercialEntries());
        return views;
    }
    const bool wasShared = before->commercialEntries().shared() == held.entries.shared();
    const bool allCommercial = std::all_of(entries.live.begin(), entries.live.end(),
                                           [](const Entry& e) { return e.usage == Usage::commercial; });
    if (wasShared && allCommercial) {
        views->giveCommercialEntries(books.entries);
    } else {
        Changes<Entry> commercial;
        commercial.names = entries.names;
        for (const Entry& entry : entries.live)
            if (entry.usage == Usage::commercial) commercial.live.push_back(entry);
        views->giveCommercialEntries(EntryList(mergedEntries(before->commercialEntries(), std::move(commercial))));
    }
    return views;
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

    books.entries = entries.names.empty() ? held.entries : EntryList(mergedEntries(held.entries, entries));
    books.contacts = contacts.names.empty()
                         ? held.contacts
                         : replaced(held.contacts, std::move(contacts), [](const Contact& c) { return c.id(); });
    books.vehicles = vehicles.names.empty()
                         ? held.vehicles
                         : replaced(held.vehicles, std::move(vehicles), [](const Vehicle& v) { return v.id; });
    const auto byId = [](const auto& record) { return record.id; };
    books.finance = FinanceBook::sharing(replaced(held.finance.accounts(), std::move(accounts), byId),
                                         replaced(held.finance.movements(), movements, byId),
                                         books.entries.shared());
    // The written movements as held, for their old shares of the views.
    if (!movements.names.empty()) {
        for (const MoneyMovement& movement : held.finance.movements())
            if (movements.names.count(movement.id)) movements.before.emplace(movement.id, movement);
    }
    books.views = patchedViews(held, books, entries, movements);
    if (!books.views) books.views = homeViews(books);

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
