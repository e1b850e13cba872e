/*
 * Builds the KOA020-3 page for separately taxed income and puts it into the return in place of an
 * earlier one. Amounts come mostly from the annual values, while property addresses come from the
 * sales and reliefs of the sections. Elements are gathered in one map, nested by the official
 * tree, and only then is the old page removed and the new one inserted.
 */
#include <string>
#include <vector>

#include "etax_lab/asset_relief_2026.h"
#include "etax_lab/asset_relief_paper.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/combined_document_steps.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/investment_forms_2026.h"
#include "etax_lab/real_estate_sale_2026.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

using core::Json;

namespace {

// Pairs an element of the page with the id in the return that it refers to.
struct Reference {
    const char* code;
    const char* id;
};
constexpr Reference taxpayerReferences[] = {
    {"ABK00010", "NENBUN"},       {"ABK00020", "SHINKOKU_KBN"},   {"ABK00060", "NOZEISHA_ADR"},
    {"ABK00066", "NOZEISHA_YAGO"}, {"ABK00070", "NOZEISHA_NM_KN"}, {"ABK00080", "NOZEISHA_NM"},
};

struct Amount {
    const char* code;
    const char* key;
    bool onlyWithTransfers; // written when the year has sales or reliefs
};
// The entries marked true are left out in a year without sales or reliefs; the others are set even
// when their amount is zero.
constexpr Amount separateAmounts[] = {
    {"ABL00040", "separate_short_revenue", true}, {"ABL00070", "separate_long_revenue", true},
    {"ABL00220", "relief_short_gain", true},      {"ABL00250", "relief_long_gain", true},
    {"ABL00440", "ordinary_total_income", false}, {"ABL00450", "total_deductions", false},
    {"ABL00470", "taxable_income", false},        {"ABL00480", "relief_short_taxable", true},
    {"ABL00490", "relief_long_taxable", true},    {"ABL00550", "ordinary_income_tax", false},
    {"ABL00620", "income_tax", false},
};

// Share figures, each written only when it is not zero.
constexpr std::pair<const char*, const char*> shareAmounts[] = {
    {"ABL00125", "stock_general_revenue"},  {"ABL00130", "stock_listed_revenue"},
    {"ABL00137", "stock_dividend_revenue"}, {"ABL00305", "stock_general_income"},
    {"ABL00310", "stock_listed_income"},    {"ABL00325", "stock_dividend_income"},
    {"ABL00500", "stock_taxable"},          {"ABL00505", "stock_dividend_taxable"},
    {"ABL00580", "stock_tax"},              {"ABL00585", "stock_dividend_tax"},
    {"ABL00867", "stock_account_withholding"}, {"ABL00920", "stock_carry_used"},
    {"ABL00930", "stock_carry_forward"},    {"ABL00937", "stock_dividend_carry_used"},
};

// Absent and null both mean an empty list; anything else must pass records().
Json listAt(const Json& sections, const char* key) {
    const Json* rows = core::find(sections, key);
    return rows && !rows->is_null() ? records(*rows) : Json::array();
}

// The product is taken in 128 bits so it cannot overflow, and the division drops the fraction: 30
// percent of 1,234,567 is 370,370.
std::int64_t percentOf(std::int64_t amount, int percent) {
    return static_cast<std::int64_t>(static_cast<__int128>(amount) * percent / 100);
}

// A text address is used as it stands and an integer by its digits; any other value is written as
// compact JSON.
std::string addressText(const Json& row) {
    const Json& address = core::valueAt(row, "property_address");
    if (address.is_string()) return address.get<std::string>();
    if (core::isInteger(address)) return std::to_string(wholeNumber(address));
    return core::compactJson(address);
}

struct PropertiesByTerm {
    std::vector<std::string> shortTerm;
    std::vector<std::string> longTerm;
};

// Sales come before relief items, which decides the address that is printed first. The term is
// worked out by the sale and relief calculations, not read from the input row, while the address
// of a sale is read from the row.
PropertiesByTerm propertiesByTerm(const Json& sales, const Json& reliefs) {
    PropertiesByTerm out;
    for (const auto& sale : sales) {
        (flagAt(realEstateSale2026(sale), "long_term") ? out.longTerm : out.shortTerm).push_back(addressText(sale));
    }
    // The relief calculation runs only when there are reliefs.
    if (!reliefs.empty()) {
        for (const auto& item : records(core::valueAt(assetReliefAnnual2026(reliefs), "items"))) {
            (flagAt(item, "long_term") ? out.longTerm : out.shortTerm).push_back(addressText(item));
        }
    }
    return out;
}

// One element holds all the addresses of a term: three of them give the first followed by " ほか2件".
// Without addresses the element is left out.
std::string propertyElement(const std::vector<std::string>& addresses) {
    if (addresses.empty()) return {};
    if (addresses.size() == 1) return field("ABL00750", addresses.front());
    return field("ABL00750", addresses.front() + " ほか" + std::to_string(addresses.size() - 1) + "件");
}

} // namespace

