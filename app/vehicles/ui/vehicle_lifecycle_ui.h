#pragma once

#include <exception>
#include <functional>
#include <string>

#include "app/store/vehicles.h"

class QWidget;

namespace app {

class BackgroundRunner;
class Ledger;

// "Alterar finalidade • mesma ficha": changes a vehicle's purpose on the same
// record, on the runner; a change to business use goes through the asset
// editor. True when a change was stored.
bool showVehiclePurposeChange(QWidget* parent, Ledger& ledger, BackgroundRunner& runner, const Vehicle& vehicle);

// How the asset editor opens on a vehicle: a change of purpose to business
// use proposes a new asset; a new business vehicle may record its payment.
struct VehicleAssetEdit {
    bool changePurpose = false;
    bool recordPayment = false;
};

// Reads the vehicle's assets and entries on the runner (the UI keeps
// turning meanwhile), then opens the asset editor on the vehicle's asset, or
// on an asset proposed from the vehicle, and stores it with the vehicle's
// link. finished(saved) runs once the editor closed; failed(message) when
// the read failed (empty: no text of its own). Neither runs, and nothing
// opens, once parent went. False, with nothing started, when the runner is
// busy.
bool editVehicleAsset(QWidget* parent, Ledger& ledger, BackgroundRunner& runner, const Vehicle& vehicle,
                      VehicleAssetEdit how, std::function<void(bool saved)> finished,
                      std::function<void(const std::string& message)> failed);

// The exception a failed read of the vehicle's books stands for (message as
// failed gives it), for the error line that says failures.
std::exception_ptr vehicleBooksFailure(const std::string& message);

} // namespace app
