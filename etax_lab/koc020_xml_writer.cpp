/*
 * Builds the KOC020 statement as text by plain string concatenation, so the order of the appends
 * is the order of the elements, and every opened tag has to be closed by hand. writeKoc020 has the
 * year's disposals assessed, refuses an incomplete assessment, keeps and orders the assets to
 * report, and shares the short-term and long-term deductions out among them. assetPages then
 * renders one asset with the share it was given, using the small element helpers above it. No
 * amount is assessed here: apart from the business share of each expense, the cost sum and the
 * split of the deductions, figures come from the assessment.
 */
#include "etax_lab/koc020_xml_writer.h"

#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/asset_disposal_2026.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

// Text is escaped for XML; anything that is not text has to pass wholeNumber and is written as
// plain digits.
std::string value(const core::Json& row, const char* key) {
    const core::Json& v = core::valueAt(row, key);
    if (v.is_string()) {
        return escapeXml(v.get_ref<const std::string&>());
    }
    return std::to_string(wholeNumber(v));
}

// The code is written as it stands into both tags, so it must already be a valid element name;
// only the content goes through escaping.
std::string f(const char* code, const core::Json& row, const char* key) {
    return std::string("<") + code + ">" + value(row, key) + "</" + code + ">";
}

// A date is mandatory wherever this is called: a value that is not text throws and names the key,
// so no element with an empty date is written.
std::string date(const core::Json& row, const char* key) {
    const core::Json& v = core::valueAt(row, key);
    if (!v.is_string()) {
        throw core::FormatException(std::string("Data obrigatória ausente: ") + key);
    }
    return birthdayXml(v.get_ref<const std::string&>());
}

// Prepares issue lists for an error message. Items that are not text appear as their JSON form,
// and anything but an array gives an empty list.
std::vector<std::string> texts(const core::Json& list) {
    std::vector<std::string> out;
    if (list.is_array()) {
        for (const auto& item : list) {
            out.push_back(item.is_string() ? item.get<std::string>() : item.dump());
        }
    }
    return out;
}

// The taxpayer's data is not copied but referred to by IDREF, so the surrounding document has to
// define elements with these ids. The full variant adds three more references and leaves the
// nesting as it is.
std::string header(bool full) {
    std::string out = "<EBA00000 IDREF=\"NENBUN\"/><EBA00010 IDREF=\"ZEIMUSHO\"/><EBB00000><EBB00010>"
                      "<EBB00030 IDREF=\"NOZEISHA_ADR\"/></EBB00010><EBB00040>";
    if (full) {
        out.append("<EBB00050 IDREF=\"NOZEISHA_NM_KN\"/>");
    }
    out.append("<EBB00060 IDREF=\"NOZEISHA_NM\"/></EBB00040>");
    if (full) {
        out.append("<EBB00070 IDREF=\"NOZEISHA_TEL\"/><EBB00080 IDREF=\"SHOKUGYO\"/>");
    }
    out.append("</EBB00000>");
    return out;
}

// For 70 the result is "事業70%・家事30%（日常生活用）", for 100 just "事業100%". The range of the percentage is
// not checked here.
std::string usage(std::int64_t percent) {
    std::string out = "事業" + std::to_string(percent) + "%";
    if (percent != 100) {
        out += "・家事" + std::to_string(100 - percent) + "%（日常生活用）";
    }
    return out;
}

// The amount is written as recorded, without the business share that expenseRow applies to its own
// amounts.
std::string receiptRow(const core::Json& receipt) {
    return "<EBD00320><EBD00330>" + date(receipt, "date") + "</EBD00330>" + f("EBD00340", receipt, "amount") +
           "</EBD00320>";
}

// The amount is reduced to its business share row by row, while the total under the rows comes
// ready from the assessment.
std::string expenseRow(const core::Json& row, std::int64_t percent) {
    std::string out = "<EBF00010>" + f("EBF00020", row, "kind") + "<EBF00030>" + f("EBF00040", row, "address") +
                      f("EBF00050", row, "payee") + "</EBF00030><EBF00060>" + date(row, "date") + "</EBF00060>";
    out.append(field("EBF00070", businessShare(wholeNumberAt(row, "amount"), percent, "Valor profissional")));
    out.append("</EBF00010>");
    return out;
}

