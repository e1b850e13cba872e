/*
 * Holds the selected language as an index into a fixed table and translates Portuguese source
 * texts into it. Japanese has its own lookup, while the other languages go through
 * translateFiscal, which gives the Portuguese back when no row fits. Placeholders are filled last,
 * since the tables are keyed by the text with its placeholders. Startup and the language menu go
 * through load and change, which deal with the storage and end in select; select swaps the index
 * and runs the listeners.
 */
#include "app/i18n/app_language.h"

#include <cstdlib>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "app/i18n/fiscal_tables.h"
#include "core/text.h"

namespace app {

namespace {

struct LanguageRow {
    const char* code;
    const char* label;
    const char* localeLanguage;
    const char* localeCountry;
    const char* sitePrefix;
};

constexpr std::array<LanguageRow, 6> kLanguages{{
    {"pt", "Português", "pt", "BR", ""},
    {"es", "Español", "es", "ES", "/es"},
    {"en", "English", "en", "US", "/en"},
    {"ja", "日本語", "ja", "JP", "/ja"},
    {"vi", "Tiếng Việt", "vi", "VN", "/vi"},
    {"zh", "简体中文", "zh", "CN", "/zh"},
}};

// The makers' web site: a build setting, overridable at run time (tests
// point it at a local server).
#ifndef TOLVEK_SITE_ROOT
#define TOLVEK_SITE_ROOT "https://www.tolvek.jp"
#endif

// The match is exact and case-sensitive: "pt" gives 0, "PT" or "pt-BR" gives none.
std::optional<std::size_t> languageIndex(std::string_view code) {
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
        if (code == kLanguages[i].code) return i;
    }
    return std::nullopt;
}

// Index into kLanguages of the selected language; Portuguese until a data
// folder's language is loaded.
std::atomic<std::size_t> gSelected{0};

struct Listeners {
    std::mutex mutex;
    std::map<AppLanguage::ListenerId, std::function<void()>> byId;
    AppLanguage::ListenerId next = 1;
};

Listeners& listeners() {
    static Listeners instance;
    return instance;
}

// Copies the callbacks under the lock and calls them after releasing it, so a listener may add or
// remove listeners without deadlock. One removed during a round still runs in that round. They run
// in order of registration, as ids only grow.
void notifyListeners() {
    std::vector<std::function<void()>> toCall;
    {
        std::lock_guard lock(listeners().mutex);
        for (const auto& [id, fn] : listeners().byId) toCall.push_back(fn);
    }
    for (const auto& fn : toCall) fn();
}

// changeOrder is taken before mutex, and stays held while the listeners run. Neither lock is
// recursive, so a listener or a storage callback must not call load or change; hasStorage is
// allowed there, as it needs only mutex.
struct RememberedStorage {
    std::mutex mutex; // guards storage only
    std::optional<AppLanguage::Storage> storage;
    // Held across save and select so that two quick choices end in the order
    // they were made.
    std::mutex changeOrder;
};

RememberedStorage& remembered() {
    static RememberedStorage instance;
    return instance;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// One pass from left to right; filled-in text is not scanned again, so an argument containing
// "{0}" stays literal. With the arguments "3" and "10", "{0} de {1} {2}" becomes "3 de 10 {2}".
// Braces without digits between them, such as "{}", are copied as they are.
std::string fillPlaceholders(std::string_view text, const TrArgs& args) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            std::size_t j = i + 1;
            while (j < text.size() && isAsciiDigit(text[j])) ++j;
            if (j > i + 1 && j < text.size() && text[j] == '}') {
                // A number too long to be an index can never name an argument.
                std::string_view digits = text.substr(i + 1, j - i - 1);
                std::size_t index = 0;
                // Nine digits make at most 999999999, which fits even a 32-bit size_t, so the sum
                // below cannot wrap round to a valid index.
                bool inRange = digits.size() <= 9;
                if (inRange) {
                    for (char c : digits) index = index * 10 + static_cast<std::size_t>(c - '0');
                    inRange = index < args.size();
                }
                if (inRange) {
                    if (args[index]) out += *args[index];
                } else {
                    out.append(text.substr(i, j - i + 1));
                }
                i = j + 1;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::string tr(std::string_view portuguese, const TrArgs& args) {
    std::string text;
    if (AppLanguage::isJapanese()) {
        auto found = i18n::currentTables()->japanese(portuguese);
        text = found ? *found : std::string(portuguese);
    } else {
        text = translateFiscal(AppLanguage::selected(), portuguese);
    }
    return fillPlaceholders(text, args);
}

std::string trIn(std::string_view context, std::string_view portuguese, const TrArgs& args) {
    if (!AppLanguage::isJapanese()) return tr(portuguese, args);
    // Both lookups use this one set of tables, even if another is installed between them.
    auto tables = i18n::currentTables();
    auto found = tables->japanese(contextKey(context, portuguese));
    if (!found) found = tables->japanese(portuguese);
    return fillPlaceholders(found ? std::string_view(*found) : portuguese, args);
}

std::string contextKey(std::string_view context, std::string_view portuguese) {
    std::string key;
    // The 3 is for "[" and "] ", as in "[menu] Abrir".
    key.reserve(context.size() + portuguese.size() + 3);
    key.append("[").append(context).append("] ").append(portuguese);
    return key;
}

// The result is a view into key and is valid only as long as the key's text. The first "] " ends
// the context: "[menu] Abrir" gives "Abrir", while "[] Abrir" and "[a b] Abrir" give none.
std::optional<std::string_view> portugueseOfContextKey(std::string_view key) {
    if (!key.starts_with('[')) return std::nullopt;
    const auto close = key.find("] ");
    // A context is a file's name, never empty nor holding a space.
    if (close == std::string_view::npos || close == 1 || key.substr(1, close - 1).find(' ') != std::string_view::npos)
        return std::nullopt;
    return key.substr(close + 2);
}

std::string translateFiscal(std::string_view languageCode, std::string_view portuguese) {
    auto lang = i18n::fiscalLanguage(languageCode);
    // Leaves before asking for the tables, so Portuguese does not wait for them while they load.
    if (!lang) return std::string(portuguese);
    auto tables = i18n::currentTables();
    if (auto exact = tables->exact(*lang, portuguese)) return *exact;
    if (auto templated = tables->byTemplate(*lang, portuguese)) return *templated;
    return std::string(portuguese);
}

// Unlike translateFiscal, an empty result lets the caller tell a missing row from a translation
// equal to the source.
std::optional<std::string> exactFiscal(std::string_view languageCode, std::string_view portuguese) {
    auto lang = i18n::fiscalLanguage(languageCode);
    if (!lang) return std::nullopt;
    return i18n::currentTables()->exact(*lang, portuguese);
}

std::string bilingual(std::string_view japaneseTerm, std::string_view portuguese) {
    if (AppLanguage::isJapanese()) return std::string(japaneseTerm);
    return std::string(japaneseTerm) + " · " + translateFiscal(AppLanguage::selected(), portuguese);
}

std::string localizedJapaneseLabel(std::string_view label) {
    if (AppLanguage::isJapanese()) {
        // "消費税 · Imposto" gives "消費税"; a label without the separator goes on to tr.
        auto cut = label.find(" · ");
        if (cut != std::string_view::npos) return std::string(label.substr(0, cut));
    }
    return tr(label);
}

const std::vector<std::string>& AppLanguage::codes() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (const auto& row : kLanguages) v.emplace_back(row.code);
        return v;
    }();
    return all;
}

bool AppLanguage::isValidCode(std::string_view code) { return languageIndex(code).has_value(); }

std::string AppLanguage::menuLabel(std::string_view code) {
    auto i = languageIndex(code);
    return i ? kLanguages[*i].label : "";
}

std::string AppLanguage::selected() { return kLanguages[gSelected.load()].code; }

void AppLanguage::select(std::string_view code) {
    auto i = languageIndex(code);
    if (!i) return;
    // exchange gives the index held before, so choosing the current language again notifies
    // nobody. Listeners already read the new language.
    if (gSelected.exchange(*i) != *i) notifyListeners();
}

bool AppLanguage::isJapanese() { return selected() == "ja"; }

std::string AppLanguage::pick(std::string_view portuguese, std::string_view japanese) {
    if (isJapanese()) return std::string(japanese);
    return translateFiscal(selected(), portuguese);
}

AppLocale AppLanguage::locale() {
    // The index is read once, so language and country come from the same row even if another
    // thread switches meanwhile.
    const auto& row = kLanguages[gSelected.load()];
    return {row.localeLanguage, row.localeCountry};
}

// An unknown code gives the empty prefix and does not fall back to the selected language.
std::string AppLanguage::sitePrefix(std::optional<std::string_view> code) {
    auto i = code ? languageIndex(*code) : std::optional<std::size_t>(gSelected.load());
    return i ? kLanguages[*i].sitePrefix : "";
}

std::string AppLanguage::siteRoot() {
    const char* overridden = std::getenv("TOLVEK_SITE_ROOT");
    // A variable set to the empty text counts as unset.
    return overridden && *overridden ? overridden : TOLVEK_SITE_ROOT;
}

std::string AppLanguage::siteUrl(std::string_view path) {
    return siteRoot() + sitePrefix() + std::string(path);
}

std::string AppLanguage::languageSubtag(std::string_view localeName) {
    // Without a separator the whole name is kept, since substr accepts npos as a length:
    // "pt_BR.UTF-8" gives "pt", "C" stays "C".
    return std::string(localeName.substr(0, localeName.find_first_of("-_.@")));
}

// Splits the lowercased code at "-" and "_" and decides by the first part; later parts matter only
// for Chinese. "zh_Hant_TW" becomes zh, hant, tw and gives "en", "zh-CN" gives "zh", and "pt-PT"
// gives "pt".
std::string AppLanguage::fromSystemCode(std::string_view localeCode) {
    std::string lower = core::toLowerUnicode(localeCode);
    std::vector<std::string> parts;
    std::string part;
    for (char c : lower) {
        if (c == '-' || c == '_') {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    // The last part has no separator after it. This also leaves one empty part for an empty code,
    // so front() is valid and the answer is "en".
    parts.push_back(part);
    const std::string& primary = parts.front();
    if (primary == "zh") {
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const auto& p = parts[i];
            if (p == "tw" || p == "hk" || p == "mo" || p == "hant") return "en";
        }
    }
    for (const char* code : {"ja", "pt", "es", "vi", "zh"}) {
        if (primary == code) return code;
    }
    return "en";
}

void AppLanguage::load(Storage storage, std::string_view systemLocaleCode) {
    std::lock_guard order(remembered().changeOrder);
    {
        std::lock_guard lock(remembered().mutex);
        // Stored before reading, so a failed read still leaves change a storage to save to.
        remembered().storage = storage;
    }
    std::optional<std::string> saved;
    try {
        if (storage.readSaved) saved = storage.readSaved();
    } catch (const std::exception&) {
        saved.reset();
    }
    // A saved code outside the table counts as none, so the derived language is saved over it.
    if (saved && !isValidCode(*saved)) saved.reset();
    std::string code = saved ? *saved : fromSystemCode(systemLocaleCode);
    if (!saved && storage.save) {
        try {
            storage.save(code);
        } catch (const std::exception&) {
            // The derived language is then used for this run only.
        }
    }
    select(code);
}

void AppLanguage::change(std::string_view code) {
    if (!isValidCode(code)) return;
    std::lock_guard order(remembered().changeOrder);
    std::optional<Storage> storage;
    {
        std::lock_guard lock(remembered().mutex);
        // Copied so that mutex is not held during the save, which may be slow; hasStorage then
        // does not wait for it.
        storage = remembered().storage;
    }
    // Must come before select: an exception here leaves the method with the old language still
    // selected and no listener called.
    if (storage && storage->save) storage->save(code);
    select(code);
}

bool AppLanguage::hasStorage() {
    std::lock_guard lock(remembered().mutex);
    return remembered().storage.has_value();
}

AppLanguage::ListenerId AppLanguage::addListener(std::function<void()> listener) {
    // Ids start at 1 and are not reused, so removing an old id cannot hit a newer listener.
    std::lock_guard lock(listeners().mutex);
    ListenerId id = listeners().next++;
    listeners().byId.emplace(id, std::move(listener));
    return id;
}

void AppLanguage::removeListener(ListenerId id) {
    std::lock_guard lock(listeners().mutex);
    listeners().byId.erase(id);
}

std::vector<std::string> AppLanguage::loadTables(const std::filesystem::path& assetsDir) {
    auto tables = i18n::TranslationTables::load(assetsDir / "i18n");
    // Copied first, because the tables are moved away on the next line.
    std::vector<std::string> skipped = tables->skippedFiles();
    i18n::installTables(std::move(tables));
    return skipped;
}

std::shared_future<std::vector<std::string>> AppLanguage::loadTablesInBackground(const std::filesystem::path& assetsDir) {
    // The folder is captured by value, since the caller's path may be gone while the thread reads.
    // The future is shared because both the installed tables and the answer below wait on it.
    auto loading = std::async(std::launch::async, [folder = assetsDir / "i18n"]() -> std::shared_ptr<const i18n::TranslationTables> {
                       return i18n::TranslationTables::load(folder);
                   }).share();
    // Installed while still loading, so a translation that needs the tables waits for these.
    i18n::installTablesWhenLoaded(loading);
    // Deferred, so no second thread starts: the first get waits for the loading on the caller's
    // thread and then copies the list. If loading threw, that get throws the same exception.
    return std::async(std::launch::deferred, [loading] { return loading.get()->skippedFiles(); }).share();
}

} // namespace app
