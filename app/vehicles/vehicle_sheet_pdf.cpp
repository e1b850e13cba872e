/*
 * Lays out the sheet of one vehicle as a list of PDF blocks: heading, totals, table of operations,
 * notes and a closing notice. The totals come ready from the account, and the finance book is
 * asked only for what is still open on each entry. Nothing is drawn or written here; the caller
 * gets the document model and, separately, a file name.
 */
#include "app/vehicles/vehicle_sheet_pdf.h"

#include <algorithm>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"

namespace app {
namespace {

constexpr double kGap = 12;
// Page sizes in points, 72 to the inch: 210 mm / 25.4 * 72 = 595.28, and 20 mm gives 56.69.
constexpr double kA4Width = 595.275590551181;
constexpr double kA4Height = 841.8897637795275;
constexpr double kTwentyMillimetres = 56.69291338582677;

pdf::Paragraph line(std::string text, double size = 10, pdf::Face face = pdf::Face::regular) {
    return pdf::Paragraph{std::move(text), {size, face}};
}

// Sold, written off or a customer's car: the margin is real. A car still in
// stock has no result yet, whatever it cost so far.
bool marginRealised(const VehicleAccount& account) {
    // A customer's car is never stock, so its margin counts even before it has any entry.
    if (account.vehicle().purpose == VehiclePurpose::customer) return true;
    return std::any_of(account.entries().begin(), account.entries().end(),
                       [](const Entry& e) { return isSaleLike(e.vehicleKind.value_or("")); });
}

// An entry settled in cash leaves the cell blank, so only entries on credit show a figure, which
// may have come down to zero.
std::string openAmount(const Entry& entry, const FinanceBook& book) {
    if (entry.cashMovement) return {};
    return yen(book.remaining(entry));
}

pdf::Table operations(const VehicleAccount& account, const FinanceBook& book) {
    pdf::Table table;
    table.fontSize = 9;
    // The fixed columns take 86 + 92 + 92 = 270 points of the 481.9 between the margins, which
    // leaves about 212 for the description.
    table.columns = {
        {tr("Data"), pdf::ColumnWidth::points(86)},
        {tr("Descrição"), pdf::ColumnWidth::share(1)},
        {tr("Valor em ienes"), pdf::ColumnWidth::points(92), pdf::Align::right},
        {tr("A pagar / receber"), pdf::ColumnWidth::points(92), pdf::Align::right},
    };
    for (const Entry& entry : account.entries()) {
        // The description cell always has three lines; a missing contact or category leaves its
        // line empty, so the category stays on the third.
        table.rows.push_back({pdf::Cell{reportDate(entry.date)},
                              pdf::Cell{entry.description + "\n" + entry.contact.value_or("") + "\n" +
                                        entry.category.value_or("")},
                              pdf::Cell{yen(entry.amount)}, pdf::Cell{openAmount(entry, book)}});
    }
    return table;
}

} // namespace

pdf::Document vehicleSheetDocument(const VehicleAccount& account, const FinanceBook& book) {
    const Vehicle& vehicle = account.vehicle();
    pdf::Document doc;
    doc.page = pdf::PageFormat{kA4Width, kA4Height, kTwentyMillimetres};
    doc.title = vehicle.name;
    auto& blocks = doc.blocks;
    // The product's name, not a text of the language.
    blocks.push_back(line("Tolvek Veículos", 20, pdf::Face::bold));
    blocks.push_back(line(vehicle.name, 16));
    blocks.push_back(line(vehicle.chassis + " " + vehicle.plate + " " + vehicle.year));
    blocks.push_back(line(documentLabel(vehicle.document)));
    blocks.push_back(pdf::Spacer{kGap});
    blocks.push_back(line(tr("Compra") + ": " + yen(account.purchase()), 10, pdf::Face::bold));
    blocks.push_back(line(tr("Gastos") + ": " + yen(account.costs()), 10, pdf::Face::bold));
    blocks.push_back(
        line(trIn("vehicle_sheet_pdf", "Vendas / serviços") + ": " + yen(account.revenue()), 10, pdf::Face::bold));
    // Before a sale the margin would show little more than the money spent and read as a loss, so
    // a sentence takes its place.
    blocks.push_back(line(marginRealised(account)
                              ? tr("Margem antes de despesas gerais e impostos") +
                                    ": " + yen(account.margin())
                              : tr("Em estoque. O resultado da venda ainda não foi realizado.")));
    blocks.push_back(pdf::Spacer{kGap});
    blocks.push_back(operations(account, book));
    blocks.push_back(pdf::Spacer{kGap});
    // An empty paragraph still takes its line, as the sheet keeps the place.
    blocks.push_back(line(vehicle.notes.empty() ? std::string(" ") : vehicle.notes));
    blocks.push_back(line(tr("Ficha de controle interno. Margem por veículo não é o imposto nem o resultado fiscal final da empresa.")));
    return doc;
}

// "veiculo-0123456789abcdef" gives the part "01234567". An id without the prefix gives its own
// first eight characters, and a shorter one whatever it has, since substr stops at the end.
std::string vehicleSheetFileName(const std::string& vehicleId) {
    constexpr std::string_view prefix = "veiculo-";
    const std::string hex = vehicleId.rfind(prefix, 0) == 0 ? vehicleId.substr(prefix.size(), 8) : vehicleId.substr(0, 8);
    return "Tolvek-Revavade-" + hex + ".pdf";
}

} // namespace app
