/*
 * Lays out the yearly asset report as a list of PDF blocks, in the order they are appended.
 * addAssetSupplement adds the title, the carried-over costs, the main table and the source line to
 * any document it is given. assetReportDocument starts a landscape A4 document with that
 * supplement, then adds a page with the monthly split, a history table for each row that has
 * lifecycle data, and the assets with problems. The amounts come from the calculated rows and the
 * report; the code here mainly chooses, formats and orders them.
 */
#include "app/assets/asset_pdf.h"

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"

namespace app {

namespace {

using pdf::Align;
using pdf::Cell;
using pdf::Column;
using pdf::ColumnWidth;
using pdf::Face;
using pdf::Paragraph;
using pdf::Spacer;
using pdf::Table;

const char* const kSourcePage = "https://www.nta.go.jp/taxes/shiraberu/taxanswer/shotoku/2100.htm";

std::string dayTextAssetPdf(const core::CivilDate& date) {
    // The calendar types convert explicitly to unsigned only for month and day, hence the double
    // cast.
    return reportDate(core::DateTime::local(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day()))));
}

Paragraph title(std::string text) { return Paragraph{std::move(text), pdf::TextStyle{17, Face::bold}}; }

std::string methodText(const AssetYear& row) {
    // The five-year stage is named in place of the method, whatever method the asset has.
    if (row.fiveYear) return tr("Amortização final em cinco anos");
    return methodLabel(row.asset.effectiveMethod());
}

Cell figure(std::string text) { return Cell{std::move(text), Face::figures}; }

std::string plain(const core::Json& period, const char* key, const char* fallback = nullptr) {
    const core::Json* value = core::find(period, key);
    // The fallback key is tried when the first is missing or holds something other than an
    // integer. If neither gives an integer the cell shows "0", so a gap in the data looks the same
    // as a real zero.
    if ((!value || !value->is_number_integer()) && fallback) value = core::find(period, fallback);
    return value && value->is_number_integer() ? std::to_string(value->get<std::int64_t>()) : "0";
}

} // namespace

void addAssetSupplement(pdf::Document& document, const std::vector<const AssetYear*>& rows, std::int64_t year) {
    auto& blocks = document.blocks;
    blocks.emplace_back(title(tr("Tolvek · Bens e depreciação · {0}", {std::to_string(year)})));
    blocks.emplace_back(Paragraph{tr("Detalhamento para conferência com os formulários. Valores de aquisição e "
                                     "depreciação total incluem a parte pessoal; despesa profissional considera o "
                                     "percentual informado.")});
    for (const AssetYear* row : rows) {
        if (!row->asset.fiscalRelief) continue;
        // A carried-over cost that cannot be calculated fails the document:
        // the actual cost in its place would be a wrong figure.
        const std::int64_t carried = row->asset.fiscalAcquisitionCost();
        // The main table prints only the actual cost, so this line is where the reader sees the
        // carried-over cost beside it.
        blocks.emplace_back(Paragraph{"取得実額 " + yen(row->asset.cost) + " / 引継取得価額 " + yen(carried) + " — " +
                                          row->asset.name,
                                      pdf::TextStyle{9}});
    }
    blocks.emplace_back(Spacer{10});
    Table table;
    table.fontSize = 8;
    table.shading = pdf::TableShading::blueRows();
    // Cells are matched to columns by position, so the nine cells pushed for each row below must
    // keep this order.
    table.columns = {
        {tr("Bem / método"), ColumnWidth::share(3)},
        {tr("Aquisição"), ColumnWidth::share(1.4)},
        {tr("Custo ¥"), ColumnWidth::share(1.5), Align::right},
        {tr("Anos"), ColumnWidth::share(0.6), Align::right},
        {tr("Meses"), ColumnWidth::share(0.6), Align::right},
        {tr("Depreciação ¥"), ColumnWidth::share(1.5), Align::right},
        {tr("Uso %"), ColumnWidth::share(0.6), Align::right},
        {tr("Despesa profissional ¥"), ColumnWidth::share(1.7), Align::right},
        {tr("Saldo final ¥"), ColumnWidth::share(1.5), Align::right},
    };
    for (const AssetYear* row : rows) {
        const FixedAsset& a = row->asset;
        // Name and method share the first cell, split by a line break. The use percentage is taken
        // for the year argument, while the other figures belong to the row, so the rows passed in
        // should be of that same year.
        table.rows.push_back({Cell{a.name + "\n" + methodText(*row)}, Cell{dayTextAssetPdf(a.purchaseDate)}, figure(yen(a.cost)),
                              figure(std::to_string(a.life)), figure(std::to_string(row->months)),
                              figure(yen(row->charge)), figure(displayedPercentText(a, year)),
                              figure(yen(row->businessCharge)), figure(yen(row->closing))});
    }
    blocks.emplace_back(std::move(table));
    blocks.emplace_back(Spacer{10});
    blocks.emplace_back(Paragraph{tr("Fonte oficial: {0}", {std::string(kSourcePage)})});
}

