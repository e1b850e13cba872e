#pragma once

#include <array>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace app::i18n {

enum class FiscalLanguage { es, en, vi, zh };

std::optional<FiscalLanguage> fiscalLanguage(std::string_view code);

// A table key with "{}" holes, split at the holes.
struct FiscalTemplate {
    std::string key;
    std::vector<std::string> pieces; // holes + 1 literal pieces
};

// Captures of the holes when the whole text matches the template, each hole
// taking the shortest text with which the rest still matches.
std::optional<std::vector<std::string>> matchTemplate(const FiscalTemplate& tmpl, std::string_view text);

class TranslationTables {
public:
    static std::shared_ptr<const TranslationTables> load(const std::filesystem::path& i18nDir);

    std::optional<std::string> japanese(std::string_view portuguese) const;
    std::optional<std::string> exact(FiscalLanguage lang, std::string_view portuguese) const;
    std::optional<std::string> byTemplate(FiscalLanguage lang, std::string_view portuguese) const;
    // Longest first; keys of equal length in table order.
    const std::vector<FiscalTemplate>& templates(FiscalLanguage lang) const;
    // The table files that could not be read or parsed ("ja/home.json" ...).
    const std::vector<std::string>& skippedFiles() const { return skipped_; }

private:
    struct Table {
        std::unordered_map<std::string, std::string> rows;
        std::vector<std::string> order;
        void add(std::string key, std::string value);
        const std::string* find(std::string_view key) const;
    };
    struct Fiscal {
        Table declaration;
        Table general;
        std::vector<FiscalTemplate> templates;
    };

    void buildTemplates(Fiscal& fiscal);

    Table japanese_;
    std::array<Fiscal, 4> fiscal_;
    std::vector<std::string> skipped_;
};

// The tables in use: the installed ones, else those still loading (waited
// for), else empty tables.
std::shared_ptr<const TranslationTables> currentTables();
void installTables(std::shared_ptr<const TranslationTables> tables);
// The tables a worker is reading: currentTables waits for them the first
// time it is asked, unless other tables are installed meanwhile.
void installTablesWhenLoaded(std::shared_future<std::shared_ptr<const TranslationTables>> loading);

} // namespace app::i18n
