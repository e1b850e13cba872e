/*
 * Writes the two share forms of the return as XML text and splices them into its document. The
 * shares section is computed again by investments2026, two of its results are compared with the
 * annual values, and the same result map then feeds both writers. A writer collects leaves by
 * element code in an ElementMap and leaves the nesting to investmentTree2026 and
 * investmentRow2026. Personal data such as name and address are not repeated but referenced by id,
 * so the document must already hold those ids when a writer runs.
 */
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/etax_structure.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/form_text.h"
#include "etax_lab/investment_forms_2026.h"
#include "etax_lab/investments_2026.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

using core::Json;

namespace {

// Shared by the account list and the sale list, since both are printed side by side on the same
// KOC080-2 page.
constexpr std::size_t rowsPerPage = 5;
// A longer dividend list is folded in payerRows2026, its last row standing for the remaining
// payers.
constexpr std::size_t payerRows = 5;
// Counted in UTF-16 code units, so a character outside the basic plane takes two.
constexpr std::size_t payerLabelUnits = 30;

std::int64_t num(const Json& map, const char* key) { return wholeNumberAt(map, key); }

// For optional amounts: absent or null counts as 0. Keys that the calculation sets or has required
// are read with num instead.
std::int64_t numOr0(const Json& map, const char* key) {
    const Json& value = core::valueAt(map, key);
    return value.is_null() ? 0 : wholeNumber(value);
}

std::string code(std::string_view element, std::int64_t number) { return choiceField(element, number); }

// The get call throws when the value is not text, so the date has to be present.
std::string dateElement(std::string_view element, const Json& date) {
    return "<" + std::string(element) + ">" + birthdayXml(date.get<std::string>()) + "</" + std::string(element) + ">";
}

// An idref without its target would dangle in the XML, so the element is left out when the
// document lacks the id.
void reference(ElementMap& map, std::string_view doc, std::string_view element, std::string_view id) {
    if (hasId(doc, id)) map.set(element, idref(element, id));
}

// Makes no test for zero; a field that is to be left out at zero needs its condition at the call.
void amount(ElementMap& map, std::string_view element, std::int64_t value) { map.set(element, field(element, value)); }

// The code is the one-based position of the text in names, so the order of the list at the call is
// part of the form's coding. With "securities", "bank", "other", the text "bank" gives 2, and an
// absent value gives 1 because the first name is the default.
std::int64_t tableCode(const Json& map, const char* key, std::initializer_list<std::string_view> names) {
    const auto value = core::stringAt(map, key);
    std::int64_t n = 1;
    for (const std::string_view name : names) {
        if (!value ? n == 1 : *value == name) return n;
        ++n;
    }
    // checkAccount has already limited these texts to the same names, so arriving here means the
    // two lists have drifted apart.
    throw core::StateError(std::string("Tipo desconhecido depois do cálculo: ") + key + ".");
}

std::string accountRow(const Json& account) {
    ElementMap row;
    // The account kind has no default: checkAccount admits "withholding" and "simple", and the
    // latter becomes 2.
    row.set("EHQ00020", code("EHQ00020", core::stringAt(account, "account_kind") == "withholding" ? 1 : 2));
    row.set("EHQ00040", valueField("EHQ00040", core::valueAt(account, "broker")));
    row.set("EHQ00050", code("EHQ00050", tableCode(account, "broker_type", {"securities", "bank", "other"})));
    // The branch is optional and not checked by the calculation, so blank text simply leaves the
    // element out.
    if (nonBlankTextAt(account, "branch")) row.set("EHQ00070", valueField("EHQ00070", core::valueAt(account, "branch")));
    row.set("EHQ00080", code("EHQ00080", tableCode(account, "office_type", {"head", "branch", "sub", "other"})));
    amount(row, "EHQ00100", num(account, "proceeds"));
    amount(row, "EHQ00110", num(account, "cost"));
    // Negative when the account made a loss; the cost is not capped at the proceeds.
    amount(row, "EHQ00120", subMoney(num(account, "proceeds"), num(account, "cost")));
    amount(row, "EHQ00130", numOr0(account, "national_withholding"));
    return investmentRow2026("KOC080-2", "EHQ00010", row);
}

// Throws when the key is missing or not text, so it is meant for texts the calculation has
// required: security, counterparty and payer.
std::string trimmedText(const Json& map, const char* key) { return std::string(core::trim(map.at(key).get<std::string>())); }

// Takes a row of details: the input operation plus the keys added by costedSales
// (acquisition_cost, acquired_first, acquired_last) and by investments2026 (listed, proceeds,
// fee_paid).
std::string saleRow(const Json& sale) {
    ElementMap row;
    row.set("EHE00120", code("EHE00120", flagAt(sale, "listed") ? 2 : 1));
    row.set("EHE00130", dateElement("EHE00130", sale.at("date")));
    row.set("EHE00140", field("EHE00140", trimmedText(sale, "security")));
    row.set("EHE00350", valueField("EHE00350", core::valueAt(sale, "quantity")));
    row.set("EHE00160", field("EHE00160", trimmedText(sale, "counterparty")));
    amount(row, "EHE00170", num(sale, "proceeds"));
    amount(row, "EHE00200", num(sale, "acquisition_cost"));
    amount(row, "EHE00210", num(sale, "fee_paid"));
    row.set("EHE00180", dateElement("EHE00180", sale.at("acquired_last")));
    // The last purchase date always goes out; the first is added when it differs, so shares bought
    // on a single day show one date.
    if (!core::jsonEquals(core::valueAt(sale, "acquired_first"), core::valueAt(sale, "acquired_last"))) {
        row.set("EHE00190", dateElement("EHE00190", sale.at("acquired_first")));
    }
    return investmentRow2026("KOC080-2", "EHE00110", row);
}

// Builds the whole statement: sheet KOC080-1 with the totals, then as many KOC080-2 pages as the
// longer of the two lists needs. The document is read just to see which ids can be referenced; the
// caller inserts the result.
std::string koc080(std::string_view doc, const Json& r, const std::string& attributes) {
    ElementMap first;
    reference(first, doc, "EHN00000", "NENBUN");
    reference(first, doc, "EHB00010", "NOZEISHA_ADR");
    reference(first, doc, "EHB00040", "NOZEISHA_NM_KN");
    reference(first, doc, "EHB00050", "NOZEISHA_NM");
    reference(first, doc, "EHB00060", "NOZEISHA_TEL");
    reference(first, doc, "EHB00070", "SHOKUGYO");
    // A loss shows up as a negative difference, while the income is already floored at 0. Proceeds
    // of 100,000 with cost 130,000 and fee 1,000 write 131,000 in EHD00130, -31,000 in EHD00140
    // and 0 in EHD00160, and EHD00180 is left out.
    if (num(r, "unlisted_proceeds") > 0) {
        amount(first, "EHD00050", num(r, "unlisted_proceeds"));
        amount(first, "EHD00070", num(r, "unlisted_proceeds"));
        amount(first, "EHD00090", num(r, "unlisted_cost"));
        amount(first, "EHD00100", num(r, "unlisted_fee"));
        amount(first, "EHD00130", addMoney(num(r, "unlisted_cost"), num(r, "unlisted_fee")));
        amount(first, "EHD00140", num(r, "unlisted_difference"));
        amount(first, "EHD00160", num(r, "unlisted_income"));
        if (num(r, "unlisted_income") > 0) amount(first, "EHD00180", num(r, "unlisted_income"));
    }
    // Cost is tested too, so that a position closed for nothing still reports its loss.
    if (num(r, "listed_proceeds") > 0 || num(r, "listed_cost") > 0) {
        amount(first, "EHD00210", num(r, "listed_proceeds"));
        amount(first, "EHD00230", num(r, "listed_proceeds"));
        amount(first, "EHD00250", num(r, "listed_cost"));
        amount(first, "EHD00260", num(r, "listed_fee"));
        amount(first, "EHD00290", addMoney(num(r, "listed_cost"), num(r, "listed_fee")));
        // The gain keeps its sign, so a loss year writes negative amounts here. With a gain of
        // 300,000 and 120,000 of earlier losses used, EHD00330 gets 120,000 and EHD00340 gets
        // 180,000.
        amount(first, "EHD00300", num(r, "listed_gain"));
        amount(first, "EHD00320", num(r, "listed_gain"));
        if (num(r, "carry_used_gain") > 0) amount(first, "EHD00330", num(r, "carry_used_gain"));
        if (num(r, "listed_gain") > 0) amount(first, "EHD00340", num(r, "listed_after_carry"));
    }
    std::string out = "<KOC080 VR=\"19.0\" id=\"KOC080-LAB\" " + attributes + "><KOC080-1>";
    out.append(investmentTree2026("KOC080-1", first)).append("</KOC080-1>");

    const Json& accounts = r.at("accounts");
    const Json& details = r.at("details");
    if (!accounts.empty() || !details.empty()) {
        // Both lists are divided by the page size, rounding up, and the longer one decides. Seven
        // accounts and twelve sales give max(1, 2, 3) = 3 pages; the third holds the last two
        // sales and no account rows, because the start index 10 is already past the accounts.
        const std::size_t pages = std::max({std::size_t{1}, (accounts.size() + rowsPerPage - 1) / rowsPerPage,
                                            (details.size() + rowsPerPage - 1) / rowsPerPage});
        for (std::size_t p = 0; p < pages; ++p) {
            ElementMap page;
            std::string accountRows;
            for (std::size_t i = p * rowsPerPage; i < std::min(accounts.size(), (p + 1) * rowsPerPage); ++i) {
                accountRows.append(accountRow(accounts[i]));
            }
            if (!accountRows.empty()) page.set("EHQ00010", accountRows);
            // Totals cover the whole list, not the page, so they are written once, on the first
            // page.
            if (p == 0 && !accounts.empty()) {
                amount(page, "EHQ00150", num(r, "account_proceeds"));
                amount(page, "EHQ00160", num(r, "account_cost"));
                amount(page, "EHQ00170", subMoney(num(r, "account_proceeds"), num(r, "account_cost")));
                amount(page, "EHQ00180", num(r, "account_withholding"));
            }
            std::string saleRows;
            for (std::size_t i = p * rowsPerPage; i < std::min(details.size(), (p + 1) * rowsPerPage); ++i) {
                saleRows.append(saleRow(details[i]));
            }
            if (!saleRows.empty()) page.set("EHE00110", saleRows);
            if (p == 0 && !details.empty()) {
                // The general_ totals are the listed sales entered one by one, without the
                // accounts, whose totals stand in the EHQ fields above. The listed_ totals on the
                // first sheet are the sum of both.
                if (num(r, "unlisted_proceeds") > 0) {
                    amount(page, "EHR00020", num(r, "unlisted_proceeds"));
                    amount(page, "EHR00030", num(r, "unlisted_cost"));
                    amount(page, "EHR00040", num(r, "unlisted_fee"));
                }
                if (num(r, "general_proceeds") > 0) {
                    amount(page, "EHR00060", num(r, "general_proceeds"));
                    amount(page, "EHR00070", num(r, "general_cost"));
                    amount(page, "EHR00080", num(r, "general_fee"));
                }
            }
            out.append("<KOC080-2>").append(investmentTree2026("KOC080-2", page)).append("</KOC080-2>");
        }
    }
    return out + "</KOC080>";
}

struct PayerRow {
    std::string label;
    std::int64_t gross = 0;
    std::int64_t interest = 0;
};

// One row per payer, in the order in which the payers first appear, with gross and debt interest
// summed over that payer's dividends.
std::vector<PayerRow> payerRows2026(const Json& dividends) {
    std::vector<PayerRow> rows;
    for (const auto& dividend : dividends) {
        const std::string label = "配当・" + trimmedText(dividend, "payer");
        // Labels are compared in full, before the writer cuts them, so two payers whose labels
        // agree in the first 30 units keep separate rows.
        auto it = std::find_if(rows.begin(), rows.end(), [&](const PayerRow& row) { return row.label == label; });
        if (it == rows.end()) it = rows.insert(rows.end(), PayerRow{label});
        it->gross = addMoney(it->gross, num(dividend, "gross"));
        it->interest = addMoney(it->interest, numOr0(dividend, "debt_interest"));
    }
    // With seven payers the first four keep their rows and the fifth row reads "ほか3件" (7 - 4),
    // summing the rows at index 4 to 6. Exactly five payers are left as they are.
    if (rows.size() > payerRows) {
        PayerRow rest{"配当・ほか" + std::to_string(rows.size() - (payerRows - 1)) + "件"};
        for (std::size_t i = payerRows - 1; i < rows.size(); ++i) {
            rest.gross = addMoney(rest.gross, rows[i].gross);
            rest.interest = addMoney(rest.interest, rows[i].interest);
        }
        // Has to follow the summing, since it drops the rows that went into the rest.
        rows.resize(payerRows - 1);
        rows.push_back(rest);
    }
    return rows;
}

// Builds the loss annex in two sheets: this year's loss and the dividends on the first, the
// earlier losses by year and the carry-forward on the second.
std::string koa090(std::string_view doc, const Json& r, const std::string& attributes) {
    const std::int64_t listedGain = num(r, "listed_gain");
    // Held as a positive amount: a listed_gain of -151,000 becomes 151,000, and a gain or zero
    // becomes 0, which leaves the loss fields out.
    const std::int64_t loss = listedGain < 0 ? -listedGain : 0;
    const Json& dividends = r.at("dividends");
    ElementMap first;
    reference(first, doc, "AHE00000", "NENBUN");
    reference(first, doc, "AHF00020", "NOZEISHA_ADR");
    reference(first, doc, "AHF00040", "NOZEISHA_NM_KN");
    reference(first, doc, "AHF00050", "NOZEISHA_NM");
    if (loss > 0) {
        amount(first, "AHG00020", loss);
        amount(first, "AHG00030", loss);
        amount(first, "AHG00040", loss);
        amount(first, "AHG00190", num(r, "current_loss"));
    }
    if (!dividends.empty()) {
        std::string rows;
        for (const PayerRow& payer : payerRows2026(dividends)) {
            ElementMap row;
            // Cut on a character boundary: half a surrogate pair is no text.
            row.set("AHG00070", field("AHG00070", core::cutUtf16(payer.label, payerLabelUnits)));
            amount(row, "AHG00080", payer.gross);
            if (payer.interest > 0) amount(row, "AHG00090", payer.interest);
            rows.append(investmentRow2026("KOA090-1", "AHG00060", row));
        }
        first.set("AHG00060", rows);
        amount(first, "AHG00150", num(r, "dividend_gross"));
        if (num(r, "dividend_interest") > 0) amount(first, "AHG00160", num(r, "dividend_interest"));
        amount(first, "AHG00170", num(r, "dividend_before_offset"));
        amount(first, "AHG00200", num(r, "dividend_after_offset"));
    }

    struct LotCodes {
        std::int64_t year;
        const char* codes[5];
    };
    // The codes of a row stand in the order year, available, used against the gain, used against
    // dividends, carried to 2027. The 2023 row has no code for the last one; its null pointer is
    // tested before that amount is written.
    static constexpr LotCodes lotCodes[] = {
        {2023, {"AHH00020", "AHH00030", "AHH00040", "AHH00050", nullptr}},
        {2024, {"AHH00070", "AHH00080", "AHH00090", "AHH00100", "AHH00110"}},
        {2025, {"AHH00130", "AHH00140", "AHH00150", "AHH00160", "AHH00170"}},
    };
    ElementMap second;
    const Json& lots = r.at("lots");
    for (const auto& lot : lots) {
        const std::int64_t year = num(lot, "year");
        const auto it = std::find_if(std::begin(lotCodes), std::end(lotCodes), [&](const LotCodes& c) { return c.year == year; });
        // checkPriorLossYears admits the same years, 2023 to 2025; a change to one range needs the
        // other.
        if (it == std::end(lotCodes)) throw core::StateError("Ano de perda de ações fora da tabela.");
        // The year is written as its distance from 2018, so 2023 gives 5 and 2025 gives 7.
        second.set(it->codes[0], "<" + std::string(it->codes[0]) + "><gen:era>5</gen:era><gen:yy>" +
                                     std::to_string(year - 2018) + "</gen:yy></" + it->codes[0] + ">");
        amount(second, it->codes[1], num(lot, "available"));
        amount(second, it->codes[2], num(lot, "used_gain"));
        amount(second, it->codes[3], num(lot, "used_dividend"));
        if (it->codes[4]) amount(second, it->codes[4], num(lot, "carry_to_2027"));
    }
    // Depends on there being lots, not on the amounts, so zeros are written when earlier losses
    // were declared but not used.
    if (!lots.empty()) {
        amount(second, "AHH00175", num(r, "carry_used_gain"));
        amount(second, "AHH00180", num(r, "carry_used_dividend"));
    }
    amount(second, "AHH00190", num(r, "carry_forward"));
    // The condition looks at the dividends before earlier losses are used and the value at what is
    // left afterwards, so dividends wiped out by those losses appear as 0.
    if (num(r, "dividend_after_offset") > 0) amount(second, "AHI00000", num(r, "dividend_after_carry"));

    std::string out = "<KOA090 VR=\"16.0\" id=\"KOA090-LAB\" " + attributes + "><KOA090-1>";
    out.append(investmentTree2026("KOA090-1", first)).append("</KOA090-1><KOA090-2>");
    out.append(investmentTree2026("KOA090-2", second)).append("</KOA090-2></KOA090>");
    return out;
}

// The first form "<KOA1nn ", "<KOA2nn ", "<KOBnnn " or "<KOCnnn ".
std::optional<std::size_t> firstLaterForm(std::string_view doc) {
    for (std::size_t at = doc.find("<KO"); at != std::string_view::npos; at = doc.find("<KO", at + 1)) {
        // A blank after the six-character code tells a form's opening tag from its sheets:
        // "<KOA110 " can match, "<KOA110-1>" cannot. The size test comes first because it guards
        // the index.
        if (at + 7 >= doc.size() || doc[at + 7] != ' ' || !isFormCode(doc.substr(at + 1, 6))) continue;
        // Forms numbered KOA0nn are passed over, so the annex is placed behind those that come
        // before the first match.
        const char family = doc[at + 3];
        if (family == 'B' || family == 'C' || (family == 'A' && (doc[at + 4] == '1' || doc[at + 4] == '2'))) return at;
    }
    return std::nullopt;
}

// A key missing from the annual values counts as a difference, not as agreement.
bool sameValue(const Json& result, const char* key, const Json& values, const char* valueKey) {
    const Json* annual = core::find(values, valueKey);
    return annual && core::jsonEquals(*annual, result.at(key));
}

} // namespace

