#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/store/entry.h"
#include "app/store/finance.h"
#include "app/store/vehicles.h"

class QString;
class QWidget;

namespace app {

class BackgroundRunner;
class Ledger;

// Registers a new vehicle (with its purchase, opening stock or asset) or
// edits one; the saved vehicle's id, none when cancelled. The store is
// written on the runner (a new business vehicle's asset through the asset
// editor).
std::optional<std::string> showVehicleForm(QWidget* parent, Ledger& ledger, BackgroundRunner& runner,
                                           const FinanceBook& book, const std::optional<Vehicle>& vehicle);

// Records one operation of a vehicle ("purchase", "cost", "sale", "service"
// or "disposal"; a sale may take a vehicle in trade) on the runner. True
// when it saved.
bool showVehicleOperationForm(QWidget* parent, BackgroundRunner& runner, const Vehicle& vehicle, const std::string& kind,
                              const FinanceBook& book, const std::vector<Entry>& entries);

// The file of an attachment as the record keeps it: a picture scaled to at
// most 1600 pixels a side, a PNG (by its content, whatever its name) kept
// PNG and any other picture as a JPEG; a PDF as it is. Refuses more than
// the record holds.
VehicleAttachment attachmentOf(const QString& path, bool picture, const std::vector<VehicleAttachment>& held);

} // namespace app
