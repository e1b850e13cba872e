#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Arguments of tr; a null argument fills its placeholder with the empty text.
using TrArgs = std::vector<std::optional<std::string>>;

// Translates a Portuguese source text into the selected language and fills
// its "{0}", "{1}" ... placeholders. Safe to call from any thread.
std::string tr(std::string_view portuguese, const TrArgs& args = {});

// As tr, for a Portuguese text whose Japanese depends on where it is shown:
// the Japanese row is keyed contextKey(context, portuguese) (else the row of
// the Portuguese alone); the other languages translate the Portuguese.
std::string trIn(std::string_view context, std::string_view portuguese, const TrArgs& args = {});
// "[context] portuguese": the Japanese tables' key of a text given a context.
std::string contextKey(std::string_view context, std::string_view portuguese);
// The Portuguese of a key made by contextKey; none for a plain key.
std::optional<std::string_view> portugueseOfContextKey(std::string_view key);

// Fills "{N}" placeholders from args; a number without an argument stays as
// written, a null argument becomes the empty text.
std::string fillPlaceholders(std::string_view text, const TrArgs& args);

// Spanish, English, Vietnamese or Chinese translation by exact row, else by
// the longest matching "{}" template; any other code gives the text unchanged.
std::string translateFiscal(std::string_view languageCode, std::string_view portuguese);
// The exact row of es, en, vi or zh for the text, without templates; none when
// the tables hold no row or for any other code.
std::optional<std::string> exactFiscal(std::string_view languageCode, std::string_view portuguese);
// Official Japanese term alone in Japanese, else "term · translated text".
std::string bilingual(std::string_view japaneseTerm, std::string_view portuguese);
// For labels written "Japanese term · Portuguese": the term in Japanese, else tr(label).
std::string localizedJapaneseLabel(std::string_view label);

struct AppLocale {
    std::string language;
    std::string country;
    bool operator==(const AppLocale&) const = default;
};

class AppLanguage {
public:
    // The six language codes, in menu order.
    static const std::vector<std::string>& codes();
    static bool isValidCode(std::string_view code);
    // Menu label of a code ("Português", "日本語" ...); empty for unknown codes.
    static std::string menuLabel(std::string_view code);

    static std::string selected();
    // Selects a language and notifies the listeners when it changed; a code
    // outside the six is ignored.
    static void select(std::string_view code);
    static bool isJapanese();
    static std::string pick(std::string_view portuguese, std::string_view japanese);

    static AppLocale locale();
    // Site prefix ("/es", "/ja" ...; empty for Portuguese and unknown codes) of
    // the given code, or of the selected language.
    static std::string sitePrefix(std::optional<std::string_view> code = std::nullopt);
    static std::string siteRoot();
    // siteRoot + sitePrefix() + path; path begins with "/".
    static std::string siteUrl(std::string_view path);

    // One of the six codes for an operating-system locale code ("pt-PT",
    // "zh_Hant_TW" ...); traditional Chinese and unknown languages give "en".
    static std::string fromSystemCode(std::string_view localeCode);
    // The language subtag of a locale name ("zh" of "zh_TW.UTF-8"): what the
    // first start derives the language from.
    static std::string languageSubtag(std::string_view localeName);

    // Where the chosen language is kept (the data folder's language file).
    struct Storage {
        std::function<std::optional<std::string>()> readSaved;
        std::function<void(std::string_view code)> save;
    };
    // Remembers the storage and selects the saved language, or derives one from
    // the system locale code and saves it. Never fails: an unreadable saved
    // language counts as none, a failed save is ignored.
    static void load(Storage storage, std::string_view systemLocaleCode);
    // Saves, then selects, a language; a code outside the six is ignored. A
    // failed save propagates and leaves the language unchanged. Without a
    // remembered storage the language only switches.
    static void change(std::string_view code);
    // Whether load has remembered a storage (the language menu is enabled then).
    static bool hasStorage();

    // Listeners run on the thread that changed the language, after the change.
    using ListenerId = std::size_t;
    static ListenerId addListener(std::function<void()> listener);
    static void removeListener(ListenerId id);

    // Loads the translation tables from the asset folder's "i18n" directory
    // (every JSON file below i18n/<code>/). Texts missing from the tables
    // show in Portuguese. Loading again replaces the tables. Answers the
    // files left out because they could not be read (each one logged).
    static std::vector<std::string> loadTables(const std::filesystem::path& assetsDir);
    // As loadTables, read on a thread of its own: a translation waits for the
    // tables only when it needs them before they are read (Portuguese never
    // does). The files left out are known once they are read.
    static std::shared_future<std::vector<std::string>> loadTablesInBackground(const std::filesystem::path& assetsDir);
};

} // namespace app