std::string investmentForms2026(std::string doc, const Json& sections, const Json& values,
                                const SyntheticIdentity& identity) {
    const Json& section = core::valueAt(sections, "investments");
    if (!section.is_object()) return doc;
    const Json r = investments2026(record(section));
    // Stops before anything is written when the annual values were computed from a different state
    // of the section.
    if (!sameValue(r, "carry_forward", values, "stock_carry_forward") ||
        !sameValue(r, "withholding", values, "stock_withholding")) {
        throw core::FormatException("Documentos de investimentos divergentes do cálculo anual.");
    }
    const std::string attributes = "softNM=\"" + escapeXml(identity["software"]) + "\" sakuseiNM=\"" +
                                   escapeXml(identity["creator"]) + "\" sakuseiDay=\"" +
                                   escapeXml(identity["creation_date"]) + "\"";
    if (flagAt(r, "loss_attachment")) {
        // Built completely before the insertion, because koa090 reads doc through a view.
        const std::string annex = koa090(doc, r, attributes);
        if (const auto at = firstLaterForm(doc)) {
            doc.insert(*at, annex);
        } else {
            insertBefore(doc, "</CONTENTS>", annex);
        }
    }
    // An account with zero proceeds still calls for the statement. Purchases or NISA sales alone
    // do not, as they add nothing to these totals.
    if (num(r, "listed_proceeds") >= 1 || num(r, "unlisted_proceeds") >= 1 || !r.at("accounts").empty()) {
        insertBefore(doc, "</CONTENTS>", koc080(doc, r, attributes));
    }
    return doc;
}

} // namespace etax
