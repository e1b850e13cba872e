#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/store/entry.h"
#include "app/store/finance.h"
#include "app/store/vehicles.h"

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

} // namespace app
