#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// What a transaction looks records up by without reading them: every record
// name of a folder, the file each name was indexed from, and the few fields
// the vehicle operations search by (an entry's vehicle and trade group, a
// movement's entry, a contact's names, the payments an asset links). Kept
// across transactions and changed record by record, so a lookup costs what
// it finds, never the size of the books. A lookup only narrows the search: the caller reads the
// records it names and checks them itself.
class RecordIndex {
public:
    struct Item {
        // The data file the name was read from (see plainFileIds); 0 when
        // unknown.
        std::uint64_t file = 0;
        std::uint64_t digest = 0; // of the text, to tell a rewrite alike
        std::string vehicle; // an entry's "vehicleId"; a movement's "entryId"
        std::string group;   // an entry's "tradeGroup"
        std::vector<std::string> payments; // an asset's "purchaseEntryIds"
    };

    // Adds or replaces the record read from that file. A text that is not
    // a JSON object is indexed by name alone.
    void put(const std::string& name, std::uint64_t file, std::string_view text);
    // The same record, found again under another file.
    void moveTo(const std::string& name, std::uint64_t file);
    void erase(const std::string& name);

    const Item* find(const std::string& name) const;
    static std::uint64_t digestOf(std::string_view text) noexcept;
    std::size_t size() const noexcept { return items_.size(); }
    const std::map<std::string, Item>& items() const noexcept { return items_; }

    // In name order.
    std::vector<std::string> names(std::string_view prefix) const;
    std::vector<std::string> entriesOfVehicle(const std::string& vehicleId) const;
    std::vector<std::string> entriesOfTradeGroup(const std::string& group) const;
    std::vector<std::string> movementsOfEntry(const std::string& entryId) const;
    // The assets whose "purchaseEntryIds" name that entry.
    std::vector<std::string> assetsPaidBy(const std::string& entryId) const;
    // The contacts whose name or an alias is the same name (sameContactName).
    std::vector<std::string> contactsNamed(std::string_view name) const;

    // The index as text, one record a line, closed by a line that counts
    // them, so a copy cut short is never taken for a whole one. What it was
    // made from (the files) is the caller's to check before trusting it.
    std::string saved() const;
    // None when the text is not a whole saved index of this build (the
    // digests of another build may differ).
    static std::optional<RecordIndex> restored(std::string_view text);

private:
    void forget(const std::string& name, const Item& item);

    std::map<std::string, Item> items_;
    std::map<std::string, std::set<std::string>> byVehicle_;
    std::map<std::string, std::set<std::string>> byGroup_;
    std::map<std::string, std::set<std::string>> byEntry_;
    std::map<std::string, std::set<std::string>> byPayment_;
    std::map<std::string, std::vector<std::string>> contactNames_;
};

} // namespace app