// Repeated on continuation pages too, so that each sheet identifies the asset it belongs to.
std::string assetLines(const core::Json& detail, std::int64_t percent) {
    return "<EBD00010>" + f("EBD00020", detail, "name") + f("EBD00030", detail, "asset_kind") +
           field("EBD00040", usage(percent)) + "<EBD00050>1</EBD00050>" + f("EBD00060", detail, "location") +
           "</EBD00010>";
}

// Up to three items from the offset on.
template <class F>
std::string slice(const core::Json& rows, std::size_t offset, F row) {
    // An offset at or past the end gives the empty text, which assetPages uses to leave out a
    // block that would have no rows.
    std::string out;
    for (std::size_t i = offset; i < rows.size() && i < offset + 3; ++i) {
        out.append(row(rows[i]));
    }
    return out;
}

// Renders one asset: a first page with all totals and the first three rows of each list, then as
// many continuation pages as the longer list needs. taken is the part of the year's deduction that
// writeKoc020 assigned to this asset.
std::string assetPages(const core::Json& detail, std::int64_t taken, const std::string& h) {
    const std::int64_t percent = wholeNumberAt(detail, "business_percent");
    const core::Json receipts = records(core::valueAt(detail, "receipts"));
    const core::Json expenses = records(core::valueAt(detail, "expense_rows"));
    const auto receipt = [](const core::Json& r) { return receiptRow(r); };
    const auto expense = [&](const core::Json& r) { return expenseRow(r, percent); };

    std::string page = "<KOC020-1>" + h + "<EBD00000>" + assetLines(detail, percent) + "<EBD00100>";
    page.append(f("EBD00110", detail, "buyer_address")).append(f("EBD00120", detail, "buyer_name"));
    page.append("<EBD00140>").append(date(detail, "contract_date")).append("</EBD00140><EBD00150>");
    page.append(date(detail, "sold")).append("</EBD00150></EBD00100><EBD00200><EBD00310>");
    page.append(slice(receipts, 0, receipt));
    // With nothing outstanding the whole block is left out and no receivable date is needed; with
    // any other amount a missing date throws.
    if (wholeNumberAt(detail, "receivable") != 0) {
        page.append("<EBD00350><EBD00360>").append(date(detail, "receivable_date")).append("</EBD00360>");
        page.append(f("EBD00370", detail, "receivable")).append("</EBD00350>");
    }
    page.append("</EBD00310></EBD00200>").append(f("EBD00400", detail, "business_proceeds")).append("</EBD00000>");

    page.append("<EBE00000><EBE00010><EBE00020><EBE00030>").append(f("EBE00040", detail, "seller_address"));
    page.append(f("EBE00050", detail, "seller_name")).append("</EBE00030><EBE00060>").append(date(detail, "acquired"));
    page.append("</EBE00060>").append(f("EBE00070", detail, "business_cost")).append("</EBE00020>");
    page.append(f("EBE00150", detail, "business_cost")).append("</EBE00010><EBE00200>");
    page.append(f("EBE00210", detail, "business_cost")).append(f("EBE00220", detail, "depreciation_equivalent"));
    page.append("<EBE00230>").append(f("EBE00250", detail, "business_basis")).append("</EBE00230></EBE00200></EBE00000>");

    page.append("<EBF00000>").append(slice(expenses, 0, expense));
    page.append(f("EBF00080", detail, "business_expenses")).append("</EBF00000>");

    // The gain is taken as assessed, not recomputed as proceeds minus cost, so these three figures
    // agree only while the assessment derives its gain from the same parts.
    const std::int64_t proceeds = wholeNumberAt(detail, "business_proceeds");
    const std::int64_t cost =
        addMoney(wholeNumberAt(detail, "business_basis"), wholeNumberAt(detail, "business_expenses"));
    const std::int64_t gain = wholeNumberAt(detail, "gain_before_deductions");
    const bool longTerm = flagAt(detail, "long_term");
    // Short-term and long-term gains use the same layout under different codes, each long code
    // being the short one plus 190, as in EBG00100 and EBG00290. Opening and closing tags must ask
    // for the same pair, or the XML is no longer well formed.
    const auto code = [&](const char* shortCode, const char* longCode) { return longTerm ? longCode : shortCode; };
    page.append("<EBG00000><").append(code("EBG00010", "EBG00200")).append("><").append(code("EBG00090", "EBG00280"));
    page.append(">").append(field(code("EBG00100", "EBG00290"), proceeds)).append("<").append(code("EBG00110", "EBG00300"));
    page.append(">").append(field(code("EBG00130", "EBG00320"), cost)).append("</").append(code("EBG00110", "EBG00300"));
    page.append(">").append(field(code("EBG00140", "EBG00330"), gain)).append(field(code("EBG00150", "EBG00340"), taken));
    // For a loss taken is 0, so the loss itself is written here.
    page.append(field(code("EBG00160", "EBG00350"), subMoney(gain, taken)))
        .append("</")
        .append(code("EBG00090", "EBG00280"));
    page.append("></").append(code("EBG00010", "EBG00200")).append("></EBG00000></KOC020-1>");

    // Runs until both lists are used up. With seven receipts and two expense rows, offset 3 gives
    // receipts four to six and offset 6 the seventh, so the asset has three sheets and neither
    // continuation has an expense block.
    for (std::size_t offset = 3; offset < receipts.size() || offset < expenses.size(); offset += 3) {
        page.append("<KOC020-1><!-- Detail continuation; totals only on first asset page. -->").append(h);
        page.append("<EBD00000>").append(assetLines(detail, percent));
        const std::string more = slice(receipts, offset, receipt);
        if (!more.empty()) {
            page.append("<EBD00200><EBD00310>").append(more).append("</EBD00310></EBD00200>");
        }
        page.append("</EBD00000>");
        const std::string rows = slice(expenses, offset, expense);
        if (!rows.empty()) {
            page.append("<EBF00000>").append(rows).append("</EBF00000>");
        }
        page.append("</KOC020-1>");
    }
    return page;
}

} // namespace