pdf::Document assetReportDocument(const AssetInventoryReport& report) {
    pdf::Document document;
    document.page = pdf::PageFormat::a4(pdf::Orientation::landscape, 24);
    document.title = "Tolvek-bens-depreciacao-" + std::to_string(report.year());
    std::vector<const AssetYear*> rows;
    // Keeping addresses relies on rows() returning a reference to storage that outlives the loop;
    // a returned copy would leave them dangling.
    for (const AssetYear& row : report.rows()) rows.push_back(&row);
    addAssetSupplement(document, rows, report.year());

    auto& blocks = document.blocks;
    blocks.emplace_back(pdf::PageBreak{});
    blocks.emplace_back(title(tr("Distribuição mensal · {0}", {std::to_string(report.year())})));
    blocks.emplace_back(Paragraph{tr("Depreciação profissional calculada {0} · Despesa imediata {1}",
                                     {yen(report.depreciation()), yen(report.directExpenses())})});
    Table months;
    months.fontSize = 10;
    months.shading = pdf::TableShading::blueRows();
    months.columns = {{tr("Mês"), ColumnWidth::share(1)},
                      {tr("Despesa profissional em ienes"), ColumnWidth::share(2), Align::right}};
    const auto monthly = report.monthly();
    // Index 0 is January, so m = 0 is labelled "1月" and m = 11 "12月". The monthly figures must
    // hold twelve values.
    for (std::size_t m = 0; m < 12; ++m) {
        months.rows.push_back({Cell{std::to_string(m + 1) + "月"}, figure(yen(monthly[m]))});
    }
    blocks.emplace_back(std::move(months));
    for (const AssetYear& row : report.rows()) {
        // Rows without lifecycle data get neither heading nor table.
        if (!row.lifecycle) continue;
        blocks.emplace_back(Paragraph{row.asset.name + " — 転用履歴", pdf::TextStyle{12, Face::bold}});
        Table history;
        history.fontSize = 8;
        history.columns = {{"期間", ColumnWidth::share(2.4)},
                           {"用途", ColumnWidth::share(1)},
                           {"償却／家事減価", ColumnWidth::share(1.4), Align::right},
                           {"必要経費", ColumnWidth::share(1.2), Align::right},
                           {"残高", ColumnWidth::share(1.2), Align::right}};
        // at() throws when the key is missing, so lifecycle data without "periods" stops the whole
        // document instead of printing an empty history.
        for (const core::Json& period : row.lifecycle->at("periods")) {
            // Comparing with an optional lets a missing usage count as not private, so such a
            // period is labelled as business use.
            const bool privateUse = core::stringAt(period, "usage") == std::optional<std::string>("private");
            // One column serves both kinds of period: "normal" is read first, and a period without
            // it shows its "reduction". A missing start or end date leaves its side of the 〜
            // blank.
            history.rows.push_back({Cell{core::stringAt(period, "from").value_or("") + "〜" +
                                         core::stringAt(period, "until").value_or("")},
                                    Cell{privateUse ? "家事転用" : "事業用"}, Cell{plain(period, "normal", "reduction")},
                                    Cell{plain(period, "deductible")}, Cell{plain(period, "balance")}});
        }
        blocks.emplace_back(std::move(history));
    }
    if (!report.problems().empty()) {
        blocks.emplace_back(Paragraph{tr("Cadastros pendentes de revisão"), pdf::TextStyle{10, Face::bold}});
        // Going through the assets, not the problems, lists them in the report's asset order and
        // gives each message its asset's name. problemOf yields null for an asset without a
        // problem, which is then skipped.
        for (const FixedAsset& asset : report.assets()) {
            if (const std::string* problem = report.problemOf(asset.id)) {
                blocks.emplace_back(Paragraph{asset.name + ": " + *problem});
            }
        }
    }
    // This closing note is added to every report, with or without problems above it.
    blocks.emplace_back(Paragraph{tr("O pagamento da compra permanece no fluxo de caixa. A depreciação não é um novo "
                                     "pagamento. O resultado de venda ou baixa deve ser conferido separadamente.")});
    return document;
}

} // namespace app
