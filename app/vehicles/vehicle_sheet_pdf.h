#pragma once

#include <string>

#include "app/shell/pdf_model.h"
#include "app/store/finance.h"
#include "app/vehicles/vehicle_account.h"

namespace app {

// The vehicle sheet: one vehicle with its figures and the table of its
// operations, marked as an internal control sheet. Texts in the language
// selected when it is built; A4 portrait, 20 mm margins, flowing over as many
// pages as the operations need.
pdf::Document vehicleSheetDocument(const VehicleAccount& account, const FinanceBook& book);

// "Tolvek-Revavade-" and the first eight hex digits of the vehicle id, ".pdf".
std::string vehicleSheetFileName(const std::string& vehicleId);

} // namespace app
