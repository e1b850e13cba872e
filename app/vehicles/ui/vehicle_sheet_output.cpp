/*
 * Turns a vehicle's account into PDF bytes with the sheet's own fonts, and separately asks for the
 * path to save them under; writing the file is left to the caller.
 */
#include "app/vehicles/ui/vehicle_sheet_output.h"

#include "app/i18n/app_language.h"
#include "app/shell/ui/file_choosers.h"
#include "app/vehicles/vehicle_sheet_pdf.h"

namespace app {

PdfTheme vehicleSheetTheme() {
    const PdfFont regular = loadPdfFont("assets/fonts/NotoSansJP-Vehicles-Regular.ttf");
    const PdfFont bold = loadPdfFont("assets/fonts/NotoSansJP-Vehicles-Bold.ttf", QFont::Bold);
    const std::vector<PdfFont>& fallbacks = pdfFallbackFonts();
    std::vector<PdfFont> boldFallbacks;
    // Only heavy faces may stand in for bold text: a fallback of weight 400 is left out, one of
    // 700 is kept.
    for (const PdfFont& font : fallbacks)
        if (font.weight >= QFont::DemiBold) boldFallbacks.push_back(font);
    return {regular, bold, bold, fallbacks, boldFallbacks};
}

QByteArray vehiclePdf(const VehicleAccount& account, const FinanceBook& book) {
    return renderPdf(vehicleSheetDocument(account, book), vehicleSheetTheme());
}

std::optional<QString> chooseVehicleSheetFile(const std::string& name, QWidget* parent) {
    QString path = chooseFileToSave(parent, QString::fromStdString(app::tr("Salvar PDF")),
                                    QString::fromStdString(name), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) return std::nullopt;
    // The test ignores case: "car.PDF" stays as it is, "car" becomes "car.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QLatin1String(".pdf");
    return path;
}

} // namespace app
