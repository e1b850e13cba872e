/*
 * Keeps the list of tax offices in memory and searches it for what a user types. loadTaxOffices
 * reads the asset, has parseTaxOffices check the rows, sorts the result and replaces the shared
 * list under gMutex; until that succeeds once, searches on the shared list find nothing. Readers
 * get a copy through taxOffices(), so they work on it without the lock. The matching functions
 * take the list as an argument, with one overload that supplies the shared one.
 */
#include "app/shell/tax_office_field.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app/i18n/app_language.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"

namespace app {
namespace {

std::mutex gMutex;
std::vector<TaxOffice> gOffices;

constexpr std::string_view kOfficeSuffix = "税務署";

std::string asciiDigits(std::string_view text) {
    std::u16string units = core::toUtf16(text);
    for (auto& unit : units) {
        // The full-width digits lie 0xFEE0 above the ASCII ones, so U+FF10 becomes U+0030.
        if (unit >= u'\uFF10' && unit <= u'\uFF19') unit = static_cast<char16_t>(unit - 0xFEE0);
    }
    return core::fromUtf16(units);
}

} // namespace

std::vector<TaxOffice> taxOffices() {
    std::lock_guard lock(gMutex);
    return gOffices;
}

std::vector<TaxOffice> inCodeOrder(std::vector<TaxOffice> offices) {
    // Codes that passed parseTaxOffices have five digits, so comparing them as text gives numeric
    // order.
    std::stable_sort(offices.begin(), offices.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    return offices;
}

std::vector<TaxOffice> parseTaxOffices(std::string_view json) {
    core::Json rows;
    try {
        rows = core::parseJson(json);
    } catch (const std::exception&) {
        // The parser's own exception is replaced so that callers meet FormatException for a
        // malformed list.
        throw core::FormatException("tax office list: not JSON");
    }
    if (!rows.is_array()) throw core::FormatException("tax office list: not an array");
    std::vector<TaxOffice> offices;
    for (const auto& row : rows) {
        if (!row.is_array() || row.size() != 2 || !row[0].is_string() || !row[1].is_string()) {
            throw core::FormatException("tax office list: a row is not a [code, name] pair");
        }
        TaxOffice office{row[0].get<std::string>(), row[1].get<std::string>()};
        if (office.code.size() != 5 || !core::isAsciiDigits(office.code) || core::trim(office.name).empty()) {
            throw core::FormatException("tax office list: bad row " + office.code);
        }
        offices.push_back(std::move(office));
    }
    return offices;
}

void loadTaxOffices(const std::filesystem::path& assetsDir) {
    const auto path = assetsDir / "tax_offices" / "offices.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw core::FileSystemException("cannot read the tax office list", path.string());
    std::ostringstream text;
    text << in.rdbuf();
    // Parsing and sorting finish before the lock is taken, so a failure leaves the old list in
    // place and readers wait only for the move.
    std::vector<TaxOffice> offices = inCodeOrder(parseTaxOffices(text.str()));
    std::lock_guard lock(gMutex);
    gOffices = std::move(offices);
}

std::vector<TaxOffice> matchTaxOffices(std::string_view text, const std::vector<TaxOffice>& offices) {
    std::string query = asciiDigits(core::trim(text));
    // The suffix goes before the empty test, so typing 税務署 alone matches nothing instead of
    // everything.
    if (core::endsWith(query, kOfficeSuffix)) query.resize(query.size() - kOfficeSuffix.size());
    if (query.empty()) return {};
    std::vector<TaxOffice> found;
    if (core::isAsciiDigits(query)) {
        for (const auto& office : offices) {
            if (core::startsWith(office.code, query)) found.push_back(office);
        }
        return found;
    }
    std::vector<TaxOffice> inside;
    for (const auto& office : offices) {
        // find gives a byte offset, where 0 means the name starts with the query; other hits wait
        // in inside so they follow those, each group in list order.
        const auto at = office.name.find(query);
        if (at == 0) {
            found.push_back(office);
        } else if (at != std::string::npos) {
            inside.push_back(office);
        }
    }
    found.insert(found.end(), inside.begin(), inside.end());
    return found;
}

std::vector<TaxOffice> matchTaxOffices(std::string_view text) { return matchTaxOffices(text, taxOffices()); }

bool isTaxOffice(std::string_view code, std::string_view name, const std::vector<TaxOffice>& offices) {
    return std::any_of(offices.begin(), offices.end(),
                       [&](const TaxOffice& office) { return office.code == code && office.name == name; });
}

std::optional<std::string> taxpayerFieldHint(std::string_view key) {
    if (key == "office_code") return tr("Ex.: 06219 ou 磐田");
    if (key == "office_name") return tr("Ex.: 磐田, 浜松, 新宿");
    return std::nullopt;
}

} // namespace app