std::string writeKoc020(const core::Json& disposalYear, const SyntheticIdentity& identity, bool fullHeader) {
    const core::Json assessment = assessDisposals2026(disposalYear);
    // Both checks come before the sales are picked out, so an incomplete assessment throws even in
    // a year without a sale or exchange.
    if (!flagAt(assessment, "calculation_complete")) {
        throw core::FormatException(core::join(texts(core::valueAt(assessment, "issues")), "; "));
    }
    if (!flagAt(assessment, "documents_complete")) {
        throw core::FormatException("Complete os comprovantes da alienação: " +
                                    core::join(texts(core::valueAt(assessment, "document_issues")), ", ") + ".");
    }
    std::vector<core::Json> details;
    for (const auto& detail : records(core::valueAt(assessment, "details"))) {
        if (textIsOneOf(detail, "kind", {"sale", "exchange"})) {
            details.push_back(detail);
        }
    }
    if (details.empty()) {
        return "";
    }
    // Ids are compared as text, a number by its JSON form, so 10 comes before 9. Assets with equal
    // ids keep the order of the assessment.
    const auto idOf = [](const core::Json& d) {
        const core::Json& id = core::valueAt(d, "asset_id");
        return id.is_string() ? id.get<std::string>() : id.dump();
    };
    std::stable_sort(details.begin(), details.end(),
                     [&](const core::Json& a, const core::Json& b) { return idOf(a) < idOf(b); });
    // What is left of each deduction while the assets are gone through. The sort above therefore
    // also decides which asset is served first.
    std::int64_t remainingShort = wholeNumberAt(assessment, "short_deduction");
    std::int64_t remainingLong = wholeNumberAt(assessment, "long_deduction");
    const std::string h = header(fullHeader);
    std::string pages;
    for (const auto& detail : details) {
        // This has to be a reference, so that the subtraction below reduces the right pool for the
        // next asset. With 500000 to share and gains of 300000 and 400000, the first asset takes
        // 300000 and the second the remaining 200000. An asset with a loss takes nothing and
        // leaves the pool untouched.
        std::int64_t& remaining = flagAt(detail, "long_term") ? remainingLong : remainingShort;
        const std::int64_t gain = wholeNumberAt(detail, "gain_before_deductions");
        const std::int64_t taken = gain <= 0 ? 0 : std::min(gain, remaining);
        remaining = subMoney(remaining, taken);
        pages.append(assetPages(detail, taken, h));
    }
    std::string out = "<KOC020 VR=\"8.0\" id=\"KOC020-LAB\" softNM=\"";
    out.append(escapeXml(identity["software"])).append("\" sakuseiNM=\"").append(escapeXml(identity["creator"]));
    out.append("\" sakuseiDay=\"").append(escapeXml(identity["creation_date"])).append("\">");
    out.append(pages).append("</KOC020>");
    return out;
}

} // namespace etax
