/*
 * Adds to a return document, already built as text, the pages that report a loss and the forms for
 * asset disposals. The one public function edits the string in place, while the helpers before it
 * build markup or find an insertion point. The disposals are assessed once, and that assessment
 * feeds the loss pages, the transfer rows and the income totals. The form catalog is rebuilt last,
 * when the new forms are already in the text.
 */
#include <string>

#include "core/errors.h"
#include "etax_lab/asset_disposal_2026.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/combined_document_steps.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/family_documents.h"
#include "etax_lab/form_text.h"
#include "etax_lab/koc020_xml_writer.h"
#include "etax_lab/loss_xml_writer.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

using core::Json;

namespace {

// Closing tags are inserted at the front, so they come out in reverse: groups A and B open as A, B
// and close as B, A around the leaf. The leaf is copied unchanged and must already be finished
// markup.
std::string nested(std::initializer_list<const char*> groups, const std::string& leaf) {
    std::string open;
    std::string close;
    for (const char* group : groups) {
        open.append("<").append(group).append(">");
        close.insert(0, std::string("</") + group + ">");
    }
    return open + leaf + close;
}

// Each amount field on both pages carries the same total, which the caller passes only when it is
// negative.
std::string simpleLossPages(std::int64_t total) {
    std::string out = "<KOA020-4><ABM00000>";
    out.append(idref("ABM00010", "NENBUN")).append(idref("ABM00020", "SHINKOKU_KBN"));
    out.append("<ABM00030><ABM00040>").append(idref("ABM00060", "NOZEISHA_ADR")).append("</ABM00040>");
    out.append(idref("ABM00070", "NOZEISHA_NM_KN")).append(idref("ABM00080", "NOZEISHA_NM"));
    out.append("</ABM00030></ABM00000><ABN00000>");
    out.append(nested({"ABN00010", "ABN00020"}, field("ABN00030", total)));
    out.append("<ABN00780>");
    out.append(nested({"ABN00790", "ABN00800"}, field("ABN00810", total)));
    out.append(nested({"ABN00910", "ABN00920"}, field("ABN00930", total)));
    out.append(nested({"ABN01050", "ABN01060"}, field("ABN01070", total)));
    out.append(nested({"ABN01210", "ABN01220"}, field("ABN01230", total)));
    out.append(nested({"ABN01370", "ABN01380"}, field("ABN01390", total)));
    out.append(field("ABN01520", total)).append("</ABN00780></ABN00000></KOA020-4>");
    out.append("<KOA020-5><ABO00000>").append(idref("ABO00010", "NENBUN")).append(idref("ABO00020", "SHINKOKU_KBN"));
    out.append("</ABO00000><ABP00000>").append(nested({"ABP00310", "ABP01200"}, field("ABP01445", total)));
    return out + "</ABP00000></KOA020-5>";
}

// A missing or non-integer figure raises a StateError, because the assessment is a result of the
// program and not something the user entered.
std::int64_t assessed(const Json& assessment, const std::string& key) {
    const Json* value = core::find(assessment, key);
    if (!value || !core::isInteger(*value)) {
        throw core::StateError("Avaliação das alienações sem " + key + ".");
    }
    return wholeNumber(*value);
}

// Gives at most one row per term, short before long. The details only decide whether a term has a
// row; the amounts are the assessment's totals, so a term whose gain is zero still gets one.
// Without disposals of either term the result is empty.
std::string transferRows(const Json& assessment) {
    std::string out;
    for (const char* term : {"short", "long"}) {
        bool any = false;
        for (const auto& disposal : records(core::valueAt(assessment, "details"))) {
            any = any || isTransferOfTerm(disposal, term);
        }
        if (!any) continue;
        const std::string p = term;
        out.append("<ABX00000>").append(field("ABX00250", p == "short" ? "短期譲渡" : "長期譲渡"));
        out.append(field("ABX00260", assessed(assessment, p + "_proceeds")));
        out.append("<ABX00270>").append(field("ABX00290", assessed(assessment, p + "_costs")));
        out.append("</ABX00270><ABX00300>").append(field("ABX00310", assessed(assessment, p + "_gain")));
        out.append("</ABX00300></ABX00000>");
    }
    return out;
}

// The rows go behind the income rows of the first second-sheet page, else
// behind its header, else at its start.
void placeTransferRows(std::string& doc, const std::string& rows) {
    // This call may insert a page and change the text, so the view is taken only afterwards. The
    // view must not be used once the rows are inserted.
    const Span page = firstSecondSheetPage(doc);
    const std::string_view text(doc.data() + page.begin, page.size());
    std::size_t at = page.begin + std::string_view("<KOA020-2>").size();
    // Matches are counted from the start of the page, so its offset is added: a page at 1000 with
    // this 11-character tag at 200 puts the rows at 1211.
    if (const auto income = findText(text, "</ABD00000>")) {
        at = page.begin + *income + std::string_view("</ABD00000>").size();
    } else if (const auto header = findText(text, "</ABC00000>")) {
        at = page.begin + *header + std::string_view("</ABC00000>").size();
    }
    doc.insert(at, rows);
}

// Compares whole form codes, so a page code such as KOA020-4 does not match.
bool isDisposalCatalogForm(std::string_view code) {
    return code == "KOA020" || code == "KOA110" || code == "KOB560" || code == "KOC020" || code == "KOA080";
}

} // namespace

