// Over a large book the vehicle operations read what they change and what
// the index names for their checks, never the whole book: a spoiled record
// of every kind, unrelated to any operation, stays unread (a full reading
// fails on it), and the checks still find the records that concern them.

#include <fstream>
#include <functional>

#include "app/store/fixed_asset.h"
#include "app/store/transaction_ahead.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "vehicle_book_fixture.h"

namespace {

using namespace vehicle_test;
using app::Entry;
using app::FixedAsset;
using app::Vehicle;
using app::VehicleLifecycle;
using app::VehiclePurpose;

// Sets up a book in which unreadable records can sit beside good ones. An operation that reads
// more than it needs then fails by itself, without any counting of reads.
class VehicleOperationReachTest : public VehicleBook {
protected:
    // Every set counts as large: each operation starts from the work kept
    // by the one before, and its index.
    struct EveryBookLarge {
        // Read before the constructor body sets the threshold to 1, so the destructor can put the
        // earlier value back.
        std::size_t before = app::transaction_ahead::threshold();
        EveryBookLarge() { app::transaction_ahead::setThreshold(1); }
        ~EveryBookLarge() {
            // Waits first, so that no background work is still running when the threshold changes.
            app::transaction_ahead::waitIdle();
            app::transaction_ahead::setThreshold(before);
        }
    } large;
    // Declared after `large`, so the threshold is already 1 when this is built, and it is gone
    // before `large` waits and restores the old value.
    VehicleLifecycle life{ledger};

