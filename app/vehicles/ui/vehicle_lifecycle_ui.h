#pragma once

#include "app/store/vehicles.h"

class QWidget;

namespace app {

class Ledger;

// "Alterar finalidade • mesma ficha": changes a vehicle's purpose on the same
// record; a change to business use goes through the asset editor. True when
// a change was stored.
bool showVehiclePurposeChange(QWidget* parent, Ledger& ledger, const Vehicle& vehicle);

// Opens the asset editor on the vehicle's asset, or on an asset proposed from
// the vehicle, and stores it with the vehicle's link. True when it saved.
bool editVehicleAsset(QWidget* parent, Ledger& ledger, const Vehicle& vehicle, bool changePurpose = false,
                      bool recordPayment = false);

} // namespace app
