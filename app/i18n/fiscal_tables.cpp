/*
 * Reads Portuguese-to-other-language rows from JSON files and answers lookups by whole text or by
 * keys with holes. load fills the tables once, then buildTemplates derives the hole patterns from
 * their keys, and the lookups only read them. byTemplate finds a pattern with matchTemplate, then
 * goes back through exact for the translation and for each captured part. The process-wide tables
 * are kept in gTables, with a pending load in gLoading. currentTables, installTables and
 * installTablesWhenLoaded change both under one mutex.
 */
#include "app/i18n/fiscal_tables.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "core/json.h"
#include "core/log.h"
#include "core/text.h"

namespace app::i18n {

namespace {

// Marks a hole in keys and in translations alike, so both must spell it exactly this way, with
// nothing between the braces.
constexpr std::string_view kHole = "{}";

// Guards the three variables below. The tables themselves are reached through pointers to const,
// so a caller that holds a pointer reads them without this lock.
std::mutex gTablesMutex;
std::shared_ptr<const TranslationTables> gTables;
std::shared_future<std::shared_ptr<const TranslationTables>> gLoading;
// Tells whether the tables waited for are still the ones loading.
std::uint64_t gLoadingNumber = 0;

std::vector<std::filesystem::path> jsonFilesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return files;
    for (const auto& item : std::filesystem::directory_iterator(dir, ec)) {
        if (item.is_regular_file(ec) && item.path().extension() == ".json") files.push_back(item.path());
    }
    // Directory iteration has no defined order. Sorting makes the winner among duplicate keys the
    // same on every run and machine.
    std::sort(files.begin(), files.end());
    return files;
}

// A file that cannot be read or parsed is left out, and said so: its texts
// then show in Portuguese, which is the fallback for any missing row.
std::optional<core::Json> readObject(const std::filesystem::path& file, std::vector<std::string>& skipped) {
    const std::string name = file.parent_path().filename().string() + "/" + file.filename().string();
    std::ifstream in(file, std::ios::binary);
    std::ostringstream buffer;
    if (in) buffer << in.rdbuf();
    try {
        // Thrown inside the try so that an unreadable file takes the same path as one that fails
        // to parse: listed in skipped, logged and left out.
        if (!in) throw std::runtime_error("cannot read the file");
        return core::parseObject(buffer.str());
    } catch (const std::exception& e) {
        skipped.push_back(name);
        core::logWarning("tolvek.i18n", "translation table " + name + " skipped: " + e.what());
        return std::nullopt;
    }
}

bool isDeclarationFile(const std::filesystem::path& file) {
    std::string stem = file.stem().string();
    return core::startsWith(stem, "fiscal") || core::startsWith(stem, "declaration");
}

// A captured text may itself be a list, so it is looked up part by part. With a row only for
// "Salários", the capture "Salários, Outro" has its first part translated and keeps "Outro" as it
// is.
std::string translatePiece(const TranslationTables& tables, FiscalLanguage lang, const std::string& piece) {
    std::vector<std::string> parts = core::split(piece, ", ");
    for (auto& part : parts) {
        if (auto found = tables.exact(lang, part)) part = *found;
    }
    return core::join(parts, ", ");
}

// Fills captures[hole] with the text from pos up to the literal that follows the hole, then calls
// itself for the next hole. For "{}-{}" and "a-b-c" the first hole takes "a" and the last takes
// "b-c", because the last literal must sit at the very end of the text.
bool matchRest(std::string_view text, std::size_t pos, const std::vector<std::string>& pieces, std::size_t hole,
               std::vector<std::string>& captures) {
    const std::string& next = pieces[hole + 1];
    if (hole + 2 == pieces.size()) {
        // The size test keeps the closing literal from overlapping text already used. For "a{}a"
        // and the text "a", pos is 1 and the literal needs one more character. Without the test,
        // the length 1 - 1 - 1 below would wrap around.
        if (text.size() < pos + next.size() || !core::endsWith(text, next)) return false;
        captures[hole] = std::string(text.substr(pos, text.size() - next.size() - pos));
        return true;
    }
    // When the rest does not match after this occurrence, the next one is tried and the capture is
    // overwritten. An empty literal, from two holes side by side, is found at pos itself and
    // leaves the first hole empty.
    for (std::size_t at = text.find(next, pos); at != std::string_view::npos; at = text.find(next, at + 1)) {
        captures[hole] = std::string(text.substr(pos, at - pos));
        if (matchRest(text, at + next.size(), pieces, hole + 1, captures)) return true;
    }
    return false;
}

} // namespace

