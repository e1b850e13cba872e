#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace tools::i18n {

// A literal text handed to one of the translating calls, where it was found,
// and the table languages that must hold a row for it.
struct SourceText {
    std::string text;
    std::string file; // relative to the scanned folder
    int line = 0;
    std::vector<std::string> languages;
};

// The literal texts of one C++ source: first arguments of tr(, t( and
// Refusal(, first arguments of pick( and Refusal::picked( (their Japanese is
// in the code), the second argument of bilingual( and the label of
// localizedJapaneseLabel(, and of trIn( and Refusal::inContext( the
// Portuguese for the other languages and the key of its context for Japanese.
// Adjacent literals are joined and escapes decoded.
// An argument that is a name alone (kSaveFailed, rules::kSaveFailed) gives the
// text of each constant of that name defined as "name = literal;" or
// "name{literal}"; a conditional argument (c ? "a" : "b") gives its literal
// branches; any other argument (a field of a table row, a call) is not seen.
std::vector<SourceText> scanSource(std::string_view source, const std::string& file);

// Every .h and .cpp below dir, scanned; constants are matched across files.
std::vector<SourceText> scanTree(const std::filesystem::path& dir);

// Per language, each distinct text without a row in that language's tables
// of i18nDir (as the program loads them), sorted; languages without gaps are
// absent.
std::map<std::string, std::vector<std::string>> findGaps(const std::vector<SourceText>& texts,
                                                         const std::filesystem::path& i18nDir);

// Per language, the keys of the Japanese tables without a row in that
// language's tables (a text translated into Japanese alone, say a table of
// constants translated where shown).
std::map<std::string, std::vector<std::string>> japaneseOnlyRows(const std::filesystem::path& i18nDir);

// Rows whose translation is the Portuguese key itself, per language, for keys
// that read as words (not codes, numbers or names alone).
std::map<std::string, std::vector<std::string>> untranslatedRows(const std::filesystem::path& i18nDir);

core::Json asJson(const std::map<std::string, std::vector<std::string>>& perLanguage);

} // namespace tools::i18n
