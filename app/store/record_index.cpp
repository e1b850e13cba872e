/*
 * Parses the text of a record once, when it is put, and files the record's name under the values
 * found there, so that later questions are answered from maps. The values are also kept in the
 * record's Item, because removal uses them to find the links to undo; items and maps must
 * therefore change together. Replacing a record is a removal followed by a fresh entry. The saved
 * text holds the items and the contact names, and restoring rebuilds the reverse maps from them.
 * There is no locking here, so callers that share an index must take turns.
 */
#include "app/store/record_index.h"

#include <functional>
#include <utility>

#include "app/store/contact.h"
#include "core/json.h"
#include "core/text.h"

namespace app {

namespace {

// An empty key is not filed, so records lacking the field do not gather under "" and a lookup of
// "" finds none. The set holds a name once, even when an asset lists the same payment twice.
void link(std::map<std::string, std::set<std::string>>& by, const std::string& key, const std::string& name) {
    if (!key.empty()) by[key].insert(name);
}

// Links that are not there are passed over, which lets forget call this for records of any kind
// and for repeated payments. A set left empty is dropped, so keys no longer in use do not pile up.
void unlink(std::map<std::string, std::set<std::string>>& by, const std::string& key, const std::string& name) {
    if (key.empty()) return;
    const auto found = by.find(key);
    if (found == by.end()) return;
    found->second.erase(name);
    if (found->second.empty()) by.erase(found);
}

// The names are copied out in the set's order, so the list stays valid when the index changes
// afterwards.
std::vector<std::string> listOf(const std::map<std::string, std::set<std::string>>& by, const std::string& key) {
    const auto found = by.find(key);
    if (found == by.end()) return {};
    return {found->second.begin(), found->second.end()};
}

std::string textAt(const core::Json& record, std::string_view key) { return core::stringAt(record, key).value_or(""); }

} // namespace

// Item::vehicle holds a vehicle or, for a movement, an entry, and only the name's prefix tells
// which map it was filed in. The choice here has to match the ones in put and restored, or stale
// links stay behind.
void RecordIndex::forget(const std::string& name, const Item& item) {
    if (core::startsWith(name, "movimento-")) {
        unlink(byEntry_, item.vehicle, name);
    } else {
        unlink(byVehicle_, item.vehicle, name);
    }
    unlink(byGroup_, item.group, name);
    for (const std::string& payment : item.payments) unlink(byPayment_, payment, name);
    contactNames_.erase(name);
}

void RecordIndex::put(const std::string& name, std::uint64_t file, std::string_view text) {
    // The old links can be found only through the old item's values: a record moved from vehicle A
    // to B would otherwise still be listed under A. The emplace calls below also rely on this,
    // since emplace does not overwrite.
    erase(name);
    Item item;
    item.file = file;
    item.digest = digestOf(text);
    const bool entry = core::startsWith(name, "lancamento-");
    const bool movement = core::startsWith(name, "movimento-");
    const bool contact = core::startsWith(name, "contato-");
    const bool asset = core::startsWith(name, "bem-");
    // Records of other kinds are not parsed; they get a name, a file and a digest only.
    if (entry || movement || contact || asset) {
        try {
            // Parsing comes before any link is made, so a text that fails here leaves no links
            // behind.
            const core::Json record = core::parseObject(text);
            if (entry) {
                item.vehicle = textAt(record, "vehicleId");
                item.group = textAt(record, "tradeGroup");
                link(byVehicle_, item.vehicle, name);
                link(byGroup_, item.group, name);
            } else if (movement) {
                item.vehicle = textAt(record, "entryId");
                link(byEntry_, item.vehicle, name);
            } else if (asset) {
                if (const core::Json* paid = core::find(record, "purchaseEntryIds"); paid && paid->is_array()) {
                    for (const core::Json& payment : *paid) {
                        if (payment.is_string()) item.payments.push_back(payment.get<std::string>());
                    }
                }
                for (const std::string& payment : item.payments) link(byPayment_, payment, name);
            } else {
                std::vector<std::string> known;
                if (std::optional<std::string> own = core::stringAt(record, "name")) known.push_back(std::move(*own));
                if (const core::Json* aliases = core::find(record, "aliases"); aliases && aliases->is_array()) {
                    for (const core::Json& alias : *aliases) {
                        if (alias.is_string()) known.push_back(alias.get<std::string>());
                    }
                }
                // A contact without any name still gets an empty list, which the saved text keeps
                // apart from having no list.
                contactNames_.emplace(name, std::move(known));
            }
        } catch (const std::exception&) {
            // Found by name only; whoever reads it meets its fault.
        }
    }
    items_.emplace(name, std::move(item));
}

// Digest and links stay as they were, so this suits only a file with the same text; a changed text
// needs put. An unknown name is ignored.
void RecordIndex::moveTo(const std::string& name, std::uint64_t file) {
    const auto found = items_.find(name);
    if (found != items_.end()) found->second.file = file;
}

void RecordIndex::erase(const std::string& name) {
    const auto found = items_.find(name);
    if (found == items_.end()) return;
    // Must come before the erase, which destroys the item whose values forget reads.
    forget(name, found->second);
    items_.erase(found);
}

// std::hash promises equal results for equal texts only within one run of a program, hence the
// probe value in savedHeader. Equal digests do not prove equal texts.
std::uint64_t RecordIndex::digestOf(std::string_view text) noexcept { return std::hash<std::string_view>{}(text); }

// The pointer leads into the map: it holds while other records change, but not after this one is
// erased or put again.
const RecordIndex::Item* RecordIndex::find(const std::string& name) const {
    const auto found = items_.find(name);
    return found == items_.end() ? nullptr : &found->second;
}

std::vector<std::string> RecordIndex::names(std::string_view prefix) const {
    std::vector<std::string> found;
    // Names sharing a prefix stand together in the map. For "bem-" among "bem-1", "bem-2" and
    // "contato-1", the walk starts at "bem-1" and stops at "contato-1".
    for (auto it = items_.lower_bound(std::string(prefix)); it != items_.end() && core::startsWith(it->first, prefix); ++it) {
        found.push_back(it->first);
    }
    return found;
}

std::vector<std::string> RecordIndex::entriesOfVehicle(const std::string& vehicleId) const { return listOf(byVehicle_, vehicleId); }
std::vector<std::string> RecordIndex::entriesOfTradeGroup(const std::string& group) const { return listOf(byGroup_, group); }
std::vector<std::string> RecordIndex::movementsOfEntry(const std::string& entryId) const { return listOf(byEntry_, entryId); }
std::vector<std::string> RecordIndex::assetsPaidBy(const std::string& entryId) const { return listOf(byPayment_, entryId); }

namespace {

// The first line of a saved index: its form, and the digest of a fixed text,
// which differs where the digest does.
std::string savedHeader() {
    // Fields are read back by position, so a change in their order or meaning needs a different
    // header, or texts saved earlier would be misread.
    return "tolvek-record-index 1 " + std::to_string(RecordIndex::digestOf("tolvek-record-index"));
}

core::Json textsOf(const std::vector<std::string>& texts) {
    core::Json list = core::Json::array();
    for (const std::string& text : texts) list.push_back(text);
    return list;
}

// Element types are not checked here; restored catches what a wrong one throws and gives no index.
std::vector<std::string> textsIn(const core::Json& list) {
    std::vector<std::string> texts;
    for (const core::Json& text : list) texts.push_back(text.get<std::string>());
    return texts;
}

} // namespace

std::string RecordIndex::saved() const {
    std::string text = savedHeader() + "\n";
    for (const auto& [name, item] : items_) {
        // A record becomes a line such as ["lancamento-7",12,99,"v1","",[],null]. JSON escapes
        // line breaks inside strings, so a line break in a value cannot split the record when
        // restored cuts the text into lines.
        core::Json line = core::Json::array();
        line.push_back(name);
        line.push_back(item.file);
        line.push_back(item.digest);
        line.push_back(item.vehicle);
        line.push_back(item.group);
        line.push_back(textsOf(item.payments));
        const auto known = contactNames_.find(name);
        // Null means that no contact names are held, as for other kinds of record or a contact
        // that could not be parsed.
        line.push_back(known == contactNames_.end() ? core::Json() : textsOf(known->second));
        text += core::compactJson(line);
        text += '\n';
    }
    text += "end " + std::to_string(items_.size()) + "\n";
    return text;
}

std::optional<RecordIndex> RecordIndex::restored(std::string_view text) {
    const auto lineAt = [&](std::size_t& from) -> std::optional<std::string_view> {
        const std::size_t end = text.find('\n', from);
        // A line counts only with its line break. If "end 12" is cut to "end 1", no line is
        // returned and the text is refused, whatever the number of records read.
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = text.substr(from, end - from);
        from = end + 1;
        return line;
    };
    std::size_t at = 0;
    if (lineAt(at) != std::optional<std::string_view>(savedHeader())) return std::nullopt;
    RecordIndex index;
    try {
        for (std::optional<std::string_view> line = lineAt(at); line; line = lineAt(at)) {
            // Record lines are JSON arrays and start with "[", so they cannot be taken for this
            // one.
            if (core::startsWith(*line, "end ")) {
                // `at` already stands past the closing line, so it equals the size only when
                // nothing follows. With two records read, "end 3" is refused.
                if (at != text.size() || line->substr(4) != std::to_string(index.items_.size())) return std::nullopt;
                return index;
            }
            const core::Json fields = core::parseJson(*line);
            if (!fields.is_array() || fields.size() != 7) return std::nullopt;
            const std::string name = fields[0].get<std::string>();
            Item item;
            item.file = fields[1].get<std::uint64_t>();
            item.digest = fields[2].get<std::uint64_t>();
            item.vehicle = fields[3].get<std::string>();
            item.group = fields[4].get<std::string>();
            item.payments = textsIn(fields[5]);
            if (core::startsWith(name, "movimento-")) {
                link(index.byEntry_, item.vehicle, name);
            } else {
                // Assets and contacts come here too, but put leaves their vehicle empty and link
                // skips it.
                link(index.byVehicle_, item.vehicle, name);
            }
            link(index.byGroup_, item.group, name);
            for (const std::string& payment : item.payments) link(index.byPayment_, payment, name);
            if (!fields[6].is_null()) index.contactNames_.emplace(name, textsIn(fields[6]));
            // Moving the item comes last because the links above read its fields. A name that
            // occurs twice makes the whole text unusable.
            if (!index.items_.emplace(name, std::move(item)).second) return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt; // not of this form
    }
    return std::nullopt; // cut short before its count
}

// Names are compared through sameContactName, not looked up by key, so the cost grows with the
// number of contacts. The break lists a contact once even when both its name and an alias match.
std::vector<std::string> RecordIndex::contactsNamed(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& [record, known] : contactNames_) {
        for (const std::string& other : known) {
            if (sameContactName(other, name)) {
                found.push_back(record);
                break;
            }
        }
    }
    return found;
}

} // namespace app
