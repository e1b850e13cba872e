/*
 * Keeps a JSON book of prepared operations and of the fingerprints of confirmed inputs, and
 * answers from it how a return stands. Each public method takes the input's fingerprint first,
 * then the state lock, then reads the whole book. Preparing and confirming write the whole book
 * back before the lock goes, so no change made under the same lock can fall between the read and
 * the write.
 */
#include "etax_backend/local_confirmations.h"

#include "core/crypto.h"
#include "core/errors.h"
#include "etax_backend/backend_state.h"

namespace etax_backend {

namespace {

constexpr std::size_t keptEntries = 1000;
constexpr std::size_t fileLimit = 4 * 1024 * 1024;

// An input is known by what it declares. Its profile id names the data
// folder it was prepared in: a backup restored into another folder of this
// device holds the same return, confirmed or not.
std::string fingerprintOf(const core::Json& input) {
    // An input without a profile id is hashed as it stands, so it matches the same input prepared
    // with one.
    if (!input.contains("profile_id")) return core::wifiFingerprint(core::compactJson(input));
    core::Json declared = input;
    declared.erase("profile_id");
    return core::wifiFingerprint(core::compactJson(declared));
}

struct Book {
    core::Json operations = core::Json::array(); // {"id", "input", "confirmed"}
    core::Json confirmed = core::Json::array();  // input fingerprints
};

// Read under the state lock, where a temporary of the book is a killed
// backend's and goes.
Book readBook(const std::filesystem::path& folder) {
    removeReplacementLeftovers(folder / "confirmations.json");
    Book book;
    const auto text = readStateFile(folder / "confirmations.json", fileLimit);
    // With no file yet the lists are empty, and the first preparation creates it.
    if (!text) return book;
    const core::Json stored = core::parseObject(*text);
    const core::Json* operations = core::find(stored, "operations");
    const core::Json* confirmed = core::find(stored, "confirmed");
    // A damaged file is refused rather than read as empty: the next write would replace it and
    // lose its confirmations.
    if (!operations || !operations->is_array() || !confirmed || !confirmed->is_array()) {
        throw core::StateError("malformed confirmations file");
    }
    book.operations = *operations;
    book.confirmed = *confirmed;
    return book;
}

// New entries go to the back, so the front holds the oldest: a list of 1001 loses its first entry.
void trimFront(core::Json& list) {
    while (list.size() > keptEntries) list.erase(list.begin());
}

void writeBook(const std::filesystem::path& folder, Book book) {
    trimFront(book.operations);
    trimFront(book.confirmed);
    core::Json stored = core::Json::object();
    stored["operations"] = std::move(book.operations);
    stored["confirmed"] = std::move(book.confirmed);
    replaceStateFile(folder / "confirmations.json", core::compactJson(stored));
}

bool contains(const core::Json& list, const std::string& value) {
    for (const core::Json& item : list) {
        // The type is tested first because get_ref throws on an item that is not text.
        if (item.is_string() && item.get_ref<const std::string&>() == value) return true;
    }
    return false;
}

// The pointer leads into the book and holds only while the book lives unchanged.
const core::Json* operationOf(const Book& book, const std::string& id) {
    for (const core::Json& item : book.operations) {
        if (core::stringAt(item, "id") == id) return &item;
    }
    return nullptr;
}

} // namespace

LocalConfirmations::Prepared LocalConfirmations::prepare(const core::Json& input) const {
    const std::string fingerprint = fingerprintOf(input);
    StateLock lock(folder_);
    Book book = readBook(folder_);
    Prepared prepared{"op-" + core::newRandomId(), contains(book.confirmed, fingerprint) ? "locally_confirmed" : "prepared"};
    core::Json operation = core::Json::object();
    operation["id"] = prepared.id;
    operation["input"] = fingerprint;
    // An operation for an input confirmed earlier starts out confirmed, so its own id answers
    // without another confirmation.
    operation["confirmed"] = prepared.state == "locally_confirmed";
    book.operations.push_back(std::move(operation));
    writeBook(folder_, std::move(book));
    return prepared;
}

bool LocalConfirmations::confirm(const core::Json& input, const std::string& operation) const {
    const std::string fingerprint = fingerprintOf(input);
    StateLock lock(folder_);
    Book book = readBook(folder_);
    bool found = false;
    for (core::Json& item : book.operations) {
        if (core::stringAt(item, "id") != operation) continue;
        // Nothing has been written at this point, so a refusal leaves the file as it was.
        if (core::stringAt(item, "input") != fingerprint) return false;
        item["confirmed"] = true;
        found = true;
    }
    if (!found) return false;
    // Each fingerprint is added once, so repeated confirmations do not push others out of the kept
    // entries.
    if (!contains(book.confirmed, fingerprint)) book.confirmed.push_back(fingerprint);
    writeBook(folder_, std::move(book));
    return true;
}

std::string LocalConfirmations::history(const core::Json& input, const std::optional<std::string>& operation) const {
    const std::string fingerprint = fingerprintOf(input);
    StateLock lock(folder_);
    const Book book = readBook(folder_);
    const core::Json* known = operation ? operationOf(book, *operation) : nullptr;
    if (known && core::boolAt(*known, "confirmed") == true) {
        return core::stringAt(*known, "input") == fingerprint ? "locally_confirmed" : "changed_after_confirmation";
    }
    // The list of confirmed inputs counts only when no operation is found. A known operation
    // answers for itself: if two were prepared for one input and the first is then confirmed, the
    // second still gives "prepared".
    if (!known && contains(book.confirmed, fingerprint)) return "locally_confirmed";
    return known ? "prepared" : "not_prepared";
}

} // namespace etax_backend
