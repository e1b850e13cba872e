// The self-medication statements (one page per form element) and the
// medical-expense statement, whose lines are the input's receipts grouped
// by patient, provider and category, checked against the document's totals.
#include "app/forms/main_return_sections.h"

#include <charconv>

#include "app/i18n/refusal.h"
#include "core/yen.h"
#include "etax_lab/family_documents.h"

namespace app::main_return {
namespace {

using enum BoxRule;

// The rows of a self-medication page, their items named by its prefix.
void selfMedicationRows(FormDrawing& drawing, FiscalGraphicPage& page, pugi::xml_node form, const std::string& prefix,
                        double firstY, double pitch) {
    // Rows are searched below this form only, so several forms in one document keep their lines
    // apart.
    const auto rows = drawing.document().nodes(prefix + "00010", form);
    // The composed tags, such as "KMD00020", are kept in named strings that outlive row, so the
    // pointers taken with c_str() stay valid while rows are placed.
    const std::string provider = prefix + "00020", product = prefix + "00030", paid = prefix + "00040",
                      compensated = prefix + "00050";
    const std::vector<FormBox> row{
        {provider.c_str(), 38, firstY, 250, text, 31, 14},
        {product.c_str(), 307, firstY, 367, text, 31, 14},
        {paid.c_str(), 700, firstY, 136},
        {compensated.c_str(), 858, firstY, 140},
    };
    // The boxes hold the first row's height and later rows add the pitch: with 352 and 41.1, the
    // third row lands at 434.2.
    for (std::size_t i = 0; i < rows.size(); ++i) drawing.place(page, row, rows[i], pitch * static_cast<double>(i));
}

void selfMedication(FormDrawing& drawing) {
    const FiscalDocument& document = drawing.document();
    for (const pugi::xml_node form : document.nodes("KOB570")) {
        FiscalGraphicPage& page = drawing.page("セルフメディケーション税制の明細書", "self-medication-1");
        drawing.put(page, "8", 190, 80, 46, 31, {.size = 25});
        drawing.place(page, {{"NOZEISHA_ADR", 145, 160, 400, text, 26, 14}, {"NOZEISHA_NM", 620, 160, 300, text, 26, 18}});
        drawing.place(page, {"KMC00100", 560, 271, 456, text, 40, 16}, form);
        const std::pair<const char*, std::pair<double, double>> actions[] = {
            {"KMC00020", {236, 271}}, {"KMC00030", {407, 271}}, {"KMC00040", {541, 271}},
            {"KMC00050", {236, 295}}, {"KMC00060", {407, 295}},
        };
        // Only the exact text "該当" gives a tick; any other value, or none, leaves the box empty.
        for (const auto& [tag, at] : actions)
            if (document.text(tag, form) == "該当") drawing.put(page, "✓", at.first, at.second, 18, 20);
        selfMedicationRows(drawing, page, form, "KMD", 530, 38.05);
        // The label and both amounts depend on KMD00100 alone, so a form without it shows no line
        // for the continuation sheets' total.
        if (document.first("KMD00100", form)) {
            drawing.put(page, "次葉合計", 307, 1177, 367, 30, {.size = 14});
            drawing.money(page, "KMD00100", 700, 1177, 136, form);
            drawing.money(page, "KMD00150", 858, 1177, 140, form);
        }
        drawing.money(page, "KMD00110", 700, 1235, 136, form);
        drawing.money(page, "KMD00160", 858, 1235, 140, form);
        const std::pair<const char*, double> computation[] = {
            {"KME00010", 1332}, {"KME00020", 1370}, {"KME00030", 1407}, {"KME00040", 1459}};
        for (const auto& [tag, y] : computation) drawing.money(page, tag, 245, y, 182, form);
    }
    // Continuation sheets follow after all the main sheets instead of being interleaved with them:
    // two of each are drawn as main, main, next, next.
    for (const pugi::xml_node form : document.nodes("KOB575")) {
        FiscalGraphicPage& page = drawing.page("セルフメディケーション税制の明細書（次葉）", "self-medication-next-1");
        drawing.place(page, {"NOZEISHA_NM", 620, 160, 300, text, 26, 18});
        selfMedicationRows(drawing, page, form, "KNC", 352, 41.1);
        drawing.money(page, "KNC00070", 700, 1385, 136, form);
        drawing.money(page, "KNC00080", 858, 1385, 140, form);
    }
}

std::int64_t wholeTotal(const FiscalDocument& document, std::string_view tag) {
    const std::string text = document.text(tag);
    std::int64_t value = 0;
    // The parse must reach the end of the text, so "12,000" is refused at its comma. Empty text
    // needs its own test because there the parse stops at the end straight away. Negative totals
    // are refused too.
    const char* end = text.data() + text.size();
    if (text.empty() || std::from_chars(text.data(), end, value).ptr != end || value < 0)
        throw Refusal("Demonstrativo médico diverge do XML.");
    return value;
}

// Strings are returned without quotes, which dump would add. Null becomes empty text, and a number
// such as 1200 becomes "1200".
std::string textOf(const core::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

// Both limits keep the lines above the totals: the 16th line starts at 511 + 15 × 36.5 = 1058.5,
// above 1105, and the 25th on a next page at 350 + 24 × 42 = 1358, above 1408. Changing a pitch or
// a start means checking these again.
constexpr std::size_t firstPageLines = 16;
constexpr std::size_t nextPageLines = 25;

void medicalLines(FormDrawing& drawing, FiscalGraphicPage& page, const core::Json& groups, std::size_t from,
                  std::size_t count, bool first) {
    // The money columns of a next page lie 6 further left, so 741 becomes 735, the position its
    // page total uses. The caller must keep from + count within groups.
    const double top = first ? 511 : 350, pitch = first ? 36.5 : 42, shift = first ? 0 : 6;
    for (std::size_t i = 0; i < count; ++i) {
        const core::Json& group = groups[from + i];
        const double y = top + pitch * static_cast<double>(i);
        // A group without a patient or provider prints an empty cell, whereas the amounts below
        // are read with at and must be present.
        drawing.put(page, textOf(group.value("patient", core::Json())), first ? 98 : 90, y, 170, 28, {.size = 14});
        drawing.put(page, textOf(group.value("provider", core::Json())), first ? 278 : 273, y, 215, 28, {.size = 14});
        drawing.put(page, "✓", first ? 510 : 502, y, 15, 24, {.size = 16});
        drawing.put(page, fiscalNumber(textOf(group.at("paid"))), 741 - shift, y, 149, 28, {.right = true, .size = 16});
        drawing.put(page, fiscalNumber(textOf(group.at("compensated"))), 901 - shift, y, 149, 28,
                    {.right = true, .size = 16});
    }
}

void medicalExpenses(FormDrawing& drawing, const core::Json& input) {
    const FiscalDocument& document = drawing.document();
    // Each level is tested before it is indexed, so input lacking "extra" or "medical" leaves a
    // null pointer. The pointers refer into input and copy nothing.
    const core::Json* extra = input.is_object() && input.contains("extra") ? &input["extra"] : nullptr;
    const core::Json* medical = extra && extra->is_object() && extra->contains("medical") ? &(*extra)["medical"] : nullptr;
    // This return comes before the totals are compared, so a document without the form, or input
    // without medical data, gives no page and no refusal.
    if (!document.first("KOB560") || !medical || !medical->is_object()) return;
    // Missing receipts count as an empty list, whose sums of zero must still match the document's
    // totals.
    const core::Json receipts = medical->contains("receipts") ? (*medical)["receipts"] : core::Json::array();
    // The engine's own refusal ("Valor médico desconhecido.") tells the user what to fix.
    const core::Json groups = engineStep([&] { return etax::groupedMedicalRows(receipts, true); });
    // Sums cover all groups and are compared before the first medical-expense page is opened, so a
    // mismatch stops the work with none of those pages drawn.
    core::Yen paid, compensated;
    for (const core::Json& group : groups) {
        paid += core::Yen(group.at("paid").get<std::int64_t>());
        compensated += core::Yen(group.at("compensated").get<std::int64_t>());
    }
    if (paid.value() != wholeTotal(document, "DHC00280") || compensated.value() != wholeTotal(document, "DHC00290"))
        throw Refusal("Demonstrativo médico diverge do XML.");

    FiscalGraphicPage& first = drawing.page("医療費控除の明細書", "medical-1");
    drawing.put(first, "8", 190, 82, 72, 32, {.size = 25});
    drawing.place(first, {{"NOZEISHA_NM", 620, 183, 300, text, 26, 18}, {"NOZEISHA_ADR", 145, 183, 390, text, 26, 14}});
    const std::size_t onFirst = std::min(groups.size(), firstPageLines);
    medicalLines(drawing, first, groups, 0, onFirst, true);
    drawing.money(first, "DHC00280", 741, 1105, 149);
    drawing.money(first, "DHC00290", 901, 1105, 149);
    const char* computation[] = {"DHD00010", "DHD00020", "DHD00030", "DHD00040", "DHD00050", "DHD00060", "DHD00070"};
    // Seven amounts are spread evenly from 1246 to 1478, about 38.67 apart. Writing 1478.0 keeps
    // the division fractional; with integers the step would be 38 and the last amount would land
    // at 1474.
    for (int i = 0; i < 7; ++i) drawing.money(first, computation[i], 301, 1246 + (1478.0 - 1246) / 6 * i, 194);

    // With 45 groups the first page takes 16 and this loop runs from 16 and from 41, drawing 25
    // and then 4. With 16 or fewer it does not run.
    for (std::size_t from = onFirst; from < groups.size(); from += nextPageLines) {
        FiscalGraphicPage& next = drawing.page("医療費控除の明細書（次葉）", "medical-next-1");
        drawing.put(next, "8", 190, 82, 72, 32, {.size = 25});
        drawing.place(next, {"NOZEISHA_NM", 620, 169, 300, text, 26, 18});
        const std::size_t count = std::min(nextPageLines, groups.size() - from);
        medicalLines(drawing, next, groups, from, count, false);
        // The page's own lines, never a running total.
        core::Yen pagePaid, pageCompensated;
        for (std::size_t i = from; i < from + count; ++i) {
            pagePaid += core::Yen(groups[i].at("paid").get<std::int64_t>());
            pageCompensated += core::Yen(groups[i].at("compensated").get<std::int64_t>());
        }
        drawing.put(next, fiscalNumber(std::to_string(pagePaid.value())), 735, 1408, 149, 28, {.right = true, .size = 16});
        drawing.put(next, fiscalNumber(std::to_string(pageCompensated.value())), 895, 1408, 149, 28,
                    {.right = true, .size = 16});
    }
}

} // namespace

// The first call reads the document alone; only the second needs the input's receipts.
void medicalStatements(FormDrawing& drawing, const core::Json& input) {
    selfMedication(drawing);
    medicalExpenses(drawing, input);
}

} // namespace app::main_return
