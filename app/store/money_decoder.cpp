/*
 * Turns the JSON text of accounts, movements and statement marks into structs in two steps:
 * readRecordValues fills an array with one slot per known key, then a decode function takes the
 * fields out of those slots and checks the record's rules. fromText does this for a single text
 * and readAll for the files of a folder that share a prefix. The steps stay apart because a parse
 * failure in any file outranks a broken rule in another. Deleted accounts and movements come out
 * as an empty optional, which readAll drops.
 */
#include "app/store/money_decoder.h"

#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/store/record_file_refusal.h"
#include "app/store/record_fields.h"
#include "app/store/record_listing.h"
#include "app/store/record_values.h"
#include "core/errors.h"
#include "core/parallel_indexes.h"

namespace app {

namespace {

using Kind = RecordValue::Kind;

// Below this many records per thread, starting threads costs more than it saves.
constexpr std::size_t minimumRecordsPerThread = 512;

namespace account {
// Each key is the index of its text in kKeys and of its value in the slot array, so both lists
// must keep the same order: kind is 2 and kKeys[2] is "kind". count stays last because it sizes
// the arrays.
enum Key : std::size_t { id, name, kind, usage, openingDate, opening, archived, shared, csvColumns, wifiDeleted, count };
constexpr std::array<std::string_view, count> kKeys = {"id",      "name",     "kind",   "usage",      "openingDate",
                                                       "opening", "archived", "shared", "csvColumns", "wifiDeleted"};
} // namespace account

namespace movement {
enum Key : std::size_t {
    id, accountId, otherAccountId, entryId, amount, date, usage, isIncome, note, reconciled, wifiDeleted, count
};
constexpr std::array<std::string_view, count> kKeys = {"id",   "accountId", "otherAccountId", "entryId",
                                                       "amount", "date",    "usage",          "isIncome",
                                                       "note", "reconciled", "wifiDeleted"};
} // namespace movement

namespace mark {
// There is no wifiDeleted key here, as marks are decoded whether deleted or not.
enum Key : std::size_t {
    id, accountId, date, description, amount, isIncome, usage, fingerprint, fileHash, line, targetId, ignored, count
};
constexpr std::array<std::string_view, count> kKeys = {"id",       "accountId", "date",        "description",
                                                       "amount",   "isIncome",  "usage",       "fingerprint",
                                                       "fileHash", "line",      "targetId",    "ignored"};
} // namespace mark

// Column headers by name; a header that is no text fails as the tree's
// reader of the map does.
CsvColumns columns(const RecordFields& f, std::size_t key) {
    CsvColumns columns;
    // A record without the key gives an empty map rather than a failure.
    RecordValue* value = f.optional(key, Kind::object);
    if (!value) return columns;
    columns.reserve(value->members.size());
    for (auto& [name, header] : value->members) {
        if (!header) throw core::TypeError("\"" + std::string(f.name(key)) + "\" holds a value that is not a text");
        // Name and text are moved out, so the slot array is used up by decoding and can't be
        // decoded a second time.
        columns.emplace_back(std::move(name), std::move(*header));
    }
    return columns;
}

using AccountValues = std::array<RecordValue, account::count>;
using MovementValues = std::array<RecordValue, movement::count>;
using MarkValues = std::array<RecordValue, mark::count>;

std::optional<MoneyAccount> liveAccount(AccountValues& values) {
    using namespace account;
    RecordFields f(kKeys, values);
    // Tested before any required field, so a deleted record with missing or bad fields gives
    // nothing instead of failing.
    if (f.deleted(wifiDeleted)) return std::nullopt;
    MoneyAccount account;
    // The bare names passed to f are keys from the namespace, while account.id and the like are
    // struct members. The order of these reads matters: with both id and name missing, the failure
    // is the one for id.
    account.id = f.requireText(id);
    account.name = f.requireText(name);
    account.kind = accountKindFromName(f.requireText(kind));
    account.usage = f.usage(usage);
    account.openingDate = f.requireDate(openingDate);
    account.opening = f.requireInteger(opening);
    account.archived = f.optionalFlag(archived, false);
    account.shared = f.optionalFlag(shared, false);
    account.csvColumns = columns(f, csvColumns);
    // Runs once the fields are filled, since rules may weigh one against another.
    account.checkRules();
    return account;
}

std::optional<MoneyMovement> liveMovement(MovementValues& values) {
    using namespace movement;
    RecordFields f(kKeys, values);
    if (f.deleted(wifiDeleted)) return std::nullopt;
    MoneyMovement movement;
    movement.id = f.requireText(id);
    movement.accountId = f.requireText(accountId);
    movement.otherAccountId = f.optionalText(otherAccountId);
    movement.entryId = f.optionalText(entryId);
    movement.amount = f.requireInteger(amount);
    movement.date = f.requireDate(date);
    movement.usage = f.usage(usage);
    movement.isIncome = f.requireFlag(isIncome);
    // A missing note becomes an empty text, so the struct does not tell the two apart.
    movement.note = f.optionalText(note).value_or("");
    movement.reconciled = f.optionalFlag(reconciled, false);
    movement.checkRules();
    return movement;
}

// Returns an optional only to have the shape readAll expects; it either holds a mark or throws.
std::optional<StatementMark> anyMark(MarkValues& values) {
    using namespace mark;
    RecordFields f(kKeys, values);
    StatementMark mark;
    mark.id = f.requireText(id);
    mark.accountId = f.requireText(accountId);
    mark.date = f.requireDate(date);
    mark.description = f.requireText(description);
    mark.amount = f.requireInteger(amount);
    mark.isIncome = f.requireFlag(isIncome);
    mark.usage = f.usage(usage);
    mark.fingerprint = f.requireText(fingerprint);
    mark.fileHash = f.requireText(fileHash);
    mark.line = f.requireInteger(line);
    mark.targetId = f.optionalText(targetId);
    mark.ignored = f.optionalFlag(ignored, false);
    mark.checkRules();
    return mark;
}

template <std::size_t N, class Decode>
auto fromText(std::string_view text, const std::array<std::string_view, N>& keys, Decode decode) {
    std::array<RecordValue, N> values;
    readRecordValues(text, keys, values);
    return decode(values);
}

// Parsing every file first and reading the records after, as the tree
// readers do, decides which failure a folder with several bad files reports.
template <std::size_t N, class Decode>
auto readAll(const RecordFolder& folder, std::string_view prefix, const std::array<std::string_view, N>& keys,
             Decode decode) {
    using Decoded = decltype(decode(std::declval<std::array<RecordValue, N>&>()));
    // The decode functions return optionals; value_type is the struct inside.
    std::vector<typename Decoded::value_type> records;
    if (const RecordListing* listing = folder.listing()) {
        // Decoded on a few threads; the failures then weigh as in a loop in
        // order: the first file that does not parse, else the first record
        // that broke a rule.
        const std::vector<const RecordListing::File*> files = listing->files(prefix);
        std::vector<Decoded> decoded(files.size());
        std::vector<std::exception_ptr> unparsed(files.size());
        std::vector<std::exception_ptr> broken(files.size());
        // Each call writes only to the slots of its own index, so the threads need no lock.
        // Failures are stored by index too, which lets file order and not thread timing pick the
        // one reported.
        core::forEachIndex(files.size(), minimumRecordsPerThread, [&](std::size_t i) {
            std::array<RecordValue, N> values;
            try {
                inRecordFile(files[i]->name, [&] { readRecordValues(files[i]->text, keys, values); });
            } catch (...) {
                unparsed[i] = std::current_exception();
                return;
            }
            try {
                decoded[i] = inRecordFile(files[i]->name, [&] { return decode(values); });
            } catch (...) {
                broken[i] = std::current_exception();
            }
        });
        // The whole list of parse failures is searched first. If file 0 breaks a rule and file 2
        // does not parse, the failure of file 2 is the one thrown.
        for (const std::exception_ptr& failure : unparsed) {
            if (failure) std::rethrow_exception(failure);
        }
        for (const std::exception_ptr& failure : broken) {
            if (failure) std::rethrow_exception(failure);
        }
        records.reserve(decoded.size());
        for (Decoded& record : decoded) {
            // Deleted records are empty here and are skipped; the others keep the order of the
            // listing.
            if (record) records.push_back(std::move(*record));
        }
        return records;
    }
    // Without a listing the texts come one at a time, so the first broken rule is held back until
    // the rest have been parsed.
    std::exception_ptr broken; // the first record that broke a rule
    folder.forEachText(prefix, [&](const std::string& name, std::string_view text) {
        std::array<RecordValue, N> values;
        readRecordValues(text, keys, values);
        // Later files are still parsed, because a parse failure there must win, but decoding them
        // could no longer change the outcome.
        if (broken) return;
        try {
            if (auto record = inRecordFile(name, [&] { return decode(values); })) records.push_back(std::move(*record));
        } catch (...) {
            broken = std::current_exception();
        }
    });
    if (broken) std::rethrow_exception(broken);
    return records;
}

} // namespace

std::optional<MoneyAccount> liveAccountFromText(std::string_view text) {
    return fromText(text, account::kKeys, liveAccount);
}

std::optional<MoneyMovement> liveMovementFromText(std::string_view text) {
    return fromText(text, movement::kKeys, liveMovement);
}

// The dereference relies on anyMark never returning an empty optional.
StatementMark statementMarkFromText(std::string_view text) { return *fromText(text, mark::kKeys, anyMark); }

std::vector<MoneyAccount> readLiveAccounts(const RecordFolder& folder) {
    return readAll(folder, "conta-", account::kKeys, liveAccount);
}

std::vector<MoneyMovement> readLiveMovements(const RecordFolder& folder) {
    return readAll(folder, "movimento-", movement::kKeys, liveMovement);
}

std::vector<StatementMark> readStatementMarks(const RecordFolder& folder) {
    return readAll(folder, "extrato-", mark::kKeys, anyMark);
}

} // namespace app