    // `payments` names the entries that paid for the asset; left empty, the asset has no link to a
    // payment.
    FixedAsset assetFor(const std::string& name, std::int64_t cost, std::vector<std::string> payments = {}) const {
        FixedAsset asset;
        asset.id = app::Ledger::newAssetId();
        asset.name = name;
        asset.kind = "car";
        asset.cost = cost;
        asset.purchaseDate = civil(2026, 2, 1);
        asset.useDate = civil(2026, 2, 1);
        asset.life = 6;
        asset.purchaseEntryIds = std::move(payments);
        return asset;
    }
    // Not JSON: whoever reads it fails.
    void spoil(const std::string& name) { std::ofstream(ledger.file(name), std::ios::binary) << "{\"description\": "; }
};

TEST_F(VehicleOperationReachTest, OperationsReadOnlyTheRecordsTheyConcern) {
    const Vehicle stock = vehicleOf('a', VehiclePurpose::resale, "Fit");
    const Vehicle mine = vehicleOf('b', VehiclePurpose::personal, "Corolla");
    const Vehicle van = vehicleOf('c', VehiclePurpose::personal, "Hiace");
    const Vehicle spare = vehicleOf('d', VehiclePurpose::customer, "Hilux do cliente");
    const Vehicle shared = vehicleOf('e', VehiclePurpose::personal, "Civic");
    for (const Vehicle& vehicle : {stock, mine, van, spare, shared}) save(vehicle);
    record({operationOf(stock, "purchase", 1'000'000, at(2026, 3, 1))});
    // Turns the van to business use, so later rows have to read it from the book instead of using
    // the local `van`. It also leaves behind the prepared work that the records written next are
    // missing from.
    life.saveVehicleAsset(van, assetFor(van.name, 2'000'000), false);

    // Written beside the transactions, after their work was kept: a payment
    // an asset takes whole, and an entry of a vehicle.
    Entry payment;
    payment.description = "Compra de máquina";
    payment.amount = 600'000;
    payment.date = at(2026, 1, 20);
    payment.usage = app::Usage::commercial;
    payment.category = "修繕費";
    // The returned entry carries the id under which it was stored, which the asset needs for its
    // link.
    payment = ledger.addEntry(payment);
    // Takes the whole 600,000 of the payment. Nothing is left for the 300,000 that a later row
    // tries to assign to it.
    ledger.saveAsset(assetFor("Máquina", 600'000, {payment.id}));
    const std::string beside = "lancamento-" + hex('7') + ".json";
    // Starts from a valid purchase record, so only the fields that make it a cost of `spare` have
    // to change. It is written directly to the folder, and the checks on `spare` must still find
    // it.
    core::Json besideRecord = core::parseObject(
        app::RecordFolder::readText(ledger.file(app::VehicleLedger::vehicleOperationId(stock.id, "purchase"))));
    besideRecord["vehicleId"] = spare.id;
    besideRecord["vehicleKind"] = "cost";
    besideRecord["vehicleStockCost"] = false;
    besideRecord["category"] = "修繕費";
    app::RecordFolder(root_).write(beside, besideRecord);

    // Every kind but the accounts, which the checks read whole.
    for (const char* prefix : {"lancamento-", "movimento-", "bem-", "veiculo-", "contato-"}) {
        spoil(prefix + hex('0') + ".json");
    }

    const Vehicle taken = vehicleOf('f', VehiclePurpose::resale, "Fit trocado");
    Entry sale = operationOf(stock, "sale", 1'500'000, at(2026, 4, 1));
    sale.contact = "Tanaka";
    // What the buyer still owes: 1,500,000 less the 400,000 allowed for the car taken in.
    sale.accountAmount = 1'100'000;
    sale.cashMovement = false;
    sale.dueDates = {core::DateTime::local(2026, 5, 31)};
    // Worked out from the sale's id and put on both entries, which ties the sale and the trade-in
    // purchase together.
    sale.tradeGroup = core::wifiFingerprint("trade:" + sale.id).substr(0, 32);
    Entry in = operationOf(taken, "purchase", 400'000, at(2026, 4, 1));
    in.contact = "Tanaka";
    // The 400,000 is already taken off the sale, so the purchase itself moves no money.
    in.accountAmount = 0;
    in.tradeGroup = sale.tradeGroup;
    const Vehicle bought = vehicleOf('9', VehiclePurpose::resale, "Yaris");
    // Takes the vehicle by value, so `taken` and `spare` keep their purpose and can be compared or
    // changed again later.
    const auto withPurpose = [](Vehicle vehicle, VehiclePurpose purpose) {
        vehicle.purpose = purpose;
        return vehicle;
    };

    // The rows build on each other and must keep their order. The undo needs the change before it,
    // `mine` must be private again before it becomes a business asset, and `spare` can change
    // purpose and be deleted only after its entry is gone.
    const struct {
        const char* operation;
        std::function<void()> run;
        const char* refusal; // nullptr: accepted
    } cases[] = {
        {"purchase", [&] { record({operationOf(bought, "purchase", 700'000, at(2026, 5, 1))}, {}, {bought}); }, nullptr},
        {"sale with a trade-in", [&] { record({sale, in}, {}, {taken}); }, nullptr},
        {"personal to stock",
         [&] { life.changeVehiclePurpose(mine, VehiclePurpose::resale, core::DateTime::local(2026, 6, 1), 300'000, ""); },
         nullptr},
        {"its undo", [&] { life.undoVehiclePurpose(storedVehicle(mine.id)); }, nullptr},
        {"business to personal",
         [&] {
             life.changeVehiclePurpose(storedVehicle(van.id), VehiclePurpose::personal, core::DateTime::local(2026, 9, 30),
                                       1'200'000, "");
         },
         nullptr},
        {"personal to a business asset", [&] { life.saveVehicleAsset(mine, assetFor(mine.name, 900'000), false); }, nullptr},
        {"an asset on a payment another asset takes whole",
         [&] { life.saveVehicleAsset(shared, assetFor(shared.name, 300'000, {payment.id}), false); },
         "O valor atribuído ao bem ultrapassa o saldo disponível de um pagamento. Confira os vínculos."},
        {"a new purpose of a vehicle bought in the trade-in",
         [&] { book.saveVehicle(withPurpose(taken, VehiclePurpose::customer)); },
         "O uso da ficha não pode mudar depois de registrar operações."},
        {"a new purpose of a vehicle with an entry written beside",
         [&] { book.saveVehicle(withPurpose(spare, VehiclePurpose::personal)); },
         "O uso da ficha não pode mudar depois de registrar operações."},
        {"deleting a vehicle with an entry written beside", [&] { book.deleteVehicle(spare.id); },
         "A ficha tem operações no Histórico. Exclua as operações antes de remover a ficha."},
        {"the entry deleted", [&] { book.deleteEntry(beside); }, nullptr},
        {"a new purpose once its entries are deleted",
         [&] { book.saveVehicle(withPurpose(spare, VehiclePurpose::personal)); }, nullptr},
        {"deleting it", [&] { book.deleteVehicle(spare.id); }, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.operation);
        // An accepted action reports "(accepted)", so a refusal in a row that expects none fails
        // the test just as a wrong message does.
        EXPECT_EQ(messageOf(row.run), row.refusal ? row.refusal : "(accepted)");
    }

    // From here each record is looked up by its own name, as the spoiled ones are still in the
    // folder. This vehicle was stored along with the trade-in, and the refused change of purpose
    // left it as it was.
    EXPECT_EQ(storedVehicle(taken.id), taken);
    EXPECT_TRUE(app::Ledger::isDeleted(stored(spare.id)));
    const Vehicle linked = storedVehicle(mine.id);
    EXPECT_EQ(linked.purpose, VehiclePurpose::business);
    // The link is tested first, so an empty one fails the check instead of being dereferenced.
    EXPECT_TRUE(linked.assetId && exists(*linked.assetId));
    EXPECT_EQ(storedVehicle(van.id).purpose, VehiclePurpose::personal);
    // The refused asset must not leave the vehicle half changed: no new purpose, no link and no
    // event.
    EXPECT_EQ(storedVehicle(shared.id), shared);
}

} // namespace
