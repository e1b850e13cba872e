/*
 * Completes the business statement inside an XML document that already exists, editing the string
 * in place. The first page's expense block is replaced by a newly computed one, employee wages are
 * inserted behind the AIG00000 element, and continuation pages go in front of the closing KOA110
 * tag. Customers, suppliers, assets and usage history share those pages; the list needing the most
 * pages sets their number, and a list that has run out adds nothing more. Totals cover whole lists
 * and appear on the first continuation page.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/combined_document_steps.h"
#include "etax_lab/employee_wages_2026.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/form_text.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

using core::Json;

namespace {

constexpr std::size_t partnerRowsPerPage = 3;
constexpr std::size_t assetRowsPerPage = 6;
constexpr std::size_t historyChunkLimit = 500; // UTF-16 units of the official field

// The other expenses of the first page, in sheet order, and the map each is
// read from.
struct ExpenseItem {
    const char* code;
    const char* key;
    bool extra; // "extra_expenses" of extra, else the details' "expenses"
};
constexpr ExpenseItem otherExpenses[] = {
    {"AIG00220", "business_taxes", true}, {"AIG00230", "shipping", true},
    {"AIG00240", "utilities", false},     {"AIG00250", "travel", false},
    {"AIG00260", "communications", true}, {"AIG00270", "advertising", true},
    {"AIG00280", "entertainment", true},  {"AIG00290", "property_insurance", true},
    {"AIG00300", "repairs", false},       {"AIG00310", "supplies", false},
    {"AIG00320", "employee_welfare", true}, {"AIG00340", "misc", false},
};

// Writes a value as stored, which must be text or a whole number. Anything else, a null or a real
// included, raises a StateError, so an absent figure cannot turn into an empty element.
std::string storedField(std::string_view code, const Json& map, const char* key) {
    const Json* value = core::find(map, key);
    if (!value || !(value->is_string() || core::isInteger(*value))) {
        throw core::StateError("Campo ausente no demonstrativo: " + std::string(key) + ".");
    }
    return valueField(code, *value);
}

std::string expenseBlock(const CombinedInputs& in, const Json& wageRows, const Json& businessDetails) {
    const Json extras = record(core::valueAt(in.extra, "extra_expenses"));
    const Json expenses = record(core::valueAt(in.details, "expenses"));
    std::string out = "<AIG00140>";
    // Without wage rows the element is left out altogether, not written as 0.
    if (!wageRows.empty()) out.append(field("AIG00150", employeeWageTotal(businessDetails)));
    out.append(storedField("AIG00160", extras, "outsourcing"));
    out.append(storedField("AIG00170", in.business, "depreciation"));
    out.append(storedField("AIG00180", extras, "bad_debts"));
    out.append(storedField("AIG00190", expenses, "rent"));
    out.append(storedField("AIG00200", extras, "interest"));
    out.append("<AIG00210>");
    // Subtotal of the table's items, gathered while they are written so that AIG00350 matches the
    // elements before it.
    std::int64_t other = 0;
    for (const auto& item : otherExpenses) {
        const std::int64_t amount = yen(core::find(item.extra ? extras : expenses, item.key));
        other = addMoney(other, amount);
        out.append(field(item.code, amount));
    }
    out.append(field("AIG00350", other)).append("</AIG00210>");
    // The overall total comes from the business figures, not from adding the elements above; the
    // two agree only if the inputs already reconcile.
    out.append(field("AIG00360", addMoney(yen(core::find(in.business, "expenses_excluding_depreciation")),
                                        yen(core::find(in.business, "depreciation")))));
    return out + "</AIG00140>";
}

// A missing or null list becomes an empty one, which then asks for no pages.
Json listAt(const Json& map, const char* key) {
    const Json* rows = core::find(map, key);
    return rows && !rows->is_null() ? records(*rows) : Json::array();
}

std::string textOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (core::isInteger(value)) return std::to_string(wholeNumber(value));
    throw core::StateError("Histórico de uso com valor que não é texto nem inteiro.");
}

// Produces a heading line for an asset, followed by one line per period in input order. Private
// periods show the reduction, other ones the depreciation and the deductible part; both end with
// the balance.
std::vector<std::string> historyLines(const Json& history) {
    std::vector<std::string> lines;
    for (const auto& entry : history) {
        lines.push_back(textOf(core::valueAt(entry, "name")) + " 転用履歴（取得価額・取得日継続）");
        for (const auto& period : records(core::valueAt(entry, "periods"))) {
            std::string line = textOf(core::valueAt(period, "from")) + "〜" + textOf(core::valueAt(period, "until")) + " ";
            if (core::stringAt(period, "usage") == "private") {
                line.append("家事転用 減価額").append(textOf(core::valueAt(period, "reduction")));
            } else {
                line.append("事業用 償却").append(textOf(core::valueAt(period, "normal")));
                line.append(" 経費").append(textOf(core::valueAt(period, "deductible")));
            }
            line.append(" 残高").append(textOf(core::valueAt(period, "balance"))).append("円");
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// Packs lines greedily into field-sized chunks without ever splitting a line. Length is counted in
// UTF-16 units, not in the bytes of the string.
std::vector<std::string> historyChunks(const std::vector<std::string>& lines) {
    std::vector<std::string> chunks;
    std::string chunk;
    for (const auto& line : lines) {
        const std::size_t length = core::utf16Length(line);
        if (length > historyChunkLimit) {
            throw core::FormatException("転用履歴の１行が公式欄の上限を超えています。");
        }
        // The extra 1 is the joining line break: after 300 units a line of 199 still fits at
        // exactly 500, while one of 200 starts a new chunk.
        if (!chunk.empty() && core::utf16Length(chunk) + 1 + length > historyChunkLimit) {
            chunks.push_back(std::move(chunk));
            // A moved-from string has unspecified content, so it must be cleared before it is
            // filled again.
            chunk.clear();
        }
        if (!chunk.empty()) chunk.push_back('\n');
        chunk.append(line);
    }
    if (!chunk.empty()) chunks.push_back(std::move(chunk));
    return chunks;
}

// Serves customers and suppliers alike, as their elements differ in the prefix alone. Pages count
// from 0: with three rows per page, page 1 holds rows 3 to 5. Past the end of the list the result
// is empty, so no bare element is written.
std::string partnerPart(const char* prefix, const Json& rows, std::size_t page) {
    const std::size_t first = page * partnerRowsPerPage;
    if (rows.size() <= first) return {};
    const std::string p = prefix;
    std::string out = "<" + p + "00000>";
    for (std::size_t i = first; i < std::min(rows.size(), first + partnerRowsPerPage); ++i) {
        out.append("<" + p + "00010>").append(storedField(p + "00020", rows[i], "name"));
        out.append(storedField(p + "00030", rows[i], "address")).append(storedField(p + "00040", rows[i], "amount"));
        out.append("</" + p + "00010>");
    }
    // Adds up the complete list, not just the rows of this page.
    if (page == 0) {
        std::int64_t total = 0;
        // The purchase rows may carry a reduction below 0 (yen refuses the
        // customer rows' ones).
        for (const auto& row : rows) total = addMoney(total, signedYen(core::find(row, "amount")));
        out.append(field(p + "00060", total));
    }
    return out + "</" + p + "00000>";
}

std::int64_t sum(const Json& rows, const char* key) {
    std::int64_t total = 0;
    for (const auto& row : rows) total = addMoney(total, yen(core::find(row, key)));
    return total;
}

// Reuses the full date elements and cuts out the day, leaving the acquisition month.
std::string acquiredMonth(const Json& row) {
    std::string date = birthdayXml(core::requireString(row, "acquired"));
    if (const auto day = findRun(date, "<gen:dd>", "</gen:dd>")) replaceSpan(date, *day, "");
    return date;
}

std::string assetPart(const Json& rows, std::size_t page) {
    const std::size_t first = page * assetRowsPerPage;
    if (rows.size() <= first) return {};
    std::string out = "<AIM00000>";
    for (std::size_t i = first; i < std::min(rows.size(), first + assetRowsPerPage); ++i) {
        const Json& row = rows[i];
        out.append("<AIM00010>").append(storedField("AIM00020", row, "name"));
        out.append("<AIM00050>").append(acquiredMonth(row)).append("</AIM00050>");
        out.append(storedField("AIM00060", row, "cost")).append(storedField("AIM00070", row, "basis"));
        out.append(storedField("AIM00080", row, "method")).append(storedField("AIM00090", row, "useful_life"));
        // Sheets under five-year amortization carry no rate, so the element is omitted for them.
        if (!core::valueAt(row, "rate").is_null()) {
            out.append("<AIM00100>").append(storedField("AIM00110", row, "rate")).append("</AIM00100>");
        }
        out.append(storedField("AIM00140", row, "months")).append(storedField("AIM00150", row, "normal"));
        out.append(storedField("AIM00160", row, "special"));
        // Normal plus special depreciation is derived here because the row has no field of its own
        // for it.
        out.append(field("AIM00170", addMoney(yen(core::find(row, "normal")), yen(core::find(row, "special")))));
        out.append(storedField("AIM00180", row, "business_percent"));
        out.append(storedField("AIM00190", row, "deductible")).append(storedField("AIM00200", row, "closing_book"));
        // Points the reader to the history text, which is written in the AIP00000 field of the
        // continuation pages.
        if (!core::valueAt(row, "lifecycle").is_null()) out.append(field("AIM00210", "転用履歴・別欄参照"));
        out.append("</AIM00010>");
    }
    // As with the partner lists, the totals cover all assets and are written once.
    if (page == 0) {
        const std::int64_t normal = sum(rows, "normal");
        const std::int64_t special = sum(rows, "special");
        out.append("<AIM00220>").append(field("AIM00230", normal)).append(field("AIM00240", special));
        out.append(field("AIM00250", addMoney(normal, special))).append(field("AIM00260", sum(rows, "deductible")));
        out.append(field("AIM00270", sum(rows, "closing_book"))).append("</AIM00220>");
    }
    return out + "</AIM00000>";
}

// Division rounding up: 7 assets at 6 per page give 12 / 6 = 2 pages, and 0 rows give 0.
std::size_t pagesFor(std::size_t rows, std::size_t perPage) { return (rows + perPage - 1) / perPage; }

} // namespace

void writeBusinessPages(std::string& doc, const CombinedInputs& in, const Json& wageRows) {
    const Json businessDetails = record(core::valueAt(in.extra, "business_details"));
    // A document without this block is left as it is; the block is replaced, never added.
    if (const auto block = findRun(doc, "<AIG00140>", "</AIG00140>")) {
        replaceSpan(doc, *block, expenseBlock(in, wageRows, businessDetails));
    }
    if (const std::string wages = employeeWagesXml(wageRows); !wages.empty()) {
        insertAfter(doc, "</AIG00000>", wages);
    }

    const Json revenue = listAt(businessDetails, "revenue_rows");
    const Json purchases = listAt(businessDetails, "purchase_rows");
    const Json assets = listAt(businessDetails, "asset_rows");
    const std::vector<std::string> chunks = historyChunks(historyLines(listAt(businessDetails, "asset_use_history")));
    // For 7 customers, 2 suppliers, 7 assets and 1 history chunk the needs are 3, 1, 2 and 1, so 3
    // pages are written.
    const std::size_t pages = std::max({pagesFor(revenue.size(), partnerRowsPerPage),
                                        pagesFor(purchases.size(), partnerRowsPerPage),
                                        pagesFor(assets.size(), assetRowsPerPage), chunks.size()});
    std::string all;
    for (std::size_t p = 0; p < pages; ++p) {
        all.append("<KOA110-2>").append(partnerPart("AIK", revenue, p)).append(partnerPart("AIL", purchases, p));
        all.append(assetPart(assets, p));
        // The other parts test the page number themselves; the chunk vector needs this bound to
        // avoid reading past its end.
        if (p < chunks.size()) all.append(field("AIP00000", chunks[p]));
        all.append("</KOA110-2>");
    }
    if (!all.empty()) insertBefore(doc, "</KOA110>", all);
}

} // namespace etax
