/*
 * Fills the deduction items of an existing return document and rebuilds its continuation sheets.
 * The sheet writer first gathers incomes, social insurance, relatives, workers and spouse into one
 * set of row lists, then cuts the longer lists into pages of fixed capacity. Parts that exist
 * once, such as totals, workers, spouse and insurance sums, go on the first page only. Amounts
 * come from the engine's values or from the rows, and new XML is placed by searching for tags
 * already in the document, so those tags must be there beforehand.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/combined_document_steps.h"
#include "etax_lab/combined_stages.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/extended_income_2026.h"
#include "etax_lab/family_documents.h"
#include "etax_lab/investments_2026.h"
#include "etax_lab/salary_reconciliation.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

using core::Json;

namespace {

// Rows one sheet can hold for each list. They drive both the page count and the slice written on
// each page, so the two must use the same constant.
constexpr std::size_t incomeRowsPerPage = 4;
constexpr std::size_t socialRowsPerPage = 3;
constexpr std::size_t familyPerPage = 4;
constexpr std::size_t specialRelativeLimit = 9;

// A row value written as given; a missing one is a fault of the rows' source.
std::string rowField(std::string_view code, const Json& row, const char* key) {
    // Accepts a string or an integer only. Null, a fraction or an absent key throws StateError, so
    // an incomplete row stops the writing instead of leaving a blank field.
    const Json* value = core::find(row, key);
    if (!value || !(value->is_string() || core::isInteger(*value))) {
        throw core::StateError("Linha sem o campo " + std::string(key) + " para " + std::string(code) + ".");
    }
    return value->is_string() ? field(code, value->get_ref<const std::string&>()) : field(code, wholeNumber(*value));
}

// A null result means the return is not blue; callers test for null, so an empty object still
// counts as blue.
Json blueMap(const Json& sections) {
    const Json& aoiro = core::valueAt(sections, "aoiro");
    return aoiro.is_object() ? aoiro : Json();
}

// Both public writers read the list through here, so a tenth relative is refused with a
// FormatException in either of them.
Json specialRelatives(const Json& extra) {
    Json rows = records(core::valueAt(extra, "special_relatives"));
    if (rows.size() > specialRelativeLimit) {
        throw core::FormatException("Contagem 特定親族 superior ao limite oficial implementado.");
    }
    return rows;
}

// "1" unless every listed person's proofs were already shown to an employer.
int presentedCode(const std::vector<Json>& persons) {
    // An empty list would give 2, because all_of holds for no elements; callers therefore ask only
    // when somebody is listed.
    return std::all_of(persons.begin(), persons.end(), isEmployerPresented) ? 2 : 1;
}

std::vector<Json> nonResidents(const Json& rows) {
    std::vector<Json> out;
    for (const auto& row : rows) {
        if (isNonResident(row)) out.push_back(row);
    }
    return out;
}

Json sectionPensions(const Json& sections) {
    const Json* rows = core::find(sections, "pensions");
    return rows && !rows->is_null() ? records(*rows) : Json::array();
}

// Empty before revision 18852 or without a salary_adjustment object, which turns off the marks and
// extra family rows that depend on it.
Json adjustmentPersons(const CombinedInputs& in) {
    const Json& adjustment = core::valueAt(in.sections, "salary_adjustment");
    if (!in.revision18852 || !adjustment.is_object()) return Json::array();
    return salaryAdjustmentPersons2026(record(adjustment));
}

bool sameAsAny(const Json& person, const Json& rows) {
    return std::any_of(rows.begin(), rows.end(), [&](const Json& row) { return samePerson(person, row); });
}

// The lists are filled once and shared by all pages. A null spouse means that no spouse row is
// written.
struct SecondSheetRows {
    Json income = Json::array();
    Json social = Json::array();
    Json family = Json::array();
    Json workers = Json::array();
    Json spouse;
    Json adjustment = Json::array();
};

// Internal mark on family rows. The leading control character keeps it apart from ordinary record
// keys, and the escape ends after 01 because "s" is not a hex digit.
constexpr const char* fromSpecialRelatives = "\x01special_relative";

// Collects the rows in the order they are printed: withholding, salaries, pensions, then
// investments. Changing the order of these pushes changes which page a row lands on.
SecondSheetRows secondSheetRows(const CombinedInputs& in) {
    SecondSheetRows rows;
    for (const auto& row : records(core::valueAt(in.details, "withholding"))) {
        rows.income.push_back(businessIncomeRow(row));
    }
    const Json salaries = records(core::valueAt(in.extra, "salaries"));
    const Json slips = reconcileSalarySlips(salaries);
    for (const auto& slip : slips) rows.income.push_back(salaryIncomeRow(slip));
    // Left empty before revision 18852, so the pension loop below adds nothing for older rules.
    const Json pensions = in.revision18852 ? sectionPensions(in.sections) : Json::array();
    for (const auto& pension : pensions) {
        if (isPensionKind(pension)) rows.income.push_back(pensionIncomeRow(pension));
    }
    if (const Json& investments = core::valueAt(in.sections, "investments");
        in.revision18852 && investments.is_object()) {
        for (const auto& row : investmentIncomeRows2026(record(investments))) rows.income.push_back(row);
    }

    // Declared social insurance comes first; from revision 18852 on, contributions found on
    // pension records and salary slips follow as rows of their own.
    rows.social = records(core::valueAt(in.details, "social"));
    if (in.revision18852) {
        for (const auto& pension : pensions) {
            if (hasSocial(pension)) rows.social.push_back(pensionSocialRow(pension));
        }
        for (const auto& slip : reconcileSalarySlips(salaries)) {
            if (hasSocial(slip)) rows.social.push_back(salarySocialRow(slip));
        }
    }

    rows.adjustment = adjustmentPersons(in);
    // Works on a copy, so the marks never reach the caller's records. Persons also named for the
    // salary adjustment are flagged here, which later adds a choice field to their row.
    const auto addMember = [&](const Json& person, bool special) {
        Json copy = record(person);
        if (sameAsAny(copy, rows.adjustment)) copy["salary_adjustment"] = true;
        if (special) copy[fromSpecialRelatives] = true;
        rows.family.push_back(std::move(copy));
    };
    for (const auto& row : records(core::valueAt(in.details, "dependents"))) addMember(row, false);
    for (const auto& row : specialRelatives(in.extra)) addMember(row, true);
    for (const auto& row : records(core::valueAt(in.extra, "under16"))) addMember(row, false);
    // A snapshot taken before the loop appends, so each adjustment person is compared with the
    // declared relatives and not with persons added by the loop itself.
    const Json listed = rows.family;
    for (const auto& person : rows.adjustment) {
        if (isExtraAdjustmentPerson(person, listed)) rows.family.push_back(record(person));
    }

    const Json blue = blueMap(in.sections);
    // A blue return takes its workers from the blue section alone; if that section names none, the
    // list stays empty and does not fall back to the details.
    if (blue.is_null()) {
        rows.workers = records(core::valueAt(in.details, "workers"));
    } else if (const Json* workers = core::find(blue, "workers"); workers && !workers->is_null()) {
        rows.workers = records(*workers);
    }

    // The first source present wins: the declared spouse, then the special spouse, then the first
    // adjustment person whose relation is a spouse.
    if (const Json& spouse = core::valueAt(in.details, "spouse"); !spouse.is_null()) {
        rows.spouse = record(spouse);
    } else if (const Json& special = core::valueAt(in.extra, "special_spouse"); !special.is_null()) {
        rows.spouse = record(special);
    } else {
        for (const auto& person : rows.adjustment) {
            if (isSpouseRelation(person)) {
                rows.spouse = record(person);
                break;
            }
        }
    }
    return rows;
}

// Division rounded up: 5 rows at 4 per page give (5 + 3) / 4 = 2 pages, and 0 rows give 0.
std::size_t pagesFor(std::size_t rows, std::size_t perPage) { return (rows + perPage - 1) / perPage; }

template <class Write>
void rowsOfPage(const Json& rows, std::size_t page, std::size_t perPage, Write write) {
    // Pages count from zero. With 6 rows at 4 per page, page 1 covers indexes 4 and 5; a page past
    // the end writes nothing.
    for (std::size_t i = page * perPage; i < std::min(rows.size(), (page + 1) * perPage); ++i) write(rows[i]);
}

// Keeps callers from opening an empty group: 4 rows at 4 per page are not more than 4, so page 1
// has none.
bool hasRowsOnPage(const Json& rows, std::size_t page, std::size_t perPage) { return rows.size() > page * perPage; }

std::string incomePart(const SecondSheetRows& rows, std::size_t page, const Json& values) {
    if (!hasRowsOnPage(rows.income, page, incomeRowsPerPage)) return {};
    std::string out = "<ABD00000>";
    rowsOfPage(rows.income, page, incomeRowsPerPage, [&](const Json& row) {
        out.append("<ABD00010>").append(rowField("ABD00020", row, "income_kind"));
        out.append(rowField("ABD00030", row, "address")).append(rowField("ABD00040", row, "payer"));
        out.append(rowField("ABD00050", row, "gross")).append(rowField("ABD00060", row, "tax")).append("</ABD00010>");
    });
    // The withholding total covers all pages and is stated once, on the first. Without any income
    // row the whole group, total included, is left out.
    if (page == 0) out.append(field("ABD00070", engineValue(values, "withholding")));
    return out + "</ABD00000>";
}

// On a blue return the amount is salary plus bonus, held to the notified limit: 800,000 plus
// 200,000 against a limit of 900,000 gives 900,000. Otherwise it follows from the income before
// family deductions and the number of workers.
std::int64_t workerAmount(const Json& worker, bool blue, std::size_t workers, const Json& values) {
    if (!blue) return familyWorkerDeduction(engineValue(values, "income_before_family"), workers, worker);
    const std::int64_t paid = addMoney(yen(core::find(worker, "salary")), yen(core::find(worker, "bonus")));
    const std::int64_t limit = yen(core::find(worker, "notified_limit"));
    return paid < limit ? paid : limit;
}

std::string workersPart(const SecondSheetRows& rows, bool blue, const Json& values) {
    if (rows.workers.empty()) return {};
    std::string out = "<ABE00000>";
    for (const auto& worker : rows.workers) {
        const Json& months = core::valueAt(worker, "months");
        // Months must be an integer because they are put into a text below; anything else stops
        // the writing.
        if (!core::isInteger(months)) throw core::StateError("Trabalhador familiar sem meses.");
        out.append("<ABE00010>").append(rowField("ABE00020", worker, "name"));
        out.append("<ABE00030>").append(birthdayXml(core::requireString(worker, "birth"))).append("</ABE00030>");
        out.append(rowField("ABE00040", worker, "relation"));
        out.append(field("ABE00060", std::to_string(wholeNumber(months)) + "か月 専従"));
        out.append(field("ABE00070", workerAmount(worker, blue, rows.workers.size(), values))).append("</ABE00010>");
    }
    return out + "</ABE00000>";
}

// Social rows are paged, while life, earthquake and the taxpayer's own disability appear on page 0
// only. The outer group is added at the end, and only if something was written.
std::string insurancePart(const CombinedInputs& in, const SecondSheetRows& rows, std::size_t page) {
    std::string out;
    if (hasRowsOnPage(rows.social, page, socialRowsPerPage)) {
        out.append("<ABH00110>");
        rowsOfPage(rows.social, page, socialRowsPerPage, [&](const Json& row) {
            out.append("<ABH00120>").append(rowField("ABH00130", row, "kind")).append(rowField("ABH00140", row, "paid"));
            // An amount already taken through payroll is shown as paid but gets 0 in the second
            // field; other rows repeat the paid amount there.
            out.append(flagAt(row, "payroll") ? field("ABH00580", 0) : rowField("ABH00580", row, "paid"));
            out.append("</ABH00120>");
        });
        out.append("</ABH00110>");
    }
    if (page == 0) {
        const Json& v = in.values;
        // Leaves the field out when the engine produced no such value, so absent stays distinct
        // from a written zero.
        const auto optional = [&](const char* code, const char* key) {
            return core::find(v, key) ? field(code, engineValue(v, key)) : std::string();
        };
        if (!records(core::valueAt(in.extra, "life")).empty()) {
            out.append("<ABH00210>").append(field("ABH00215", engineValue(v, "life_general_paid")));
            out.append(optional("ABH00220", "life_old_general_paid"));
            out.append(field("ABH00225", engineValue(v, "life_pension_paid")));
            out.append(optional("ABH00230", "life_old_pension_paid"));
            out.append(field("ABH00235", engineValue(v, "life_care_paid"))).append("</ABH00210>");
        }
        if (!records(core::valueAt(in.extra, "earthquake")).empty()) {
            out.append("<ABH00240>").append(field("ABH00250", engineValue(v, "earthquake_paid")));
            out.append(optional("ABH00260", "old_damage_paid")).append("</ABH00240>");
        }
        if (const Json& disability = core::valueAt(in.extra, "disability"); !disability.is_null()) {
            const bool special = core::stringAt(record(disability), "kind") == "special";
            out.append("<ABH00320>").append(checkbox(special ? "ABH00620" : "ABH00610")).append("</ABH00320>");
        }
    }
    return out.empty() ? out : "<ABH00000>" + out + "</ABH00000>";
}

// Gives nothing unless the person is flagged disabled. Any kind other than "special", a missing
// one included, ticks the ordinary box.
std::string disabilityBox(const Json& person, const char* group, const char* ordinary, const char* special) {
    if (!flagAt(person, "disabled")) return {};
    const bool isSpecial = core::stringAt(person, "disability_kind") == "special";
    return "<" + std::string(group) + ">" + checkbox(isSpecial ? special : ordinary) + "</" + group + ">";
}

std::string spouseRow(const Json& spouse, const Json& adjustment) {
    std::string out = "<ABY00010>";
    out.append(rowField("ABY00020", spouse, "name"));
    out.append("<ABY00040>").append(birthdayXml(core::requireString(spouse, "birth"))).append("</ABY00040>");
    out.append(disabilityBox(spouse, "ABY00050", "ABY00060", "ABY00070"));
    if (isNonResident(spouse)) out.append("<ABY00080>").append(checkbox("ABY00090")).append("</ABY00080>");
    // The spouse is compared with the adjustment list directly, since the flag set on family rows
    // is not put on the spouse record.
    if (sameAsAny(spouse, adjustment)) out.append(choiceField("ABY00133", 1));
    return out + "</ABY00010>";
}

// Age decides several fields here, so it is worked out once from the birth date and shared by the
// relative code, the under-16 box and the adjustment choice.
std::string memberRow(const Json& member) {
    const int age = age2026(member);
    std::string out = "<ABY00150>";
    out.append(rowField("ABY00160", member, "name")).append(rowField("ABY00180", member, "relation"));
    out.append("<ABY00190>").append(birthdayXml(core::requireString(member, "birth"))).append("</ABY00190>");
    out.append(disabilityBox(member, "ABY00200", "ABY00210", "ABY00220"));
    if (isNonResident(member)) {
        out.append("<ABY00230>").append(field("ABY00235", foreignRelativeCode(member, age))).append("</ABY00230>");
    }
    if (flagAt(member, fromSpecialRelatives)) {
        Json person = member;
        // The internal mark is removed before the record goes to the deduction rule, which then
        // sees no key of this writer's making.
        person.erase(fromSpecialRelatives);
        // Written in units of 10,000 yen, so an amount of 630,000 appears as 63.
        out.append(field("ABY00253", combined::specialRelative2026(person) / 10000));
    }
    if (age < 16) out.append("<ABY00260>").append(checkbox("ABY00270")).append("</ABY00260>");
    const bool adjustmentOnly = flagAt(member, "adjustment_only");
    if (adjustmentOnly || flagAt(member, "salary_adjustment")) {
        // The condition groups as (adjustmentOnly or under 16), giving 1; otherwise 3. A flagged
        // dependant aged 20 gets 3, one aged 10 gets 1.
        out.append(choiceField("ABY00283", adjustmentOnly || age < 16 ? 1 : 3));
    }
    return out + "</ABY00150>";
}

// The spouse has a row of its own on page 0 and does not use up one of the four family places.
std::string familyPart(const SecondSheetRows& rows, std::size_t page) {
    const bool spouse = page == 0 && !rows.spouse.is_null();
    if (!spouse && !hasRowsOnPage(rows.family, page, familyPerPage)) return {};
    std::string out = "<ABY00000>";
    if (spouse) out.append(spouseRow(rows.spouse, rows.adjustment));
    rowsOfPage(rows.family, page, familyPerPage, [&](const Json& member) { out.append(memberRow(member)); });
    return out + "</ABY00000>";
}

} // namespace

// Each insertion lands directly before its anchor tag, so several inserted before the same anchor
// keep the order of the calls. Reordering the calls for ABB00520 would reorder the fields in the
// form.
void writeDeductionItems(std::string& doc, const CombinedInputs& in) {
    const Json& v = in.values;
    std::string salary = field("ABB00080", engineValue(v, "salary_gross"));
    if (in.revision18852 && engineValueOr(v, "pension_gross", 0) > 0) {
        salary.append("<ABB00090>").append(field("ABB00100", engineValue(v, "pension_gross"))).append("</ABB00090>");
    }
    insertBefore(doc, "</ABB00010>", salary);
    insertBefore(doc, "<ABB00410>", field("ABB00370", engineValue(v, "salary_income")));
    insertBefore(doc, "<ABB00450>", field("ABB00440", engineValue(v, "medical_deduction")));
    insertBefore(doc, "<ABB00520>",
                 field("ABB00470", engineValue(v, "life_deduction")) +
                     field("ABB00480", engineValue(v, "earthquake_deduction")) +
                     field("ABB00510", engineValue(v, "disability_deduction")));
    const Json& specialSpouse = core::valueAt(in.extra, "special_spouse");
    if (!specialSpouse.is_null()) {
        insertBefore(doc, "<ABB00520>", field("ABB00515", 1));
        insertBefore(doc, "<ABB00790>", rowField("ABB00780", record(specialSpouse), "income"));
    }
    const Json& detailsSpouse = core::valueAt(in.details, "spouse");
    // The declared spouse takes precedence over the special one, as in the row collection, but a
    // spouse known only from the adjustment list is not considered here.
    const Json& spouse = detailsSpouse.is_null() ? specialSpouse : detailsSpouse;
    if (spouse.is_object() && isNonResident(spouse)) {
        insertBefore(doc, "<ABB00520>", field("ABB00517", isEmployerPresented(spouse) ? 2 : 1));
    }
    const std::vector<Json> abroad = nonResidents(records(core::valueAt(in.details, "dependents")));
    if (!abroad.empty()) insertBefore(doc, "<ABB00540>", field("ABB00535", presentedCode(abroad)));
    const Json relatives = specialRelatives(in.extra);
    if (!relatives.empty()) {
        std::string block = "<ABB00542>";
        // The proof code is written only when at least one special relative lives abroad; the
        // count and the deduction cover all of them.
        if (const std::vector<Json> away = nonResidents(relatives); !away.empty()) {
            block.append(field("ABB00544", presentedCode(away)));
        }
        block.append(field("ABB00546", static_cast<std::int64_t>(relatives.size())));
        block.append(field("ABB00548", engineValue(v, "special_relative_deduction"))).append("</ABB00542>");
        insertBefore(doc, "<ABB00550>", block);
    }
}

// Existing continuation sheets are removed first, so the new ones replace them instead of adding
// to them.
void writeSecondSheet(std::string& doc, const CombinedInputs& in) {
    removeEveryRun(doc, "<KOA020-2>", "</KOA020-2>");
    const SecondSheetRows rows = secondSheetRows(in);
    const bool blue = !blueMap(in.sections).is_null();
    // The longest list sets the count: 6 incomes, 7 social rows and 3 relatives need 2, 3 and 1
    // pages, so 3 are made. The minimum of one lets workers, spouse or insurance sums be written
    // when all paged lists are empty.
    const std::size_t pages = std::max({pagesFor(rows.income.size(), incomeRowsPerPage),
                                        pagesFor(rows.social.size(), socialRowsPerPage),
                                        pagesFor(rows.family.size(), familyPerPage), std::size_t{1}});
    std::string all;
    for (std::size_t p = 0; p < pages; ++p) {
        std::string page = incomePart(rows, p, in.values);
        if (p == 0) page.append(workersPart(rows, blue, in.values));
        page.append(insurancePart(in, rows, p)).append(familyPart(rows, p));
        // Only a lone first page can turn out empty, since every later page exists because some
        // list reaches it. In that case no sheet is inserted at all.
        if (!page.empty()) all.append("<KOA020-2>").append(page).append("</KOA020-2>");
    }
    if (!all.empty()) insertAfter(doc, "</KOA020-1>", all);
}

} // namespace etax
