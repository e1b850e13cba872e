#pragma once

#include "app/store/vehicles.h"

class QWidget;

namespace app {

class BackgroundRunner;
class Ledger;

// "Alterar finalidade • mesma ficha": changes a vehicle's purpose on the same
// record, on the runner; a change to business use goes through the asset
// editor. True when a change was stored.
bool showVehiclePurposeChange(QWidget* parent, Ledger& ledger, BackgroundRunner& runner, const Vehicle& vehicle);

// Opens the asset editor on the vehicle's asset, or on an asset proposed from
// the vehicle, and stores it with the vehicle's link. The books are read and
// the asset stored on the runner (the UI keeps turning meanwhile); nothing
// opens while the runner is busy. True when it saved; throws what refused
// the read.
bool editVehicleAsset(QWidget* parent, Ledger& ledger, BackgroundRunner* runner, const Vehicle& vehicle,
                      bool changePurpose = false, bool recordPayment = false);

} // namespace app