void writeLossAndDisposalForms(std::string& doc, const CombinedInputs& in, bool fullHeader) {
    const Json& values = in.values;
    const Json& disposals = core::valueAt(in.extra, "disposal_year");
    const bool disposalYear = in.revision18850 && disposals.is_object();
    // The last condition is the opposite of disposalYear, so the simple loss pages and the
    // disposal forms never appear together.
    if (engineValue(values, "total_income") < 0 && ordinaryLossScope(in.base, in.extra) &&
        (!in.revision18850 || !disposals.is_object())) {
        insertBefore(doc, "</KOA020>", simpleLossPages(engineValue(values, "total_income")));
    }
    if (!disposalYear) return;

    const Json assessment = assessDisposals2026(record(disposals));
    const std::string statement = writeKoc020(record(disposals), in.identity, fullHeader);
    // One negative figure is enough to need a loss form. With a short gain of -300,000 and a total
    // income of 2,000,000 the offset form follows KOA020; with a negative total the fourth pages
    // go inside KOA020, but only within the ordinary loss scope. A total of zero takes the offset
    // form.
    if (assessed(assessment, "short_gain") < 0 || assessed(assessment, "long_gain") < 0 ||
        engineValue(values, "ordinary_before_capital_offset") < 0) {
        if (engineValue(values, "total_income") < 0) {
            if (ordinaryLossScope(in.base, in.extra)) {
                insertBefore(doc, "</KOA020>", writeCapitalFourthPages(assessment, values, doc));
            }
        } else {
            insertAfter(doc, "</KOA020>", writeCapitalOffsetForm(assessment, values, in.identity));
        }
    }
    if (statement.empty()) return;

    insertBefore(doc, "</CONTENTS>", statement);
    if (const std::string rows = transferRows(assessment); !rows.empty()) placeTransferRows(doc, rows);
    // The sum decides, not each term: -500 and 300 make -200, so the assessment's own figures are
    // written; -200 and 300 make 100, so the engine's figures after offset are used.
    const bool loss = addMoney(assessed(assessment, "short_income"), assessed(assessment, "long_income")) < 0;
    const std::int64_t shortIncome =
        loss ? assessed(assessment, "short_income") : engineValue(values, "capital_short_after_offset");
    const std::int64_t longIncome =
        loss ? assessed(assessment, "long_income") : engineValue(values, "capital_long_after_offset");
    insertBefore(doc, "</ABB00010>",
                 "<ABB00120>" + field("ABB00130", shortIncome) + field("ABB00180", longIncome) + "</ABB00120>");
    insertBefore(doc, "<ABB00410>", field("ABB00400", engineValue(values, "capital_income")));
    doc = rebuildCatalog(std::move(doc), isDisposalCatalogForm);
}

} // namespace etax
