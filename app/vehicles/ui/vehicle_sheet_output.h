#pragma once

#include <optional>
#include <string>

#include <QByteArray>
#include <QString>

#include "app/shell/ui/pdf_document.h"
#include "app/store/finance.h"
#include "app/vehicles/vehicle_account.h"

class QWidget;

namespace app {

// The sheet's own faces, read from the asset bundle on every call, with the
// documents' fallbacks behind them. Throws when a font cannot be loaded.
PdfTheme vehicleSheetTheme();

// The finished vehicle sheet. Safe off the UI thread; throws on any failure.
QByteArray vehiclePdf(const VehicleAccount& account, const FinanceBook& book);

// Asks where to save the sheet, ".pdf" added when the name lacks it; none
// when the user cancels.
std::optional<QString> chooseVehicleSheetFile(const std::string& name, QWidget* parent);

} // namespace app
