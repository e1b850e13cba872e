#pragma once

#include <string>

#include <QByteArray>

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

// Prints the bytes under the sheet's name, or asks where to save them and
// writes them there. False when the user cancels. Throws when writing fails.
bool deliverVehicleSheet(const QByteArray& bytes, const std::string& name, bool print, QWidget* parent);

} // namespace app