// The result is also the index into fiscal_, so the enum order and that array's size must change
// together. Other codes, "ja" among them, give none.
std::optional<FiscalLanguage> fiscalLanguage(std::string_view code) {
    if (code == "es") return FiscalLanguage::es;
    if (code == "en") return FiscalLanguage::en;
    if (code == "vi") return FiscalLanguage::vi;
    if (code == "zh") return FiscalLanguage::zh;
    return std::nullopt;
}

std::optional<std::vector<std::string>> matchTemplate(const FiscalTemplate& tmpl, std::string_view text) {
    const auto& pieces = tmpl.pieces;
    // Fewer than two pieces means no hole. "Total: {}" has the pieces "Total: " and "", so one
    // capture.
    if (pieces.size() < 2 || !core::startsWith(text, pieces.front())) return std::nullopt;
    std::vector<std::string> captures(pieces.size() - 1);
    if (!matchRest(text, pieces.front().size(), pieces, 0, captures)) return std::nullopt;
    return captures;
}

// emplace leaves an existing row alone, which is how the first row of a key wins. order takes the
// key only on insertion, so it holds each key once, in reading order.
void TranslationTables::Table::add(std::string key, std::string value) {
    auto [it, inserted] = rows.emplace(std::move(key), std::move(value));
    if (inserted) order.push_back(it->first);
}

// The pointer leads into rows and lasts as long as the table does; null means there is no such
// key.
const std::string* TranslationTables::Table::find(std::string_view key) const {
    auto it = rows.find(std::string(key));
    return it == rows.end() ? nullptr : &it->second;
}

// Tables are the files assets/i18n/<code>/<topic>.json, each a flat JSON object
// from the Portuguese text to its translation, merged per language in file-name
// order (a key's first row wins); for es, en, vi and zh the files whose name
// begins with "fiscal" or "declaration" form the declaration table, consulted
// before the general table of all other files.
std::shared_ptr<const TranslationTables> TranslationTables::load(const std::filesystem::path& i18nDir) {
    auto tables = std::make_shared<TranslationTables>();
    auto fill = [](Table& table, const core::Json& object) {
        for (const auto& [key, value] : object.items()) {
            // Values that are not strings are passed over without being reported in skipped_.
            if (value.is_string()) table.add(key, value.get<std::string>());
        }
    };
    for (const auto& file : jsonFilesIn(i18nDir / "ja")) {
        if (auto object = readObject(file, tables->skipped_)) fill(tables->japanese_, *object);
    }
    for (const char* code : {"es", "en", "vi", "zh"}) {
        Fiscal& fiscal = tables->fiscal_[static_cast<std::size_t>(*fiscalLanguage(code))];
        auto files = jsonFilesIn(i18nDir / code);
        for (bool declaration : {true, false}) {
            for (const auto& file : files) {
                if (isDeclarationFile(file) != declaration) continue;
                if (auto object = readObject(file, tables->skipped_)) {
                    fill(declaration ? fiscal.declaration : fiscal.general, *object);
                }
            }
        }
        // Must follow both passes above, since it reads the key order of the two filled tables.
        tables->buildTemplates(fiscal);
    }
    return tables;
}

void TranslationTables::buildTemplates(Fiscal& fiscal) {
    std::vector<std::string> keys;
    for (const auto& key : fiscal.declaration.order) keys.push_back(key);
    for (const auto& key : fiscal.general.order) {
        // A key in both tables is taken once, at its declaration place, matching the table that
        // exact would answer from.
        if (!fiscal.declaration.find(key)) keys.push_back(key);
    }
    std::vector<std::pair<std::size_t, std::string>> kept;
    for (auto& key : keys) {
        if (key.find(kHole) == std::string::npos) continue;
        // Keys that are little more than a hole would match almost any text.
        if (core::utf16Length(core::trim(core::replaceAll(key, kHole, ""))) <= 3) continue;
        // The length is stored beside the key so that sorting does not measure it again. "{} kg"
        // never gets here, as only "kg" is left without the hole, while "Total: {}" keeps six
        // characters and does.
        kept.emplace_back(core::utf16Length(key), key);
    }
    // byTemplate takes the first pattern that matches, so longer and usually more specific keys
    // must come first. The stable sort leaves declaration keys ahead of general ones of equal
    // length.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [length, key] : kept) fiscal.templates.push_back({key, core::split(key, kHole)});
}

