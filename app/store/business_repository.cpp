/*
 * Maps the business record, the custom activities, the yearly fiscal values and declaration
 * drafts, and the interface language to small JSON files. Reads treat an absent file as "nothing
 * saved", while a damaged record is reported by an exception. Saves that depend on what is already
 * stored look and replace inside one exclusive section, so another holder of that section cannot
 * slip in between. The language sits in the root, the business record in the active generation
 * folder.
 */
#include <algorithm>
#include <system_error>

#include "app/i18n/app_language.h"
#include "app/store/record_validation.h"
#include "app/store/plain_files.h"
#include "app/store/record_file_refusal.h"
#include "app/store/business_repository.h"
#include "app/store/file_lock.h"
#include "app/store/record_folder_batch.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/json_scan.h"

namespace app {

namespace fs = std::filesystem;

namespace {

const char* const kBusinessFile = "empresa.json";
const char* const kLanguageFile = ".language.json";

// A missing key and an explicit null both mean no logo. Any other type, or text that does not
// decode, throws, so a damaged logo is not mistaken for an absent one.
std::optional<core::Bytes> readLogo(const core::Json* stored) {
    if (stored == nullptr || stored->is_null()) return std::nullopt;
    if (!stored->is_string()) throw core::TypeError("Business key \"logo\" is not a text");
    std::optional<core::Bytes> bytes = core::base64Decode(stored->get_ref<const std::string&>());
    if (!bytes) throw core::FormatException("Invalid base64 text in the business logo");
    return bytes;
}

// Absent and null are the same answer here, which lets addActivity leave the key out altogether.
std::optional<std::string> optionalText(const core::Json& record, std::string_view key) {
    const core::Json* value = core::find(record, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw core::TypeError("Activity key \"" + std::string(key) + "\" is not a text");
    return value->get<std::string>();
}

// The number is not padded, so names have a four-digit year only within the range that
// requireRecordYear accepts: 2026 with "fiscal-" gives "fiscal-2026.json".
std::string yearFile(const char* prefix, int year) {
    return prefix + std::to_string(year) + ".json";
}

// Both ends are accepted: 1000 and 9999 pass, 999 and 10000 throw before a file is touched.
void requireRecordYear(int year) {
    if (year < 1000 || year > 9999) throw core::ArgumentError("Invalid argument", std::to_string(year));
}

bool isLanguageCode(std::string_view code) {
    const std::vector<std::string>& codes = AppLanguage::codes();
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

// No file gives no business, but a file without a text under "name" throws. The stored "usage" is
// not consulted: the result is commercial whatever the record says.
std::optional<Business> BusinessRepository::readBusiness() const {
    const fs::path path = folder_.file(kBusinessFile);
    std::error_code error;
    if (!isPlainFile(path)) return std::nullopt;
    return inRecordFile(kBusinessFile, [&] {
        const core::Json record = RecordFolder::readRecord(path);
        Business business;
        business.name = core::requireString(record, "name");
        business.logo = readLogo(core::find(record, "logo"));
        business.usage = Usage::commercial;
        return std::optional<Business>(std::move(business));
    });
}

// Builds the record afresh from the given business instead of editing the old one, so a key of the
// old record survives only if it is carried over here. An exception while reading the old record
// ends the save before the file is replaced.
void BusinessRepository::saveBusiness(const Business& business) const {
    folder_.exclusive([&] {
        const fs::path folder = folder_.directory();
        std::error_code error;
        core::Json delivery;
        if (isPlainFile(folder / kBusinessFile)) {
            const core::Json old = RecordFolder::readRecord(folder / kBusinessFile);
            // Business has no field for "delivery", so without this copy each save would erase it.
            // It is copied by value because the old record goes out of scope before the new one is
            // written.
            if (const core::Json* kept = core::find(old, "delivery")) delivery = *kept;
        }
        core::Json record = core::Json::object();
        record["name"] = business.name;
        record["usage"] = "commercial";
        // No logo is written as null, which readLogo turns back into none.
        record["logo"] = business.logo ? core::Json(core::base64Encode(*business.logo)) : core::Json(nullptr);
        if (!delivery.is_null()) record["delivery"] = std::move(delivery);
        RecordFolder::replaceFile(folder, kBusinessFile, core::compactJson(record), folder_.fileSystem());
    });
}

// One activity with a missing or mistyped required field makes the whole call throw; no shortened
// list is returned. Only "fiscalCategory" goes through optionalText and may be absent or null.
std::vector<Activity> BusinessRepository::readActivities() const {
    std::vector<Activity> activities;
    for (const RecordFolder::Record& record : folder_.readRecords("atividade-")) {
        const core::Json& json = record.second;
        activities.push_back(inRecordFile(record.first, [&] {
            Activity activity;
            activity.id = core::requireString(json, "id");
            activity.portuguese = core::requireString(json, "portuguese");
            activity.japanese = core::requireString(json, "japanese");
            activity.isIncome = core::requireBool(json, "isIncome");
            activity.example = core::requireString(json, "example");
            activity.usage = usageFromStorage(core::find(json, "usage"));
            activity.fiscalCategory = optionalText(json, "fiscalCategory");
            return activity;
        }));
    }
    return activities;
}

// The new id also forms the file name, "atividade-local-….json", whose prefix is what
// readActivities looks for. The returned activity holds the same values as the stored record, so
// the caller need not read it back.
Activity BusinessRepository::addActivity(const std::string& portuguese, const std::string& japanese, bool isIncome,
                             const std::string& example, const std::optional<std::string>& fiscalCategory) const {
    Activity activity;
    activity.id = "local-" + RecordFolder::newId();
    activity.portuguese = portuguese;
    activity.japanese = japanese;
    activity.isIncome = isIncome;
    activity.example = example;
    activity.usage = Usage::commercial;
    activity.fiscalCategory = fiscalCategory;

    core::Json record = core::Json::object();
    record["id"] = activity.id;
    record["portuguese"] = portuguese;
    record["japanese"] = japanese;
    record["isIncome"] = isIncome;
    record["example"] = example;
    record["usage"] = "commercial";
    if (fiscalCategory) record["fiscalCategory"] = *fiscalCategory;
    folder_.write("atividade-" + activity.id + ".json", record);
    return activity;
}

// A year without a file gives an empty object, so callers need no separate case for it.
core::Json BusinessRepository::readFiscalYear(int year) const {
    return folder_.exclusive([&] {
        const std::string name = yearFile("fiscal-", year);
        const fs::path path = folder_.file(name);
        std::error_code error;
        if (!isPlainFile(path)) return core::Json::object();
        const std::string text = readRecordFile(path);
        // The check runs on the very text that is parsed next, not on a second read of the file,
        // so what was verified is what is returned.
        verifyRecordFiles({{name, text}});
        return core::parseObject(text);
    });
}

void BusinessRepository::saveFiscalYear(int year, const core::Json& values) const {
    requireRecordYear(year);
    // The map holds whole numbers only; anything else would make the year
    // unreadable afterwards.
    bool wholeNumbers = values.is_object();
    // One unsuitable value turns the flag false for good, and the whole map is then refused. An
    // empty object passes and stores a year without values.
    if (wholeNumbers) {
        for (const auto& item : values.items()) wholeNumbers = wholeNumbers && core::isInteger(item.value());
    }
    if (!wholeNumbers) throw core::ArgumentError("Invalid argument", core::compactJson(values));
    folder_.write(yearFile("fiscal-", year), values);
}

// Returns only the "draft" member; the "savedAt" beside it stays in the file. None means that no
// draft was stored for the year.
std::optional<core::Json> BusinessRepository::readDeclarationMirror(int year) const {
    return folder_.exclusive([&]() -> std::optional<core::Json> {
        const std::string name = yearFile("declaracao-", year);
        const fs::path path = folder_.file(name);
        std::error_code error;
        if (!isPlainFile(path)) return std::nullopt;
        const std::string text = readRecordFile(path);
        verifyRecordFiles({{name, text}});
        return core::parseObject(text).at("draft");
    });
}

// The draft goes through compactJson because writeDeclarationMirror compares texts, and the same
// form each time lets an unchanged draft be recognised. The folder is flushed after the exclusive
// section has ended, and not at all when nothing was written.
void BusinessRepository::saveDeclarationMirror(int year, const core::Json& draft) const {
    requireRecordYear(year);
    if (!draft.is_object()) throw core::ArgumentError("Invalid argument", core::compactJson(draft));
    if (const std::optional<fs::path> folder = writeDeclarationMirror(year, core::compactJson(draft))) {
        syncFolder(*folder);
    }
}

// Only the first character is checked before the text is spliced in, so the caller must pass one
// complete JSON object, in the same compact form each time. The returned folder is still to be
// flushed by the caller, as saveDeclarationMirror does; none means the stored draft was already
// the same.
std::optional<fs::path> BusinessRepository::writeDeclarationMirror(int year, std::string_view draftJson) const {
    requireRecordYear(year);
    if (draftJson.empty() || draftJson.front() != '{') throw core::ArgumentError("Invalid argument", std::string(draftJson));
    // The record as compactJson writes {"draft": …, "savedAt": …}, put
    // together around the text instead of building the draft again.
    std::string record = "{\"draft\":";
    // With {"a":1} as the draft, the record becomes {"draft":{"a":1},"savedAt":"…"}. The time goes
    // through compactJson to get its quotes.
    record += draftJson;
    record += ",\"savedAt\":";
    record += core::compactJson(core::Json(core::DateTime::nowUtc().toIso8601String()));
    record += '}';
    const std::string name = yearFile("declaracao-", year);
    return folder_.exclusive([&]() -> std::optional<fs::path> {
        const fs::path folder = folder_.directory();
        const fs::path path = folder / name;
        if (isPlainFile(path)) {
            // The stored draft's text as written: the same text is the same
            // draft, and nothing is parsed to learn it. A stored file that
            // cannot be read (damaged on its way from another device) is
            // replaced, never in the way of a save.
            try {
                const std::string stored = readRecordFile(path);
                const auto members = core::scanJsonObject(stored);
                const core::JsonMember* draft = members ? core::findMember(*members, "draft") : nullptr;
                // Equality is by text, so {"a":1,"b":2} and {"b":2,"a":1} count as different
                // drafts and cause a write. On a match the file is left alone and keeps its
                // earlier "savedAt".
                if (draft && draft->value == draftJson) return std::nullopt;
            } catch (const core::Error&) {
                core::logCaught("tolvek.store", "reading the stored declaration draft before replacing it");
            }
        }
        DurableBatch batch(folder_.fileSystem());
        batch.put(path, std::move(record));
        std::vector<fs::path> folders = batch.commitLeavingFolders();
        // The batch holds a single file, so the first folder is the one that matters.
        return folders.empty() ? std::nullopt : std::optional<fs::path>(folders.front());
    });
}

// Stored in the root rather than in a generation folder, so a restore that switches generations
// leaves the chosen language as it is. An unknown code throws before anything is written.
void LanguageRepository::saveLanguage(std::string_view code) const {
    folder_.exclusive([&] {
        if (!isLanguageCode(code)) throw core::ArgumentError("Invalid argument", std::string(code));
        core::Json record = core::Json::object();
        record["language"] = std::string(code);
        RecordFolder::replaceFile(folder_.root(), kLanguageFile, core::compactJson(record), folder_.fileSystem());
    });
}

std::optional<std::string> LanguageRepository::readSavedLanguage() const {
    return folder_.exclusive([&]() -> std::optional<std::string> {
        const fs::path path = folder_.root() / kLanguageFile;
        std::error_code error;
        if (!isPlainFile(path)) return std::nullopt;
        std::optional<std::string> code = core::stringAt(RecordFolder::readRecord(path), "language");
        // The code is checked again on reading, since the file may hold one that AppLanguage does
        // not list; that counts as no saved choice instead of an error.
        if (!code || !isLanguageCode(*code)) return std::nullopt;
        return code;
    });
}

} // namespace app
