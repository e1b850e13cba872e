/*
 * Turns a declaration summary into label and amount pairs, and such pairs into a printable
 * worksheet. worksheetRows() picks the lines for the tax regime and, for blue, adds the typed
 * closing items, the deduction results and the monthly sums. taxWorksheetDocument() takes the
 * finished rows as they are, so choice and order are settled before the document is built.
 * boldFaceFor() picks a face that can draw the given text.
 */
#include "app/reports/tax_worksheet.h"

#include "app/shell/balance_style.h"
#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/reports/mirror_field.h"
#include "app/store/finance.h"

namespace app {
namespace {

constexpr std::string_view minusSignTaxWorksheet = "\u2212";

// Compares the local month but not the year, so the summary is expected to hold the entries of a
// single year. A line without entries gives 0.
std::int64_t monthTotal(const DeclarationSummary& summary, DeclarationLine line, int month) {
    std::int64_t total = 0;
    if (const auto found = summary.lineEntries().find(line); found != summary.lineEntries().end())
        for (const auto& entry : found->second)
            if (entry.date.toLocal().month() == month) total = addYen(total, entry.amount);
    return total;
}

} // namespace

// One character outside Latin-1 decides for the whole text: "¥" (C2 A5) passes, while U+2212 (E2
// 88 92) gives bold. Empty text gives the figures face.
pdf::Face boldFaceFor(std::string_view text) {
    // UTF-8 of Latin-1 is ASCII or a two-byte sequence led by 0xC2 or 0xC3.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) continue;
        // Steps over the second byte as well, which is 0x80 or above and would otherwise be taken
        // for a foreign character. A lead byte at the very end has no partner and falls through to
        // bold.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        return pdf::Face::bold;
    }
    return pdf::Face::figures;
}

std::vector<WorksheetRow> worksheetRows(const DeclarationSummary& summary, TaxRegime regime,
                                        const BlueInputs& blueValues, const BlueTaxMirror* blueMirror) {
    const bool blue = regime == TaxRegime::blue;
    const bool japanese = AppLanguage::isJapanese();
    std::vector<WorksheetRow> rows;
    for (auto line : declarationLines()) {
        const auto& info = lineInfo(line);
        // Blue gets its results from blueMirror further down, so the statement's own totals are
        // left out here.
        if (blue && (isTotalLine(line) || line == DeclarationLine::familyDeduction)) continue;
        const auto value = summary.value(line);
        // A line without a value gets no row, whereas a value of 0 is listed.
        if (!value) continue;
        // The marker goes in front for the regimes other than blue only; the Japanese name stays
        // in either case, so the row can be matched to the form in any interface language.
        std::string label = blue ? std::string(info.japanese) : std::string(info.marker) + " " + std::string(info.japanese);
        if (!japanese) label += " · " + translateFiscal(AppLanguage::selected(), info.portuguese);
        rows.emplace_back(std::move(label), *value);
    }
    if (!blue) return rows;
    // The rows follow the order of blueClosingFields(), not that of the map, and a field that was
    // not typed is skipped.
    for (const auto& [key, label] : blueClosingFields())
        if (const auto found = blueValues.find(std::string(key)); found != blueValues.end())
            rows.emplace_back(localizedJapaneseLabel(label), found->second);
    if (blueMirror) {
        if (const auto v = blueMirror->beforeDeduction()) rows.emplace_back(tr("㊸ Resultado antes da dedução especial"), *v);
        if (const auto v = blueMirror->deduction()) rows.emplace_back(tr("㊹ Dedução especial aplicada"), *v);
        if (const auto v = blueMirror->income()) rows.emplace_back(tr("㊺ Resultado após a dedução especial"), *v);
    }
    // A month without entries still gives its two rows with 0, so the months line up from year to
    // year.
    for (int month = 1; month <= 12; ++month) {
        const std::string m = std::to_string(month);
        rows.emplace_back(tr("{0}月 · Vendas classificadas no mês", {m}), monthTotal(summary, DeclarationLine::sales, month));
        rows.emplace_back(tr("{0}月 · Compras classificadas no mês", {m}),
                          monthTotal(summary, DeclarationLine::purchases, month));
    }
    return rows;
}

pdf::Document taxWorksheetDocument(std::string_view businessName, TaxRegime regime,
                                   const std::vector<WorksheetRow>& rows, int year) {
    pdf::Document doc;
    doc.page = pdf::PageFormat::a4(pdf::Orientation::portrait);
    const std::string label(regimeLabel(regime));
    doc.title = tr("Folha de conferência · {0}", {label});
    doc.blocks.push_back(pdf::Paragraph{doc.title, {18}});
    doc.blocks.push_back(pdf::Paragraph{std::string(businessName) + " · " + std::to_string(year) + " · " +
                                        std::string(regimeFormName(regime))});
    doc.blocks.push_back(pdf::Spacer{8});
    doc.blocks.push_back(pdf::Paragraph{
        tr("Material de apoio para transcrição. Entregue a declaração e todos os formulários oficiais aplicáveis.")});
    doc.blocks.push_back(pdf::Spacer{12});
    pdf::Table table;
    table.columns = {{tr("Campo de apoio"), pdf::ColumnWidth::share(4), pdf::Align::left},
                     {tr("Valor em ienes"), pdf::ColumnWidth::share(1), pdf::Align::right}};
    for (const auto& [rowLabel, amount] : rows) {
        std::string money = yen(amount);
        pdf::Cell labelCell{rowLabel};
        pdf::Cell amountCell;
        // The sign is replaced before boldFaceFor() reads the money. With U+2212 still in it, the
        // figures face could not be chosen for a negative amount.
        if (money.starts_with(minusSignTaxWorksheet)) {
            money = "-" + money.substr(minusSignTaxWorksheet.size());
            amountCell = {money, boldFaceFor(money), negativeBalanceColour, negativeBalanceBackground};
        } else {
            amountCell = {money};
        }
        table.rows.push_back({labelCell, amountCell});
    }
    doc.blocks.push_back(std::move(table));
    doc.blocks.push_back(pdf::Spacer{12});
    doc.blocks.push_back(
        pdf::Paragraph{tr("Modelos e instruções: {0}", {taxAgencyUrl("/taxes/shiraberu/shinkoku/syotoku/")})});
    return doc;
}

} // namespace app