std::optional<std::string> TranslationTables::japanese(std::string_view portuguese) const {
    if (const auto* found = japanese_.find(portuguese)) return *found;
    return std::nullopt;
}

std::optional<std::string> TranslationTables::exact(FiscalLanguage lang, std::string_view portuguese) const {
    const Fiscal& fiscal = fiscal_[static_cast<std::size_t>(lang)];
    if (const auto* found = fiscal.declaration.find(portuguese)) return *found;
    if (const auto* found = fiscal.general.find(portuguese)) return *found;
    return std::nullopt;
}

// With a key "Total de {}" translated as "Total of {}", the text "Total de Salários" captures
// "Salários", which is translated by itself and put into the hole. Holes are filled from left to
// right, so a translation cannot reorder them.
std::optional<std::string> TranslationTables::byTemplate(FiscalLanguage lang, std::string_view portuguese) const {
    for (const auto& tmpl : templates(lang)) {
        auto captures = matchTemplate(tmpl, portuguese);
        if (!captures) continue;
        auto translation = exact(lang, tmpl.key);
        if (!translation) return std::nullopt;
        std::string out;
        std::size_t next = 0;
        std::size_t pos = 0;
        for (std::size_t at = translation->find(kHole); at != std::string::npos;
             at = translation->find(kHole, pos)) {
            out.append(*translation, pos, at - pos);
            // A translation with more holes than its key keeps the surplus ones as "{}"; captures
            // beyond its holes are dropped.
            if (next < captures->size()) {
                out += translatePiece(*this, lang, (*captures)[next++]);
            } else {
                out.append(kHole);
            }
            pos = at + kHole.size();
        }
        // Adds what follows the last hole, or the whole translation when it has none, since pos is
        // then still 0.
        out.append(*translation, pos, std::string::npos);
        return out;
    }
    return std::nullopt;
}

const std::vector<FiscalTemplate>& TranslationTables::templates(FiscalLanguage lang) const {
    return fiscal_[static_cast<std::size_t>(lang)].templates;
}

std::shared_ptr<const TranslationTables> currentTables() {
    std::unique_lock lock(gTablesMutex);
    if (!gTables && gLoading.valid()) {
        // Waited for without the lock, so that installing others never waits.
        const auto loading = gLoading;
        const std::uint64_t number = gLoadingNumber;
        lock.unlock();
        std::shared_ptr<const TranslationTables> loaded = loading.get();
        lock.lock();
        // Checked again because the lock was released during the wait. If tables were installed or
        // another load was registered meanwhile, this result is stale and is not stored.
        if (!gTables && gLoading.valid() && gLoadingNumber == number) {
            gTables = std::move(loaded);
            gLoading = {};
        }
    }
    // Keeps the returned pointer from being null, also when a load delivered a null one.
    if (!gTables) gTables = std::make_shared<TranslationTables>();
    return gTables;
}

// Dropping gLoading as well makes a caller still waiting on that load discard its result instead
// of replacing these tables.
void installTables(std::shared_ptr<const TranslationTables> tables) {
    std::lock_guard lock(gTablesMutex);
    gTables = std::move(tables);
    gLoading = {};
}

void installTablesWhenLoaded(std::shared_future<std::shared_ptr<const TranslationTables>> loading) {
    std::lock_guard lock(gTablesMutex);
    // currentTables looks at gLoading only while gTables is empty, so the old tables must go for
    // the new load to be noticed. Callers holding the old pointer keep their tables.
    gTables.reset();
    gLoading = std::move(loading);
    ++gLoadingNumber;
}

} // namespace app::i18n
