/*
 * Writes the return's XML by taking the document of AnnualXmlWriter and changing it in place.
 * write first runs ExpandedAnnualEngine and throws if the result is blocked, so the text is built
 * from accepted input only. It then overwrites the first-sheet amounts, splices in a second sheet
 * with the detail rows, and replaces the expense group and adds the worker table. The edits search
 * for exact tags and texts, some of them left by earlier edits, so their order must be kept.
 */
#include "etax_lab/expanded_xml_writer.h"

#include <algorithm>
#include <array>

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/annual_xml_writer.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/expanded_annual_engine.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"
#include "etax_lab/issue_codes.h"

namespace etax {

namespace {

struct Era {
    int code;
    core::CivilDate start;
    int offset; // year in era = year - offset
};

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// Newest first, because eraDate takes the first era that had begun by the date.
const std::array<Era, 3> eras = {{
    {5, year(2019) / month(5) / day(1), 2018},
    {4, year(1989) / month(1) / day(8), 1988},
    {3, year(1926) / month(12) / day(25), 1925},
}};

struct EraDate {
    int era;
    int yearInEra;
    unsigned monthNumber;
    unsigned dayNumber;
};

// 2019-04-30 falls in era 4 as year 31, and 2019-05-01 in era 5 as year 1. A date before
// 1926-12-25 matches no era and throws.
EraDate eraDate(std::string_view text) {
    const core::CivilDate date = dateOnly(core::Json(std::string(text)), "date");
    for (const auto& era : eras) {
        if (era.start <= date) {
            return {era.code, static_cast<int>(date.year()) - era.offset, static_cast<unsigned>(date.month()),
                    static_cast<unsigned>(date.day())};
        }
    }
    throw core::FormatException("Data anterior à primeira era implementada no perfil ampliado.");
}

std::string eraYear(const EraDate& date) {
    return "<gen:era>" + std::to_string(date.era) + "</gen:era><gen:yy>" + std::to_string(date.yearInEra) +
           "</gen:yy>";
}

// Single first-sheet amounts overwritten with the expanded result.
constexpr std::array<std::pair<const char*, const char*>, 19> overwrittenFields = {{
    {"ABB00300", "business_income"},  {"ABB00410", "business_income"},    {"ABB00450", "social_deduction"},
    {"ABB00550", "basic_deduction"},  {"ABB00555", "total_deductions"},   {"ABB00560", "total_deductions"},
    {"ABB00580", "taxable_income"},   {"ABB00590", "income_tax"},         {"ABB00670", "income_tax"},
    {"ABB01010", "income_tax"},       {"ABB01020", "reconstruction_tax"}, {"ABB01030", "combined_tax"},
    {"ABB00710", "withholding"},      {"ABB00720", "declaration_tax"},    {"ABB00730", "prepayments"},
    {"ABB00750", "payable"},          {"ABB00790", "family_deduction"},   {"AIG00380", "family_deduction"},
    {"AIG00400", "business_income"},
}};

// Escapes on the way out, so callers can append the result between tags as it is.
std::string text(const core::Json& row, const char* key) {
    const core::Json& value = core::valueAt(row, key);
    if (!value.is_string()) {
        throw core::FormatException(std::string("Texto explícito obrigatório: ") + key);
    }
    return escapeXml(value.get_ref<const std::string&>());
}

std::string dateText(const core::Json& row, const char* key) {
    const core::Json& value = core::valueAt(row, key);
    return birthdayXml(value.is_string() ? value.get_ref<const std::string&>() : std::string());
}

std::string number(const core::Json& row, const char* key) { return std::to_string(wholeNumberAt(row, key)); }

// Builds the inside of the second sheet without its outer tag. A group with no rows leaves no tags
// at all, so the block is empty when there is nothing to list.
std::string secondSheetBlock(const core::Json& values, const core::Json& withholding, const core::Json& workers,
                             const core::Json& social, const core::Json* spouse, const core::Json& dependents) {
    std::string out;
    if (!withholding.empty()) {
        out.append("<ABD00000>");
        for (const auto& row : withholding) {
            out.append("<ABD00010><ABD00020>営業等</ABD00020><ABD00030>").append(text(row, "address"));
            out.append("</ABD00030><ABD00040>").append(text(row, "payer"));
            out.append("</ABD00040><ABD00050>").append(number(row, "gross"));
            out.append("</ABD00050><ABD00060>").append(number(row, "tax")).append("</ABD00060></ABD00010>");
        }
        // The total comes from the engine's values, which summed these same rows.
        out.append("<ABD00070>").append(number(values, "withholding")).append("</ABD00070></ABD00000>");
    }
    if (!workers.empty()) {
        const std::int64_t income = wholeNumberAt(values, "income_before_family");
        out.append("<ABE00000>");
        for (const auto& worker : workers) {
            out.append("<ABE00010><ABE00020>").append(text(worker, "name"));
            out.append("</ABE00020><ABE00030>").append(dateText(worker, "birth"));
            out.append("</ABE00030><ABE00040>").append(text(worker, "relation"));
            out.append("</ABE00040><ABE00060>").append(number(worker, "months"));
            out.append("か月 専従</ABE00060><ABE00070>");
            // Worked out again per worker from the income before family. The rows add up to the
            // engine's family_deduction, because it uses the same shares and caps and refuses a
            // remainder that would matter.
            out.append(std::to_string(familyWorkerDeduction(income, workers.size(), worker)));
            out.append("</ABE00070></ABE00010>");
        }
        out.append("</ABE00000>");
    }
    if (!social.empty()) {
        out.append("<ABH00000><ABH00110>");
        for (const auto& row : social) {
            out.append("<ABH00120><ABH00130>").append(text(row, "kind"));
            out.append("</ABH00130><ABH00140>").append(number(row, "paid"));
            // The same paid amount fills both fields of the row.
            out.append("</ABH00140><ABH00580>").append(number(row, "paid")).append("</ABH00580></ABH00120>");
        }
        out.append("</ABH00110></ABH00000>");
    }
    if (spouse || !dependents.empty()) {
        out.append("<ABY00000>");
        if (spouse) {
            out.append("<ABY00010><ABY00020>").append(text(*spouse, "name"));
            out.append("</ABY00020><ABY00040>").append(dateText(*spouse, "birth")).append("</ABY00040></ABY00010>");
        }
        for (const auto& dependent : dependents) {
            out.append("<ABY00150><ABY00160>").append(text(dependent, "name"));
            out.append("</ABY00160><ABY00180>").append(text(dependent, "relation"));
            out.append("</ABY00180><ABY00190>").append(dateText(dependent, "birth")).append("</ABY00190></ABY00150>");
        }
        out.append("</ABY00000>");
    }
    return out;
}

// Rent and depreciation stand outside the subtotal and join only in the total. With 10,000 in each
// of the five other headings, a rent of 60,000 and depreciation of 40,000, the subtotal is 50,000
// and the total 150,000.
std::string expensesGroup(const core::Json& business, const core::Json& expenses) {
    const auto e = [&](const char* key) { return yen(core::find(expenses, key)); };
    const std::int64_t depreciation = wholeNumberAt(business, "depreciation");
    const std::int64_t rent = e("rent");
    std::int64_t subtotal = 0;
    for (const char* key : {"utilities", "travel", "repairs", "supplies", "misc"}) {
        subtotal = addMoney(subtotal, e(key));
    }
    const std::int64_t total = addMoney(addMoney(subtotal, rent), depreciation);
    std::string out;
    out.append("<AIG00140>").append(field("AIG00170", depreciation)).append(field("AIG00190", rent));
    out.append("<AIG00210>").append(field("AIG00240", e("utilities"))).append(field("AIG00250", e("travel")));
    out.append(field("AIG00300", e("repairs"))).append(field("AIG00310", e("supplies")));
    out.append(field("AIG00340", e("misc"))).append(field("AIG00350", subtotal)).append("</AIG00210>");
    out.append(field("AIG00360", total)).append("</AIG00140>");
    return out;
}

std::string workerTable(const core::Json& workers) {
    std::string out = "<AIJ00000>";
    for (const auto& worker : workers) {
        out.append("<AIJ00010><AIJ00020>").append(text(worker, "name"));
        // The same age the engine tested, not the birth date that the second sheet shows.
        out.append("</AIJ00020><AIJ00030>").append(std::to_string(age2026(worker)));
        out.append("</AIJ00030><AIJ00040>").append(text(worker, "relation"));
        out.append("</AIJ00040><AIJ00050>").append(number(worker, "months")).append("</AIJ00050></AIJ00010>");
    }
    out.append("</AIJ00000>");
    return out;
}

} // namespace

std::string birthdayXml(std::string_view date) {
    const EraDate parts = eraDate(date);
    return eraYear(parts) + "<gen:mm>" + std::to_string(parts.monthNumber) + "</gen:mm><gen:dd>" +
           std::to_string(parts.dayNumber) + "</gen:dd>";
}

std::string eraYearXml(std::string_view date) { return eraYear(eraDate(date)); }

// An equal share with the taxpayer counted in, held between 0 and the cap. With one worker and an
// income of 1,500,000 the share is 750,000: a spouse gets all of it, another worker 500,000. A
// loss gives 0.
std::int64_t familyWorkerDeduction(std::int64_t incomeBeforeFamily, std::size_t workers, const core::Json& worker) {
    const std::int64_t share = incomeBeforeFamily / (static_cast<std::int64_t>(workers) + 1);
    const std::int64_t cap = flagAt(worker, "spouse") ? 860000 : 500000;
    return std::max<std::int64_t>(0, std::min(share, cap));
}

// An empty block leaves the document as it is, including a second sheet it may already have.
void spliceSecondSheet(std::string& document, std::string_view block) {
    if (block.empty()) {
        return;
    }
    // Old second sheets go first, so the new one does not end up beside them.
    removeEveryRun(document, "<KOA020-2>", "</KOA020-2>");
    insertAfter(document, "</KOA020-1>", "<KOA020-2>" + std::string(block) + "</KOA020-2>");
}

std::string ExpandedXmlWriter::write(const core::Json& business, const core::Json& profile, const core::Json& details,
                                     const SyntheticIdentity& identity, bool lossAllowed) const {
    const ExpandedResult expanded = ExpandedAnnualEngine().evaluate(business, profile, details, lossAllowed);
    // Stops before the base document is written, keeping the first issue's code and path and the
    // texts of all issues.
    if (!expanded.allowed()) {
        const EngineIssue& cause = expanded.codedIssues().front();
        throw CodedRefusal(cause.code, cause.path, core::join(expanded.issues(), "; "), cause.args);
    }
    const core::Json& values = expanded.values();
    std::string doc = AnnualXmlWriter().write(business, profile, identity, lossAllowed);

    // Several codes share one key, so an amount that appears in more than one place stays the same
    // throughout.
    for (const auto& [code, key] : overwrittenFields) {
        replaceTextElementOnce(doc, code, field(code, wholeNumberAt(values, key)),
                               std::string("Campo ") + code + " ausente/duplicado no escritor base.");
    }
    // Puts the spouse and dependant amounts just before the basic deduction. Both are written even
    // when they are 0.
    replaceFirst(doc, "<ABB00550>",
                 "<ABB00520>" + std::to_string(wholeNumberAt(values, "spouse_deduction")) + "</ABB00520><ABB00540>" +
                     std::to_string(wholeNumberAt(values, "dependent_deduction")) + "</ABB00540><ABB00550>");
    const std::int64_t refund = wholeNumberAt(values, "refund");
    // A refund means that payable is 0, and the loop above has just written that 0. The search
    // text includes it, so this step must come after the loop.
    if (refund > 0) {
        replaceFirst(doc, "<ABB00740><ABB00750>0</ABB00750></ABB00740>",
                     "<ABB00740><ABB00760>" + std::to_string(refund) + "</ABB00760></ABB00740>");
    }

    // The lists are read again from the input; the engine has already accepted their rows.
    const core::Json withholding = records(core::valueAt(details, "withholding"));
    const core::Json workers = records(core::valueAt(details, "workers"));
    const core::Json social = records(core::valueAt(details, "social"));
    const core::Json dependents = records(core::valueAt(details, "dependents"));
    const core::Json& spouseValue = core::valueAt(details, "spouse");
    const core::Json spouse = spouseValue.is_null() ? core::Json() : record(spouseValue);
    // A null pointer stands for "no spouse" and leaves out both the second-sheet entry and the
    // income field below.
    const core::Json* spousePtr = spouse.is_null() ? nullptr : &spouse;

    const std::string block = secondSheetBlock(values, withholding, workers, social, spousePtr, dependents);
    if (spousePtr) {
        // The spouse's own income goes right before the family deduction field.
        replaceFirst(doc, "<ABB00790>",
                     "<ABB00780>" + number(spouse, "income") + "</ABB00780><ABB00790>");
    }
    spliceSecondSheet(doc, block);
    // Without an expense group in the base document, none is added.
    if (const auto group = findRun(doc, "<AIG00140>", "</AIG00140>")) {
        replaceSpan(doc, *group, expensesGroup(business, record(core::valueAt(details, "expenses"))));
    }
    // The table goes after the closing tag of the preceding group, and only when there are
    // workers.
    if (!workers.empty()) {
        insertAfter(doc, "</AIG00000>", workerTable(workers));
    }
    return doc;
}

} // namespace etax