std::string separateThirdSheet2026(std::string doc, const Json& sections, const Json& values) {
    // The presence of the key decides, not its amount: a gain of 0 still makes the page. Without
    // the key the return is untouched, including a page it already has.
    if (!core::find(values, "separate_short_gain")) return doc;

    ElementMap sheet;
    for (const auto& ref : taxpayerReferences) {
        // A reference is written only when its id is in the return, so it never points at nothing.
        if (hasId(doc, ref.id)) sheet.set(ref.code, idref(ref.code, ref.id));
    }
    const Json sales = listAt(sections, "real_estate_sales");
    const Json reliefs = listAt(sections, "asset_reliefs");
    const bool transfers = !sales.empty() || !reliefs.empty();
    for (const auto& amount : separateAmounts) {
        if (transfers || !amount.onlyWithTransfers) sheet.set(amount.code, field(amount.code, engineValue(values, amount.key)));
    }
    if (const std::int64_t taxable = engineValue(values, "relief_short_taxable"); taxable > 0) {
        sheet.set("ABL00560", field("ABL00560", percentOf(taxable, 30)));
    }
    if (const std::int64_t taxable = engineValue(values, "relief_long_taxable"); taxable > 0) {
        sheet.set("ABL00570", field("ABL00570", percentOf(taxable, 15)));
    }

    const PropertiesByTerm properties = propertiesByTerm(sales, reliefs);
    std::string lines;
    std::int64_t gains = 0;
    // Short term comes first, then long term; the term also picks the keys of the annual values.
    for (const bool longTerm : {false, true}) {
        const std::string term = longTerm ? "long" : "short";
        const std::int64_t revenue = engineValue(values, "separate_" + term + "_revenue");
        const std::int64_t gain = engineValue(values, "separate_" + term + "_before_offset");
        // A term is skipped only when both are zero; a sale that ended with a gain of exactly 0
        // keeps its line because its revenue is not.
        if (revenue == 0 && gain == 0) continue;
        lines.append("<ABL00730>").append(field("ABL00740", longTerm ? "長期一般分" : "短期一般分"));
        lines.append(propertyElement(longTerm ? properties.longTerm : properties.shortTerm));
        // The cost is derived from the other two: revenue 30,000,000 and gain 12,000,000 give
        // 18,000,000, and a loss of 2,000,000 gives 32,000,000.
        lines.append(field("ABL00780", subMoney(revenue, gain))).append(field("ABL00790", gain)).append("</ABL00730>");
        // A loss in one term lowers this sum, since the gains are those before offset.
        gains = addMoney(gains, gain);
    }
    if (!lines.empty()) {
        sheet.set("ABL00730", lines);
        sheet.set("ABL00860", field("ABL00860", gains));
    }
    // The share figures depend on this key alone, so a year with shares but no property sales
    // still gets them.
    if (core::find(values, "stock_taxable")) {
        for (const auto& [code, key] : shareAmounts) {
            if (const std::int64_t amount = engineValue(values, key); amount != 0) sheet.set(code, field(code, amount));
        }
    }

    // Removing before inserting keeps a single page when the step is run again on the same return.
    removeEveryRun(doc, "<KOA020-3>", "</KOA020-3>");
    const std::string page = "<KOA020-3>" + investmentTree2026("KOA020-3", sheet) + "</KOA020-3>";
    // The page belongs before the fourth sheet; when there is none, it goes last inside KOA020.
    if (!insertBefore(doc, "<KOA020-4>", page)) insertBefore(doc, "</KOA020>", page);
    return doc;
}

} // namespace etax
