/*
 * Runs Ledger's saving, listing and deletion of assets against a temporary folder and judges the
 * outcome from the files left there. The fixture writes payments straight to disk as JSON, so a
 * test can shape an entry freely, and an asset then links to them by file name through
 * purchaseEntryIds. Saving spreads the asset's cost over those payments and files the shares as
 * purchaseAllocations. What one asset has taken lowers what the next one may take, so the order of
 * saves within a test matters. Refusals are compared by their full text.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/store/fixed_asset.h"
#include "app/store/ledger.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "core/json.h"
#include "ledger_test_support.h"
#include "support/user_refusals.h"

namespace {

using app::FixedAsset;
using app::Ledger;
using core::Json;
using namespace ledger_test;

core::CivilDate dayLedgerAssets(int y, unsigned m, unsigned d) {
    return core::CivilDate{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

std::string assetId(char digit) { return "bem-" + hexId(digit) + ".json"; }

// Leaves purchaseAllocations empty, so the ledger has to work out each payment's share from the
// cost. A test that wants explicit shares sets them on the returned asset. The digit decides the
// file name, so the same digit means the same asset.
FixedAsset makeAsset(char digit, std::int64_t cost, std::vector<std::string> payments,
                     const std::string& name = "Notebook") {
    FixedAsset asset;
    asset.id = assetId(digit);
    asset.name = name;
    asset.kind = "computer";
    asset.cost = cost;
    asset.purchaseDate = dayLedgerAssets(2026, 4, 1);
    asset.useDate = dayLedgerAssets(2026, 4, 1);
    asset.life = 4;
    asset.purchaseEntryIds = std::move(payments);
    return asset;
}

class AssetStore : public ::testing::Test {
protected:
    TempFolder folder;
    Ledger ledger{folder.path()};

    // Starts from an ordinary expense and lays the extra keys over it, adding or replacing them.
    // Each odd payment therefore differs from a good one only in the keys passed.
    void payment(char digit, std::int64_t amount, Json extra = Json::object()) {
        Json record = entryRecord("Compra", amount, false, "2026-03-31T15:00:00.000Z");
        for (auto& item : extra.items()) record[item.key()] = item.value();
        writeText(folder.path() / entryName(digit), core::compactJson(record));
    }
    // Reads the shares from the file and not through the ledger, so the check covers what was
    // really written.
    Json allocationsOf(char digit) { return readJson(folder.path() / assetId(digit))["purchaseAllocations"]; }
};

TEST_F(AssetStore, LinkRefusals) {
    payment('1', 60000);
    payment('2', 60000);
    payment('3', 5000, {{"isIncome", true}});
    payment('4', 5000, {{"usage", "personal"}});
    payment('5', 5000, {{"wifiDeleted", true}});
    payment('6', 5000, {{"vehicleStockCost", true}});
    // The shares fill up in link order: 100000 takes all 60000 of the first payment and 40000 of
    // the second. That leaves 0 on payment 1 and 20000 on payment 2, which the cases below count
    // on.
    ledger.saveAsset(makeAsset('a', 100000, {entryName('1'), entryName('2')}));
    EXPECT_EQ(allocationsOf('a'), (Json{{entryName('1'), 60000}, {entryName('2'), 40000}}));

    const std::string exceeds =
        "O valor atribuído ao bem ultrapassa o saldo disponível de um pagamento. Confira os vínculos.";
    const std::string notCommercial = "Selecione pagamentos comerciais ativos para vincular ao bem.";
    FixedAsset explicitTooLarge = makeAsset('b', 30000, {entryName('2')}, "Monitor");
    // One unit above the 20000 left on payment 2. The fitting copy below asks for exactly 20000
    // and is accepted although the asset costs 30000, so explicit shares may stay below the cost.
    explicitTooLarge.purchaseAllocations = {{entryName('2'), 20001}};
    FixedAsset explicitFits = explicitTooLarge;
    explicitFits.purchaseAllocations = {{entryName('2'), 20000}};

    struct Case {
        const char* label;
        FixedAsset asset;
        // Empty means that the save must be accepted.
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"a payment already taken in full", makeAsset('b', 10000, {entryName('1')}, "Monitor"), exceeds},
        {"an explicit share above what is left", explicitTooLarge, exceeds},
        {"an explicit share that fits", explicitFits, ""},
        {"an income entry", makeAsset('b', 5000, {entryName('3')}, "Monitor"), notCommercial},
        {"a personal entry", makeAsset('b', 5000, {entryName('4')}, "Monitor"), notCommercial},
        {"a deleted entry", makeAsset('b', 5000, {entryName('5')}, "Monitor"), notCommercial},
        {"a vehicle stock purchase", makeAsset('b', 5000, {entryName('6')}, "Monitor"),
         "Veículo para revenda é estoque. Não vincule esta compra à depreciação."},
        {"a missing entry", makeAsset('b', 5000, {entryName('7')}, "Monitor"),
         "Um pagamento vinculado não está mais disponível."},
        {"an invalid asset", makeAsset('b', 0, {}, "Monitor"), "Confira os dados do bem, as datas e os valores."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(refusalOrParseErrorOf([&] { ledger.saveAsset(c.asset); }), c.refusal.empty() ? "(accepted)" : c.refusal);
        // The asset file must exist exactly when the save was accepted, so a refusal that still
        // left a file behind fails here.
        EXPECT_EQ(fs::exists(folder.path() / c.asset.id), c.refusal.empty());
        // All the cases share one asset id. Removing the file gives payment 2 its 20000 back after
        // the accepted case and lets the next case start as a new asset. After a refusal there is
        // no file, and remove then just returns false.
        fs::remove(folder.path() / c.asset.id);
    }
}

TEST_F(AssetStore, RecordingTheAcquisitionPayment) {
    // The payment carries the same hex id as the asset it pays for. With the second argument of
    // saveAsset set to true, the ledger writes this entry itself, so no payment is prepared
    // beforehand.
    const std::string own = "lancamento-" + hexId('a') + ".json";
    FixedAsset asset = makeAsset('a', 120000, {own}, "Câmera");
    ledger.saveAsset(asset, true);
    const Json entry = readJson(folder.path() / own);
    // The revision is copied from the entry read back, because only its presence is checked. The
    // comparison is made on the compact text, so a further key or another key order would fail
    // too. The date is midnight of the purchase day, 1 April, at UTC+9, written in UTC.
    const Json expected = {{"description", "Aquisição de bem · Câmera"},
                           {"amount", 120000},
                           {"isIncome", false},
                           {"date", "2026-03-31T15:00:00.000Z"},
                           {"usage", "commercial"},
                           {"category", "固定資産の取得"},
                           {"assetPaymentFor", asset.id},
                           {"wifiRevision", entry["wifiRevision"]}};
    EXPECT_EQ(core::compactJson(entry), core::compactJson(expected));
    EXPECT_EQ(allocationsOf('a'), (Json{{own, 120000}}));

    // A second save keeps the payment as it is, even with another cost.
    const std::string written = readText(folder.path() / own);
    asset.cost = 100000;
    ledger.saveAsset(asset, true);
    EXPECT_EQ(readText(folder.path() / own), written);
    // The share follows the new cost of 100000, while the payment itself still says 120000.
    EXPECT_EQ(allocationsOf('a'), (Json{{own, 100000}}));
    EXPECT_EQ(ledger.readEntries().size(), 1u);

    // Asset b links only to an entry with another id, not to the one built from its own digit, so
    // there is no payment that the ledger could record for it.
    EXPECT_EQ(refusalOrParseErrorOf([&] { ledger.saveAsset(makeAsset('b', 1000, {entryName('1')}, "Mesa"), true); }),
              "Confira o vínculo do pagamento.");
    // An entry filed under the payment's name that belongs to nobody.
    writeText(folder.path() / ("lancamento-" + hexId('c') + ".json"),
              core::compactJson(entryRecord("Outra", 1000, false, "2026-03-31T15:00:00.000Z")));
    EXPECT_EQ(refusalOrParseErrorOf([&] {
                  ledger.saveAsset(makeAsset('c', 1000, {"lancamento-" + hexId('c') + ".json"}, "Mesa"), true);
              }),
              "Confira o pagamento existente antes de salvar.");
}

TEST_F(AssetStore, ARefusedSaveWritesNoPayment) {
    payment('1', 50000);
    ledger.saveAsset(makeAsset('a', 50000, {entryName('1')}));
    const auto before = snapshot(folder.path());
    // Its own payment is fine, but the second link is already taken in full.
    const std::string own = "lancamento-" + hexId('b') + ".json";
    EXPECT_EQ(refusalOrParseErrorOf([&] { ledger.saveAsset(makeAsset('b', 80000, {own, entryName('1')}, "Mesa"), true); }),
              "O valor atribuído ao bem ultrapassa o saldo disponível de um pagamento. Confira os vínculos.");
    // The snapshot is compared as a whole, so it would show the asset, its own payment or a
    // changed entry. Writing the payment before checking the second link would break this.
    EXPECT_EQ(snapshot(folder.path()), before);
}

TEST_F(AssetStore, DeletedAssetsStayDeleted) {
    ledger.saveAsset(makeAsset('a', 1000, {}));
    ledger.deleteAsset(assetId('a'));
    EXPECT_TRUE(ledger.readAssets().empty());
    // Deletion keeps the file and marks it. The mark is what lets the ledger recognise the id and
    // refuse the later save, where a removed file would look like a new asset.
    EXPECT_EQ(readJson(folder.path() / assetId('a'))["wifiDeleted"], true);
    EXPECT_EQ(refusalOrParseErrorOf([&] { ledger.saveAsset(makeAsset('a', 1000, {})); }),
              "Este cadastro foi excluído. Reabra a lista de bens.");
    // A name that does not have the shape of an asset id is an argument error, not a refusal
    // worded for the user.
    EXPECT_THROW(ledger.deleteAsset("bem-1.json"), core::ArgumentError);
}

TEST_F(AssetStore, AnAssetOfALiveVehicleCannotBeDeleted) {
    ledger.saveAsset(makeAsset('a', 1000, {}));
    const fs::path vehicle = folder.path() / ("veiculo-" + hexId('5') + ".json");
    writeText(vehicle, core::compactJson(Json{{"name", "Carro"}, {"assetId", assetId('a')}}));
    EXPECT_EQ(refusalOrParseErrorOf([&] { ledger.deleteAsset(assetId('a')); }),
              "Este bem está ligado a uma ficha de veículo. Preserve a ficha e use Bens e depreciação nela; para "
              "excluir um cadastro incorreto, remova primeiro a ficha sem operações.");
    // The same vehicle record, now marked as deleted, no longer holds the asset, so the deletion
    // that was just refused goes through.
    writeText(vehicle, core::compactJson(Json{{"name", "Carro"}, {"assetId", assetId('a')}, {"wifiDeleted", true}}));
    ledger.deleteAsset(assetId('a'));
    EXPECT_TRUE(ledger.readAssets().empty());
}

TEST_F(AssetStore, ListsByUseDateThenNameThenId) {
    // Named to come first by name but used a month later, so it must come last. The two assets
    // called B are saved in reverse id order, which leaves the id to settle the tie: 4 (Ab), 2, 3,
    // then 1.
    FixedAsset later = makeAsset('1', 1000, {}, "A");
    later.useDate = dayLedgerAssets(2026, 5, 1);
    ledger.saveAsset(later);
    ledger.saveAsset(makeAsset('3', 1000, {}, "B"));
    ledger.saveAsset(makeAsset('2', 1000, {}, "B"));
    ledger.saveAsset(makeAsset('4', 1000, {}, "Ab"));
    std::vector<std::string> ids;
    for (const FixedAsset& asset : ledger.readAssets()) ids.push_back(asset.id);
    EXPECT_EQ(ids, (std::vector<std::string>{assetId('4'), assetId('2'), assetId('3'), assetId('1')}));
}

} // namespace
