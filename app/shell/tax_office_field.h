#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// A tax office: its five-digit office number and its name without "税務署".
struct TaxOffice {
    std::string code;
    std::string name;
    friend bool operator==(const TaxOffice&, const TaxOffice&) = default;
};

// The list of tax offices loaded, in code order; empty until one is loaded.
std::vector<TaxOffice> taxOffices();
std::vector<TaxOffice> inCodeOrder(std::vector<TaxOffice> offices);
// Reads "tax_offices/offices.json" under the asset folder (an array of
// [code, name] pairs) as the list taxOffices() answers. Throws
// FormatException for a malformed file and FileSystemException when it
// cannot be read; the list is unchanged then.
void loadTaxOffices(const std::filesystem::path& assetsDir);
std::vector<TaxOffice> parseTaxOffices(std::string_view json);

// Offices for a typed code or name: by code prefix when the text is digits
// (full-width accepted), else those whose name starts with it, then those
// whose name contains it; a trailing "税務署" is ignored.
std::vector<TaxOffice> matchTaxOffices(std::string_view text, const std::vector<TaxOffice>& offices);
std::vector<TaxOffice> matchTaxOffices(std::string_view text);

// Whether the code and the name together name one office of the list.
bool isTaxOffice(std::string_view code, std::string_view name, const std::vector<TaxOffice>& offices);

// The example hint of the taxpayer's office fields ("office_code",
// "office_name"); none for other keys.
std::optional<std::string> taxpayerFieldHint(std::string_view key);

} // namespace app
