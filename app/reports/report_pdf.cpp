/*
 * Builds the cash-flow PDF as a document model and names its file. The entries are split by kind
 * for the totals, while the table walks the original list, so its rows keep the caller's order.
 * Negative money goes through two forms: a leading U+2212 from yen() is the test for the red
 * styling, and hyphenated() then turns that sign into an ASCII hyphen for the printed text.
 */
#include "app/reports/report_pdf.h"

#include "app/shell/balance_style.h"
#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/reports/report_data.h"
#include "app/reports/tax_worksheet.h"
#include "app/store/finance.h"

namespace app {
namespace {

constexpr std::string_view minusSign = "\u2212";

// Cuts by the sign's byte length, as U+2212 takes three bytes in UTF-8 and dropping one would
// leave broken text. Text without the sign comes back unchanged.
std::string hyphenated(std::string money) {
    if (money.starts_with(minusSign)) money = "-" + money.substr(minusSign.size());
    return money;
}

} // namespace

pdf::Document cashFlowReportDocument(const std::function<std::string(const Entry&)>& entryCategoryLabel,
                                     const Business& business, const std::vector<Entry>& entries,
                                     const std::string& period, pdf::PageFormat format) {
    std::vector<Entry> income, expense;
    for (const auto& entry : entries) (entry.isIncome ? income : expense).push_back(entry);
    const std::int64_t incomeTotal = totalOf(income), expenseTotal = totalOf(expense);
    const std::int64_t result = subYen(incomeTotal, expenseTotal);

    pdf::Document doc;
    doc.page = format;
    // Replaces the margin of the format passed in, so a caller chooses the paper but not the
    // margin.
    doc.page.margin = 32;
    doc.title = tr("Relatório do fluxo de caixa");
    pdf::PageHeader header;
    if (business.logo) header.logo = *business.logo;
    header.text = business.name;
    doc.header = std::move(header);
    doc.pageNumbers = true;
    doc.pageNumberAlign = pdf::Align::right;
    doc.blocks.push_back(pdf::Paragraph{doc.title, {18}});
    doc.blocks.push_back(pdf::Paragraph{period});
    doc.blocks.push_back(pdf::Spacer{8});
    doc.blocks.push_back(pdf::Paragraph{tr("Receitas {0}   Despesas {1}", {yen(incomeTotal), yen(expenseTotal)})});
    // The hyphen has to be in place before boldFaceFor() below reads the text: U+2212 lies outside
    // Latin-1 and would by itself rule out the figures face.
    pdf::Paragraph resultLine{tr("Resultado {0}", {hyphenated(yen(result))})};
    resultLine.padding = 5;
    if (result < 0) {
        // The standard figures face covers Latin-1 only: a label in another
        // script keeps the document's bold face, whatever the language.
        resultLine.style = negativeBalanceStyle({10, boldFaceFor(resultLine.text), pdf::Align::left});
        resultLine.background = negativeBalanceBackground;
    }
    doc.blocks.push_back(std::move(resultLine));
    doc.blocks.push_back(pdf::Spacer{12});

    pdf::Table table;
    table.fontSize = 9;
    table.shading = pdf::TableShading::blueRows();
    table.columns = {{tr("Data"), pdf::ColumnWidth::points(58)},
                     {tr("Tipo"), pdf::ColumnWidth::points(46)},
                     {tr("Descrição / contato"), pdf::ColumnWidth::share(5)},
                     {tr("Categoria"), pdf::ColumnWidth::share(4)},
                     {tr("Valor"), pdf::ColumnWidth::points(60), pdf::Align::right}};
    for (const auto& entry : entries) {
        std::string description = entry.description;
        if (entry.contact && !entry.contact->empty()) description += "\n" + *entry.contact;
        const std::string money = yen(entry.amount);
        pdf::Cell value{hyphenated(money)};
        // Tests the raw money, since the cell's own text has already lost the U+2212 sign.
        if (money.starts_with(minusSign)) value = {value.text, pdf::Face::figures, negativeBalanceColour, negativeBalanceBackground};
        pdf::Cell date{reportDate(entry.date)};
        date.fitted = true; // the whole date in its narrow column
        table.rows.push_back({date,
                              {entry.isIncome ? tr("Receita") : tr("Despesa")},
                              {description},
                              {entryCategoryLabel(entry)},
                              value});
    }
    doc.blocks.push_back(std::move(table));
    return doc;
}

std::string cashFlowReportFileName(int year, std::optional<int> month) {
    std::string name = "relatorio-" + std::to_string(year);
    // The zero pad keeps a year's monthly files in calendar order when sorted by name: 9 gives
    // "-09" and 10 gives "-10".
    if (month) name += (*month < 10 ? "-0" : "-") + std::to_string(*month);
    return name + ".pdf";
}

} // namespace app
