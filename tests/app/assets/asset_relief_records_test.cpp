/*
 * Checks the relief that links a land parcel given away with the one received for it.
 * prepareAssetReliefRecords validates two assets and the facts of the exchange and returns both
 * records changed, without a store; the fixture tests then apply the same facts to a ledger on
 * disk. There the facts must also carry a hash of each stored record, so that an asset edited in
 * between is noticed. The base facts agree with each other and with the two parcels, and each
 * refusal breaks one point of that agreement.
 */
#include "app/assets/asset_relief_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/assets/asset_calculation.h"
#include "app/assets/depreciation.h"
#include "app/store/ledger.h"
#include "app/store/record_folder.h"
#include "app/store/transaction_folder.h"
#include "asset_test_support.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "support/user_refusals.h"

namespace app {
namespace {

namespace fs = std::filesystem;

const std::string kSourceId = test::assetId(1);
const std::string kReceivedId = test::assetId(2);

// Land goes with method none and a life of 1. The changes are applied last, so a test can turn the
// parcel into a car or a fixture.
FixedAsset land(const std::string& id, const char* name, std::int64_t cost, const char* date,
                const core::Json& changes = core::Json::object()) {
    core::Json map = test::assetMap({{"id", id},     {"name", name},         {"kind", "land"},
                                     {"cost", cost}, {"purchaseDate", date}, {"useDate", date},
                                     {"life", 1},    {"method", "none"}});
    for (const auto& [key, value] : changes.items()) map[key] = value;
    return FixedAsset::fromJson(map);
}

FixedAsset sourceLand(const core::Json& changes = core::Json::object()) {
    return land(kSourceId, "Terreno antigo", 4'000'000, "2012-05-01", changes);
}
// The cost is the incoming value of 9,000,000 plus the acquisition expenses of 100,000 from the
// facts; the preparation refuses a difference of one yen.
FixedAsset receivedLand(const core::Json& changes = core::Json::object()) {
    return land(kReceivedId, "Terreno novo", 9'100'000, "2026-04-01", changes);
}

// A same-use exchange of land with ¥1,000,000 received in cash.
core::Json exchangeFacts() {
    // The amounts must keep agreeing when one is edited: 10,000,000 given equals 9,000,000
    // received plus 1,000,000 in cash, the expense rows add up to 200,000 and 100,000 by role, and
    // the receipts plus the receivable equal the cash.
    return core::Json{
        {"regime", "exchange58"}, {"outgoing_value", 10'000'000}, {"incoming_value", 9'000'000},
        {"transfer_expenses", 200'000}, {"acquisition_expenses", 100'000}, {"not_in_inventory", true},
        {"not_in_ordinary_income", true}, {"old_use_category", "田"}, {"new_use_category", "畑"},
        {"cash_received", 1'000'000}, {"cash_paid", 0}, {"exchange_date", "2026-04-01"},
        {"counterparty_acquired", "2018-09-30"}, {"fixed_asset", true}, {"received_fixed_asset", true},
        {"same_use", true}, {"acquired_for_exchange", false}, {"documents_confirmed", true},
        {"new_area_m2", "120.5"},
        {"expense_rows",
         {{{"id", "d1"}, {"role", "transfer"}, {"amount", 200'000}, {"kind", "仲介手数料"}, {"payee", "不動産A"},
           {"address", "東京都"}, {"date", "2026-04-01"}},
          {{"id", "d2"}, {"role", "acquisition"}, {"amount", 100'000}, {"kind", "登記費用"}, {"payee", "司法書士B"},
           {"address", "東京都"}, {"date", "2026-04-02"}}}},
        {"property_address", "東京都1-1"}, {"replacement_address", "東京都2-2"}, {"counterparty_name", "山田"},
        {"counterparty_address", "大阪府"}, {"old_seller_name", "佐藤"}, {"old_seller_address", "京都府"},
        {"new_seller_name", "山田"}, {"new_seller_address", "大阪府"}, {"old_area_m2", "100"},
        {"contract_date", "2026-03-15"}, {"replacement_contract_date", "2026-03-15"},
        {"receipts", {{{"id", "r1"}, {"date", "2026-04-01"}, {"amount", 1'000'000}}}}, {"receivable", 0}};
}

// A changed key replaces its whole value, so a test that alters one expense row has to supply the
// complete list.
core::Json factsWith(const core::Json& changes) {
    core::Json facts = exchangeFacts();
    for (const auto& [key, value] : changes.items()) facts[key] = value;
    return facts;
}

TEST(AssetReliefRecordsTest, PreparesTheLinkedPair) {
    const PreparedAssetRelief prepared = prepareAssetReliefRecords(sourceLand(), receivedLand(), exchangeFacts());
    // The facts passed in hold no kind, old basis, holding date or use date; the preparation takes
    // these from the two assets.
    EXPECT_EQ(prepared.facts["kind"], "land");
    EXPECT_EQ(prepared.facts["old_tax_basis"], 4'000'000);
    EXPECT_EQ(prepared.facts["holding_acquired_before"], "2012-05-01");
    EXPECT_EQ(prepared.facts["replacement_use_date"], "2026-04-01");
    EXPECT_EQ(prepared.facts["exchange_date"], "2026-04-01");
    // Giving up the old land and acquiring the new one are the same event, so both records must
    // bear the exchange date.
    EXPECT_EQ(prepared.source.disposalDate, prepared.replacement.purchaseDate);
    // The sale value is the value of the land given away, not the cash of 1,000,000 that was
    // received.
    EXPECT_EQ(prepared.source.saleValue, 10'000'000);
    EXPECT_EQ((*prepared.source.fiscalRelief)["role"], "source");
    // Each record names its role and the other asset's id, so the pair can be followed from either
    // side.
    EXPECT_EQ((*prepared.replacement.fiscalRelief)["other_id"], kSourceId);
    EXPECT_FALSE(core::find(*prepared.source.fiscalRelief, "previous"));
    // The basis carried over is (4,000,000 + 200,000) × 9,000,000 / 10,000,000 = 3,780,000, plus
    // 100,000 of acquisition expenses, which makes 3,880,000. The recorded cost stays at what was
    // really paid.
    EXPECT_EQ(prepared.replacement.fiscalAcquisitionCost(), 3'880'000);
    EXPECT_EQ(prepared.replacement.cost, 9'100'000);

    // The received asset is calculated at its inherited tax basis, shown on
    // the record itself.
    const AssetYear received = calculateAsset(prepared.replacement, 2026, false);
    ASSERT_FALSE(received.problem) << *received.problem;
    EXPECT_EQ(received.opening, 3'880'000);
    // The calculation starts from the inherited basis, yet the row still carries the record with
    // its own cost.
    EXPECT_EQ(received.asset.cost, 9'100'000);
    // A stored history larger than that basis is a problem of the row, not a
    // failure of every report.
    FixedAsset overstated = prepared.replacement;
    // 5,000,000 is less than the cost of 9,100,000 but more than the basis of 3,880,000, so the
    // comparison with the inherited basis is what fails.
    overstated.priorDepreciation = 5'000'000;
    const AssetYear problem = calculateAsset(overstated, 2026, false);
    EXPECT_EQ(problem.problem, "Confira os dados do bem, as datas e os valores.");
    EXPECT_EQ(problem.asset.priorDepreciation, 5'000'000);
}

// Each case starts from the pair and facts that PreparesTheLinkedPair accepts, so the altered
// value is the one cause of the refusal.
TEST(AssetReliefRecordsTest, Refusals) {
    struct Case { const char* name; FixedAsset source; FixedAsset received; core::Json facts; std::string message; };
    // Amounts miss by a single yen where a sum is checked: 199,999 of expenses, 999,999 of
    // receipts, a cost of 9,100,001. The area must be above zero, use a point for decimals and
    // have fewer than five of them. An allocation is keyed by an entry id, so a key of another
    // shape is refused before a ledger is involved.
    const std::vector<Case> cases = {
        {"two units", sourceLand({{"quantity", 2}}), receivedLand(), exchangeFacts(),
         "Bens agrupados ou de uso misto exigem discriminação fiscal específica; não será presumida uma base "
         "profissional."},
        {"mixed use", sourceLand({{"businessPercent", 90}}), receivedLand(), exchangeFacts(),
         "Bens agrupados ou de uso misto exigem discriminação fiscal específica; não será presumida uma base "
         "profissional."},
        {"a car", sourceLand({{"kind", "car"}, {"method", "linear"}, {"life", 6}}), receivedLand(), exchangeFacts(),
         "Esta classe de bem não é elegível ao benefício selecionado. Uma troca comum de carro não recebe a isenção "
         "dos imóveis."},
        {"no sale date", sourceLand(), receivedLand(), factsWith({{"exchange_date", nullptr}}),
         "Informe a data da venda ou da troca no formato AAAA-MM-DD."},
        {"area with five decimals", sourceLand(), receivedLand(), factsWith({{"new_area_m2", "1.00001"}}),
         "Informe a área real do bem recebido para o espelho."},
        {"area with a comma", sourceLand(), receivedLand(), factsWith({{"new_area_m2", "120,5"}}),
         "Informe a área real do bem recebido para o espelho."},
        {"area of zero", sourceLand(), receivedLand(), factsWith({{"new_area_m2", "0.0"}}),
         "Informe a área real do bem recebido para o espelho."},
        {"repeated expense row", sourceLand(), receivedLand(),
         factsWith({{"expense_rows",
                     {{{"id", "d1"}, {"role", "transfer"}, {"amount", 200'000}, {"kind", "k"}, {"payee", "p"},
                       {"address", "a"}, {"date", "2026-04-01"}},
                      {{"id", "d1"}, {"role", "acquisition"}, {"amount", 100'000}, {"kind", "k"}, {"payee", "p"},
                       {"address", "a"}, {"date", "2026-04-01"}}}}}),
         "Complete a discriminação de cada despesa, sem repetições."},
        {"expense total off", sourceLand(), receivedLand(),
         factsWith({{"expense_rows",
                     {{{"id", "d1"}, {"role", "transfer"}, {"amount", 199'999}, {"kind", "k"}, {"payee", "p"},
                       {"address", "a"}, {"date", "2026-04-01"}},
                      {{"id", "d2"}, {"role", "acquisition"}, {"amount", 100'000}, {"kind", "k"}, {"payee", "p"},
                       {"address", "a"}, {"date", "2026-04-01"}}}}}),
         "O total das despesas deve coincidir com suas discriminações."},
        {"blank address", sourceLand(), receivedLand(), factsWith({{"property_address", " "}}),
         "Complete o dado do espelho: property_address."},
        {"blank seller address", sourceLand(), receivedLand(), factsWith({{"old_seller_address", ""}}),
         "Complete o dado do espelho: old_seller_address."},
        {"one-digit month", sourceLand(), receivedLand(), factsWith({{"contract_date", "2026-3-15"}}),
         "Confira as datas dos contratos."},
        {"receipt in 2027", sourceLand(), receivedLand(),
         factsWith({{"receipts", {{{"id", "r1"}, {"date", "2027-01-04"}, {"amount", 1'000'000}}}}}),
         "Recebimento inválido ou repetido."},
        {"receipts short of the cash", sourceLand(), receivedLand(),
         factsWith({{"receipts", {{{"id", "r1"}, {"date", "2026-04-01"}, {"amount", 999'999}}}}}),
         "Recebimentos mais saldo a receber devem coincidir com o valor da venda ou a torna recebida."},
        {"received cost off by one", sourceLand(), receivedLand({{"cost", 9'100'001}}), exchangeFacts(),
         "O preço do bem recebido mais despesas de aquisição deve coincidir com seu cadastro."},
        {"allocation key that is no entry id", sourceLand(), receivedLand(),
         factsWith({{"expense_allocations", {{"../../etc/passwd", 1}}}}),
         "Confira os pagamentos vinculados ao benefício."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message =
            refusalOrParseErrorOf([&] { prepareAssetReliefRecords(c.source, c.received, c.facts); });
        EXPECT_EQ(message, c.message);
    }
    // An asset can be received in one relief only; a link to a third asset blocks the new pair.
    FixedAsset linkedElsewhere = receivedLand();
    linkedElsewhere.fiscalRelief =
        core::Json{{"role", "replacement"}, {"other_id", test::assetId(3)}, {"facts", core::Json::object()}};
    EXPECT_EQ(refusalOrParseErrorOf([&] { prepareAssetReliefRecords(sourceLand(), linkedElsewhere, exchangeFacts()); }),
              "O bem recebido já está associado a outro benefício.");
    // The same holds for the land given away: once it is the source of a relief, a second transfer
    // would overwrite the record of the first.
    FixedAsset movedOn = sourceLand();
    movedOn.fiscalRelief =
        core::Json{{"role", "source"}, {"other_id", test::assetId(3)}, {"facts", core::Json::object()}};
    EXPECT_EQ(refusalOrParseErrorOf([&] { prepareAssetReliefRecords(movedOn, receivedLand(), exchangeFacts()); }),
              "Este bem já foi transferido; preserve o histórico da operação anterior.");
    // The two calls differ in the second argument alone: the same fixture counts as a building
    // when it is true and as a structure when it is false.
    EXPECT_EQ(reliefCategory(land(kSourceId, "Instalação", 1'000, "2020-01-01", {{"kind", "fixture"}}), true),
              "building");
    EXPECT_EQ(reliefCategory(land(kSourceId, "Instalação", 1'000, "2020-01-01", {{"kind", "fixture"}}), false),
              "structure");
}

TEST(AssetReliefRecordsTest, AssetMapText) {
    // Text is written without quotes and null by name. The format matters because the record hash
    // is taken over this text.
    EXPECT_EQ(assetMapText(core::Json{{"a", 1}, {"b", {{"c", "x y"}, {"d", nullptr}}}, {"e", {true, false, 2}}}),
              "{a: 1, b: {c: x y, d: null}, e: [true, false, 2]}");
    // The hash covers the complete stored map, so a change in the text format changes the hashes
    // and makes facts confirmed earlier look outdated.
    EXPECT_EQ(assetRecordHash(sourceLand()), core::wifiFingerprint(assetMapText(sourceLand().toJson())));
}

// Gives each test a ledger in a folder of its own, with both parcels stored and not yet linked.
class ReliefStoreTest : public ::testing::Test {
protected:
    // Must be declared before the ledger, which is built from it. The last test also relies on
    // this prefix to tell the fixture's folders from others in the temp folder.
    fs::path root = fs::temp_directory_path() / ("relief-store-" + app::RecordFolder::newId());
    Ledger ledger{root};
    void SetUp() override {
        fs::create_directories(root);
        ledger.saveAsset(sourceLand());
        ledger.saveAsset(receivedLand());
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed cleanup cannot hide the
        // result of the test.
        fs::remove_all(root, ignored);
    }
    // The hashes are taken from the assets as they are stored at the time of the call, so a test
    // calls this after its last save, unless it wants outdated facts.
    core::Json confirmedFacts() {
        core::Json facts = exchangeFacts();
        for (const FixedAsset& a : ledger.readAssets()) {
            // The store holds exactly two assets, hence an asset that is not the source is the
            // replacement.
            facts[a.id == kSourceId ? "source_hash" : "replacement_hash"] = assetRecordHash(a);
        }
        return facts;
    }
    // A short picture of the store, made of the name and whether a relief is attached, to compare
    // before and after a refused call.
    std::vector<std::string> storedNames() {
        std::vector<std::string> names;
        for (const FixedAsset& a : ledger.readAssets()) names.push_back(a.name + (a.fiscalRelief ? " linked" : ""));
        return names;
    }
};

TEST_F(ReliefStoreTest, FreshPairIsAppliedToBothAssets) {
    applyAssetRelief(ledger, kSourceId, kReceivedId, confirmedFacts());
    const std::vector<FixedAsset> assets = ledger.readAssets();
    ASSERT_EQ(assets.size(), 2u);
    for (const FixedAsset& a : assets) {
        ASSERT_TRUE(a.fiscalRelief) << a.name;
        // Both records are written by the one call, each with its own role.
        EXPECT_EQ((*a.fiscalRelief)["role"], a.id == kSourceId ? "source" : "replacement");
        // The sale value belongs to the land given away; the received land has no sale to record.
        if (a.id == kSourceId) {
            EXPECT_EQ(a.saleValue, 10'000'000);
        }
    }
}

TEST_F(ReliefStoreTest, RefusedReliefsChangeNothing) {
    // Taken before the edit on purpose: the hash of the source no longer matches once the new name
    // is saved.
    const core::Json facts = confirmedFacts();
    FixedAsset edited = sourceLand({{"name", "Terreno renomeado"}});
    ledger.saveAsset(edited);
    // Taken after the rename, so a later difference can come only from the refused calls.
    const std::vector<std::string> before = storedNames();
    EXPECT_EQ(refusalOrParseErrorOf([&] { applyAssetRelief(ledger, kSourceId, kReceivedId, facts); }),
              "O cadastro mudou durante a conferência; reabra os dados antes de aplicar.");
    // These facts are outdated as well, so this message shows that the two ids are compared before
    // the hashes.
    EXPECT_EQ(refusalOrParseErrorOf([&] { applyAssetRelief(ledger, kSourceId, kSourceId, facts); }),
              "Selecione dois bens diferentes.");
    EXPECT_EQ(storedNames(), before);
}

// The purchase payment is already part of the land's cost. Allocating some of it to the expenses
// of the relief would count the same money twice.
TEST_F(ReliefStoreTest, CapitalisedPaymentCannotBeAllocatedAgain) {
    Entry payment;
    payment.description = "Compra do terreno";
    payment.amount = 4'000'000;
    payment.isIncome = false;
    payment.date = core::DateTime::local(2012, 5, 1);
    // The id is given by the ledger, so the link below must use the returned entry and not the
    // local one.
    const Entry stored = ledger.addEntry(payment);
    FixedAsset source = sourceLand();
    source.purchaseEntryIds = {stored.id};
    ledger.saveAsset(source);
    // Fetched after the source was saved with its payment; older hashes would stop the call with
    // the message about a changed record.
    core::Json facts = confirmedFacts();
    facts["expense_allocations"] = core::Json{{stored.id, 1'000}};
    EXPECT_EQ(refusalOrParseErrorOf([&] { applyAssetRelief(ledger, kSourceId, kReceivedId, facts); }),
              "Pagamento da aquisição já capitalizado não pode ser excluído novamente.");
    // A refusal must leave neither half of the pair linked.
    for (const FixedAsset& a : ledger.readAssets()) EXPECT_FALSE(a.fiscalRelief) << a.name;
}


TEST_F(ReliefStoreTest, TheScratchCopyLiesInTheDataFolderUnderTheLeftoverNaming) {
    // Folders of the system temp folder that an earlier scratch copy named.
    const auto tempScratches = [] {
        std::vector<fs::path> found;
        for (const auto& item : fs::directory_iterator(fs::temp_directory_path())) {
            const std::string name = item.path().filename().string();
            // The fixture's own root starts with relief- too and has to be left out.
            if (name.starts_with("relief-") && !name.starts_with("relief-store-")) found.push_back(item.path());
        }
        return found;
    };
    // Folders left by earlier runs may exist, so the test compares with this list and does not
    // expect an empty one.
    const std::vector<fs::path> before = tempScratches();
    std::vector<fs::path> work;
    // The callback runs while the work folder exists, which makes it the one place where the test
    // can look at it.
    ledger.applyAssetRelief(kSourceId, kReceivedId, confirmedFacts(),
                            [&](const FixedAsset& source, const FixedAsset& replacement, const core::Json& facts) {
                                // Collects the folders inside the data folder whose names follow
                                // the transaction naming.
                                for (const auto& item : fs::directory_iterator(root)) {
                                    if (isTransactionFolderName(item.path().filename().string())) {
                                        work.push_back(item.path());
                                    }
                                }
                                EXPECT_EQ(tempScratches(), before) << "no copy of the books outside the data folder";
                                // Hands over to the real preparation, so the relief is carried
                                // through and not only observed.
                                return prepareAssetReliefRecords(source, replacement, facts);
                            });
    // A size of one also proves that the callback ran; otherwise the list would be empty.
    ASSERT_EQ(work.size(), 1u) << "the copy is a transaction's work folder, which the next opening removes";
    // After a successful call the work folder has to be gone, without waiting for the next
    // opening.
    EXPECT_FALSE(fs::exists(work.front()));
    for (const FixedAsset& a : ledger.readAssets()) EXPECT_TRUE(a.fiscalRelief) << a.name;
}

} // namespace
} // namespace app
