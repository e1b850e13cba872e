/*
 * Checks how a vehicle moves between stock, private use and business use, and that an undo puts
 * the vehicle, its entries and its asset back as they were. A purpose change goes through `life`,
 * the result is read back from the stored records, and the stock value is worked out from the
 * entries at a chosen instant. Refused actions are compared by their message in both languages,
 * and several tests also check that no work folder stays behind. A vehicle must be saved before
 * its operations, and a later change needs the vehicle as it is now stored, not an older copy. The
 * last test is separate and covers the digit grouping of mileage text.
 */
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "app/i18n/refusal.h"
#include "app/store/fixed_asset.h"
#include "app/store/transaction_ahead.h"
#include "app/vehicles/vehicle_account.h"
#include "app/vehicles/mileage.h"
#include "app/vehicles/vehicle_asset_link.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "vehicle_book_fixture.h"

namespace {

using namespace vehicle_test;
using app::Entry;
using app::FixedAsset;
using app::Vehicle;
using app::VehicleLifecycle;
using app::VehiclePurpose;
using core::Json;

// Shared by four refusals in PurposeChangeRefusals: a change to a customer's vehicle, to the same
// purpose, on a future date, or with a negative value.
const Pair kE1{"Confira a finalidade e a data. A venda de bem profissional é registrada em Bens e depreciação, "
               "preservando seu tratamento fiscal.",
               "用途と日付を確認してください。事業用固定資産の売却は資産・減価償却で処理し、税務区分を維持します。"};
const Pair kNothingToUndo{"Não há mudança para desfazer.", "取り消せる用途変更がありません。"};
const Pair kChanged{"A ficha mudou. Abra novamente.", "台帳が変更されました。開き直してください。"};

// Both languages are checked with EXPECT, so a wrong Portuguese text does not hide a wrong
// Japanese one.
void expectPair(const Pair& got, const Pair& expected) {
    EXPECT_EQ(got.portuguese, expected.portuguese);
    EXPECT_EQ(got.japanese, expected.japanese);
}

// `life` works on the ledger of the base class, which is built before it. `car` exists only in
// memory until a test saves it, so it also serves as the untouched original that a full undo must
// bring back.
class VehicleLifecycleTest : public VehicleBook {
protected:
    VehicleLifecycle life{ledger};
    Vehicle car = vehicleOf('a', VehiclePurpose::resale);

    // A stock vehicle bought for 1,000,000 with 50,000 of capitalised costs.
    void stockCar() {
        // The vehicle goes in before the operations that refer to it. The last argument of the
        // second operation marks the cost as part of the stock value, so the car stands at
        // 1,000,000 + 50,000 = 1,050,000.
        save(car);
        record({operationOf(car, "purchase", 1'000'000, at(2026, 3, 1))});
        record({operationOf(car, "cost", 50'000, at(2026, 3, 5), true)});
    }
    Vehicle reread() const { return storedVehicle(car.id); }
    // Builds an asset without saving it. Each call takes a new id, so a test that needs the id
    // later must keep the returned object.
    FixedAsset assetFor(std::int64_t cost, core::CivilDate use) const {
        FixedAsset asset;
        asset.id = app::Ledger::newAssetId();
        asset.name = car.name;
        asset.kind = "car";
        asset.cost = cost;
        asset.purchaseDate = use;
        asset.useDate = use;
        asset.life = 6;
        return asset;
    }
    std::int64_t stockAt(const core::DateTime& instant) const { return app::vehicleInventory(entries(), instant); }
    // `rfind` with position 0 can match only at the start of the name, so this is a prefix test.
    // It shows whether a transaction left its temporary folder in the book.
    bool workFolderLeft() const {
        for (const auto& item : fs::directory_iterator(root_)) {
            if (item.path().filename().string().rfind(".vehicle-transaction-", 0) == 0) return true;
        }
        return false;
    }
};

TEST_F(VehicleLifecycleTest, OpeningStock) {
    const int thisYear = core::DateTime::nowLocal().year();
    const Pair refused{"Confira o valor e o primeiro ano da contabilidade.", "評価額と記帳開始年を確認してください。"};
    struct Case {
        char digit;
        std::int64_t basis;
        int year;
        bool accepted;
    };
    // The limits from both sides: a value of 1 and one of 999,999,999,999 pass, 0 does not; the
    // years 1901 and the current one pass, 1900 and next year do not. Each case has its own
    // vehicle digit, so an accepted one cannot make a later one fail as a duplicate.
    for (const Case& c : std::vector<Case>{{'1', 1, thisYear, true}, {'2', 999'999'999'999, 1901, true},
                                           {'3', 500, 1900, false}, {'4', 500, thisYear + 1, false},
                                           {'5', 0, 2026, false}}) {
        SCOPED_TRACE(std::string(1, c.digit));
        const Vehicle opened = vehicleOf(c.digit, VehiclePurpose::resale);
        if (c.accepted) {
            life.saveOpeningVehicle(opened, c.basis, c.year);
            EXPECT_EQ(app::VehicleAccount(storedVehicle(opened.id), entries()).purchase(), c.basis);
        } else {
            expectPair(refusalPair([&] { life.saveOpeningVehicle(opened, c.basis, c.year); }), refused);
        }
    }
    // Vehicle '1' was stored by the first case, so the same id is refused even though the value is
    // now 5 instead of 1.
    expectPair(refusalPair([&] { life.saveOpeningVehicle(vehicleOf('1', VehiclePurpose::resale), 5, 2026); }),
               {"Esta ficha já está cadastrada.", "この車両台帳は登録済みです。"});

    const Vehicle of2026 = vehicleOf('6', VehiclePurpose::resale);
    life.saveOpeningVehicle(of2026, 800'000, 2026);
    const Vehicle stored2026 = storedVehicle(of2026.id);
    ASSERT_EQ(stored2026.events.size(), 1u);
    // Opening stock belongs to the day before the first year of bookkeeping: 2026 gives 31
    // December 2025.
    EXPECT_EQ(stored2026.events[0]["date"], "2025-12-31T00:00:00.000");
    EXPECT_EQ(stored2026.events[0]["from"], "opening");
    const app::VehicleAccount account(stored2026, entries());
    ASSERT_EQ(account.entries().size(), 1u);
    // No money moves for opening stock. The amount stays 0 and the value is carried by
    // `vehicleBasis` alone.
    EXPECT_EQ(account.entries()[0].amount, 0);
    EXPECT_EQ(account.entries()[0].vehicleBasis, 800'000);
    // In the opening inventory of 2026.
    const std::vector<Entry> own = account.entries();
    EXPECT_EQ(app::vehicleInventory(own, core::DateTime::local(2026, 1, 1).addMicroseconds(-1)), 800'000);
    // The opening event is in the vehicle's history but is not a purpose change, so there is
    // nothing to undo.
    expectPair(refusalPair([&] { life.undoVehiclePurpose(stored2026); }), kNothingToUndo);
    EXPECT_FALSE(workFolderLeft());
}

TEST_F(VehicleLifecycleTest, EffectiveAndTransferDates) {
    const core::DateTime now = core::DateTime::nowLocal();
    const core::DateTime today = core::DateTime::local(now.year(), now.month(), now.day());
    // Today's date without a time becomes the present moment, since the end of the day would lie
    // in the future. The exact value can't be known, so it is held between a clock reading taken
    // before the call and one taken after it.
    const core::DateTime taken = app::vehicleEffectiveDate(today);
    EXPECT_GE(taken, now);
    EXPECT_LE(taken, core::DateTime::nowLocal());
    // A past local midnight stands for the whole day and moves to its last millisecond. The next
    // two checks show what is left alone: a date with a time of day, and a midnight given in UTC.
    EXPECT_EQ(app::vehicleEffectiveDate(core::DateTime::local(2026, 6, 10)),
              core::DateTime::local(2026, 6, 10, 23, 59, 59, 999));
    EXPECT_EQ(app::vehicleEffectiveDate(at(2026, 6, 10, 8)), at(2026, 6, 10, 8));
    EXPECT_EQ(app::vehicleEffectiveDate(core::DateTime::utc(2026, 6, 10)), core::DateTime::utc(2026, 6, 10));

    Vehicle moved = car;
    // The last change sits at the end of 10 June. A second change on that day would get the same
    // instant, so it is moved 1 µs further to keep the events in order; 11 June is already later
    // and needs no shift; 9 June would come before it and is refused.
    moved.events.push_back(Json{{"date", "2026-06-10T23:59:59.999"}, {"basis", 0}});
    EXPECT_EQ(app::vehicleTransferDate(moved, core::DateTime::local(2026, 6, 10)),
              core::DateTime::local(2026, 6, 10, 23, 59, 59, 999, 1));
    EXPECT_EQ(app::vehicleTransferDate(moved, core::DateTime::local(2026, 6, 11)),
              core::DateTime::local(2026, 6, 11, 23, 59, 59, 999));
    expectPair(refusalPair([&] { app::vehicleTransferDate(moved, core::DateTime::local(2026, 6, 9)); }),
               {"A mudança deve ser posterior à última finalidade registrada.", "最後の用途変更以降の日付を指定してください。"});
}

TEST_F(VehicleLifecycleTest, PrivateWithdrawalReturnAndUndo) {
    stockCar();
    // The withdrawal is valued at the 900,000 given here, not at the 1,050,000 the car cost. The
    // marker entry below therefore shows 900,000 as income, while the stock drops to 0.
    life.changeVehiclePurpose(car, VehiclePurpose::personal, core::DateTime::local(2026, 6, 10), 900'000, "Uso próprio");
    Vehicle personal = reread();
    EXPECT_EQ(personal.purpose, VehiclePurpose::personal);
    const Json& event = personal.events.back();
    EXPECT_EQ(event["kind"], "purposeChange");
    EXPECT_EQ(event["date"], "2026-06-10T23:59:59.999");
    ASSERT_EQ(event["markers"].size(), 1u);
    const std::string withdrawal = event["markers"][0];
    // The purchase, the cost and the withdrawal the change wrote itself, which comes last. An
    // entry outside this list can then be told apart as one that came after the change.
    EXPECT_EQ(event["knownEntries"].size(), 3u);
    EXPECT_EQ(event["knownEntries"].back(), withdrawal);
    const Json marker = stored(withdrawal);
    EXPECT_EQ(marker["vehicleKind"], "stock-out-personal");
    EXPECT_EQ(marker["category"], "家事消費");
    EXPECT_EQ(marker["isIncome"], true);
    EXPECT_EQ(marker["amount"], 900'000);
    EXPECT_EQ(stockAt(at(2026, 6, 11)), 0);

    // Back to stock later the same day: the last change's instant plus 1 µs.
    life.changeVehiclePurpose(personal, VehiclePurpose::resale, core::DateTime::local(2026, 6, 10), 700'000, "");
    Vehicle back = reread();
    EXPECT_EQ(back.events.back()["date"], "2026-06-10T23:59:59.999001");
    EXPECT_EQ(stockAt(at(2026, 6, 11)), 700'000);
    // The account starts again from the latest entry into stock: 700,000, not the 1,000,000 first
    // paid.
    EXPECT_EQ(app::VehicleAccount(back, entries()).purchase(), 700'000);

    // A later operation blocks the undo until it is gone.
    const Entry cost = operationOf(back, "cost", 3000, at(2026, 6, 12));
    record({cost});
    expectPair(refusalPair([&] { life.undoVehiclePurpose(back); }),
               {"Existem operações depois da mudança. Exclua essas operações antes de desfazer.",
                "用途変更後の取引があります。先にその取引を削除してください。"});
    // With the blocking cost gone the undo would pass. The marker written by the change can't be
    // deleted in the same way, because only the undo takes back the entry and the vehicle's
    // history together.
    book.deleteVehicleOperation(cost.id);
    expectPair(refusalPair([&] { book.deleteVehicleOperation(back.events.back()["markers"][0]); }),
               {"Use Desfazer última mudança na ficha do veículo. A exclusão isolada perderia a ligação com o bem.",
                "車両台帳から直前の用途変更を取り消してください。取引だけの削除は資産との関連を失います。"});

    // Undo takes back one change at a time, newest first: the return to stock, then the
    // withdrawal. The second call rereads the vehicle because the first one rewrote it.
    life.undoVehiclePurpose(back);
    life.undoVehiclePurpose(reread());
    EXPECT_EQ(reread(), car);
    // An undone entry is not erased. Its record can still be read and is marked as deleted, so it
    // no longer counts and the stock is back at 1,000,000 + 50,000.
    EXPECT_TRUE(app::Ledger::isDeleted(stored(withdrawal)));
    EXPECT_EQ(stockAt(at(2026, 6, 11)), 1'050'000);
    EXPECT_FALSE(workFolderLeft());
}

TEST_F(VehicleLifecycleTest, PurposeChangeRefusals) {
    stockCar();
    // Differs from the stored vehicle only in its notes, which is enough for the change to be
    // refused as based on an outdated copy.
    Vehicle stale = car;
    stale.notes = "edited elsewhere";
    const core::DateTime june = core::DateTime::local(2026, 6, 10);
    const core::DateTime tomorrow = core::DateTime::nowLocal().addMicroseconds(86'400'000'000LL);
    struct Case {
        const char* label;
        std::function<void()> action;
        Pair expected;
    };
    // The cases share one book, so a refused action must leave it as it was for the next one. In
    // "before its operations", 2 March lies after the purchase of 1 March but before the cost of 5
    // March, so the latest operation decides, not the first. Stock goes to business use only
    // together with its asset, through `saveVehicleAsset`, which is why the plain change is
    // refused even with a value of 5.
    const std::vector<Case> cases = {
        {"to a customer's vehicle", [&] { life.changeVehiclePurpose(car, VehiclePurpose::customer, june, 1, ""); }, kE1},
        {"to the same purpose", [&] { life.changeVehiclePurpose(car, VehiclePurpose::resale, june, 1, ""); }, kE1},
        {"a future date", [&] { life.changeVehiclePurpose(car, VehiclePurpose::personal, tomorrow, 1, ""); }, kE1},
        {"a negative value", [&] { life.changeVehiclePurpose(car, VehiclePurpose::personal, june, -1, ""); }, kE1},
        {"a stale vehicle", [&] { life.changeVehiclePurpose(stale, VehiclePurpose::personal, june, 1, ""); }, kChanged},
        {"before its operations",
         [&] { life.changeVehiclePurpose(car, VehiclePurpose::personal, core::DateTime::local(2026, 3, 2), 1, ""); },
         {"A mudança deve ser posterior às operações e anterior à venda.", "用途変更は既存取引以降、販売前の日付にしてください。"}},
        {"a withdrawal without value",
         [&] { life.changeVehiclePurpose(car, VehiclePurpose::personal, june, 0, ""); },
         {"Informe o valor fiscal da retirada para uso particular.", "家事消費の税務評価額を入力してください。"}},
        {"stock to business without the asset",
         [&] { life.changeVehiclePurpose(car, VehiclePurpose::business, june, 5, ""); },
         {"Informe o valor fiscal da retirada para uso particular.", "家事消費の税務評価額を入力してください。"}},
        {"the undo of nothing", [&] { life.undoVehiclePurpose(car); }, kNothingToUndo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        expectPair(refusalPair(c.action), c.expected);
    }

    const Vehicle mine = vehicleOf('d', VehiclePurpose::personal);
    save(mine);
    // Going into stock needs a value above 0, as the car would otherwise enter the inventory
    // without a cost.
    expectPair(refusalPair([&] { life.changeVehiclePurpose(mine, VehiclePurpose::resale, june, 0, ""); }),
               {"Informe o valor de entrada no estoque.", "在庫への受入額を入力してください。"});
    // After the sale of 1 June the car is no longer there to move, so a change on 10 June is
    // refused although it follows every operation.
    record({operationOf(car, "sale", 1'500'000, at(2026, 6, 1))});
    expectPair(refusalPair([&] { life.changeVehiclePurpose(car, VehiclePurpose::personal, june, 9, ""); }),
               {"A mudança deve ser posterior às operações e anterior à venda.", "用途変更は既存取引以降、販売前の日付にしてください。"});
    EXPECT_FALSE(workFolderLeft());
}

TEST_F(VehicleLifecycleTest, StockToBusinessAssetAndUndo) {
    stockCar();
    const core::CivilDate use = civil(2026, 6, 10);
    // The asset must take over the full stock value. 1,000,000 leaves out the 50,000 of costs and
    // is refused; 1,050,000 is accepted below.
    expectPair(refusalPair([&] { life.saveVehicleAsset(car, assetFor(1'000'000, use), false); }),
               {"Use o custo atual do estoque como custo do bem e uma data posterior aos gastos. Não some um novo pagamento.",
                "現在の在庫原価を資産の取得価額に使用し、費用登録以降の使用開始日を指定してください。新たな支払いは計上しません。"});
    const FixedAsset asset = assetFor(1'050'000, use);
    life.saveVehicleAsset(car, asset, false);
    const Vehicle business = reread();
    EXPECT_EQ(business.purpose, VehiclePurpose::business);
    EXPECT_EQ(business.assetId, asset.id);
    // Refers into the local `business`, which the undo does not reload, so the marker's name can
    // still be read from it at the end of the test.
    const Json& event = business.events.back();
    EXPECT_EQ(event["basis"], 1'050'000);
    EXPECT_EQ(event["afterAssetId"], asset.id);
    // Null because the car had no asset before the change. The undo then has nothing to restore
    // and deletes the new asset instead.
    EXPECT_TRUE(event["beforeAsset"].is_null());
    // The marker takes out of stock exactly what the asset takes in, so the 1,050,000 is not
    // counted twice.
    EXPECT_EQ(stored(event["markers"][0])["amount"], -1'050'000);
    EXPECT_EQ(stockAt(at(2026, 6, 11)), 0);
    EXPECT_EQ(ledger.readAssets().size(), 1u);

    // An edit of the asset after the change blocks the undo.
    FixedAsset edited = ledger.readAssets().front();
    edited.notes = "placa nova";
    ledger.saveAsset(edited);
    expectPair(refusalPair([&] { life.undoVehiclePurpose(business); }),
               {"O bem foi alterado depois da mudança. Preserve as alterações e confira o cadastro antes de desfazer.",
                "用途変更後に資産が変更されています。変更を維持し、資産情報を確認してください。"});
    // Putting the notes back is enough for the undo to pass, so the check goes by what the asset
    // contains and not by whether it was saved again.
    edited.notes.clear();
    ledger.saveAsset(edited);

    life.undoVehiclePurpose(business);
    EXPECT_EQ(reread(), car);
    EXPECT_TRUE(app::Ledger::isDeleted(stored(asset.id)));
    EXPECT_TRUE(app::Ledger::isDeleted(stored(event["markers"][0])));
    EXPECT_EQ(stockAt(at(2026, 6, 11)), 1'050'000);
}

TEST_F(VehicleLifecycleTest, BusinessToPrivateDisposesOfTheAssetAndUndoRestoresIt) {
    const Vehicle van = vehicleOf('e', VehiclePurpose::personal, "Hiace");
    save(van);
    FixedAsset asset = assetFor(2'000'000, civil(2026, 2, 1));
    // The last argument asks for a payment to be registered. A private car is already owned, so
    // its transfer to the business must not be booked as a purchase.
    expectPair(refusalPair([&] { life.saveVehicleAsset(van, asset, true); }),
               {"A transferência do carro particular não é uma nova compra. Desative o pagamento.",
                "私用車の転用は新たな購入ではありません。支払い登録を解除してください。"});
    life.saveVehicleAsset(van, asset, false);
    Vehicle business = storedVehicle(van.id);
    EXPECT_EQ(business.events.back()["note"], "Transferência para uso profissional");
    // Kept for the comparison after the undo, because the next change rewrites this same record
    // with the disposal.
    const Json before = stored(asset.id);

    life.changeVehiclePurpose(business, VehiclePurpose::personal, core::DateTime::local(2026, 9, 30), 1'200'000, "");
    const FixedAsset disposed = FixedAsset::fromJson(stored(asset.id));
    EXPECT_EQ(disposed.disposalDate, civil(2026, 9, 30));
    EXPECT_EQ(disposed.disposalReason, "Transferência para uso particular");
    EXPECT_EQ(disposed.saleValue, 1'200'000);
    // The vehicle keeps its link to the disposed asset.
    EXPECT_EQ(storedVehicle(van.id).assetId, asset.id);

    life.undoVehiclePurpose(storedVehicle(van.id));
    // The comparison uses the asset's hash, so the restored record has to match in what the hash
    // covers and not in its raw text.
    EXPECT_EQ(app::vehicleAssetHash(stored(asset.id)), app::vehicleAssetHash(before));
    EXPECT_EQ(storedVehicle(van.id), business);
    // `business` can be used without rereading, because the check above has just shown that the
    // stored vehicle equals it. This second undo takes back the transfer to business use.
    life.undoVehiclePurpose(business);
    EXPECT_EQ(storedVehicle(van.id), van);
}

TEST_F(VehicleLifecycleTest, AWriterMeanwhileFailsTheCommitAndNothingIsMerged) {
    save(car);
    const Vehicle other = vehicleOf('8', VehiclePurpose::customer);
    // The callback writes vehicle '7' to the ledger of the transaction, while `book` writes
    // vehicle '8' straight to the real one. The book has then changed since the transaction began,
    // so the commit is refused as a whole: '8' stays and '7' never arrives.
    EXPECT_THROW(life.batch([&](app::Ledger& work) {
        app::VehicleLedger(work).saveVehicle(vehicleOf('7', VehiclePurpose::customer));
        book.saveVehicle(other);
    }),
                 app::Refusal);
    EXPECT_TRUE(exists(other.id));
    EXPECT_FALSE(exists(vehicleName('7')));
    EXPECT_FALSE(workFolderLeft());
}

TEST_F(VehicleLifecycleTest, LeftoverWorkFoldersGoAtTheNextTransaction) {
    save(car);
    // Named like the folder of an interrupted transaction and given a file, so the cleanup has to
    // remove a folder that is not empty.
    const fs::path leftover = root_ / (".vehicle-transaction-" + hex('e'));
    fs::create_directories(leftover);
    std::ofstream(leftover / "x.json") << "{}";
    life.saveOpeningVehicle(vehicleOf('b', VehiclePurpose::resale), 100, 2026);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(exists(vehicleName('b')));
}

// Large books start each transaction from the folder prepared after the one
// before: the operations, refusals and undos come out as from the data.
TEST_F(VehicleLifecycleTest, TheWorkPreparedAheadOfLargeBooksChangesNothingOfTheResults) {
    // A threshold of 1 makes even this small book count as large. The old value is read by the
    // member initialiser, before the constructor body changes it, and is put back even when the
    // test stops early.
    struct EveryBookLarge {
        std::size_t before = app::transaction_ahead::threshold();
        EveryBookLarge() { app::transaction_ahead::setThreshold(1); }
        ~EveryBookLarge() {
            // Work still being prepared in the background must end before the threshold goes back,
            // or it would run on into the next test.
            app::transaction_ahead::waitIdle();
            app::transaction_ahead::setThreshold(before);
        }
    } large;
    stockCar();
    EXPECT_EQ(stockAt(at(2026, 6, 11)), 1'050'000);
    const FixedAsset asset = assetFor(1'050'000, civil(2026, 6, 10));
    life.saveVehicleAsset(car, asset, false);
    EXPECT_EQ(stockAt(at(2026, 6, 11)), 0);
    // Records written outside the transactions in between are seen.
    FixedAsset edited = ledger.readAssets().front();
    edited.notes = "placa nova";
    ledger.saveAsset(edited);
    expectPair(refusalPair([&] { life.undoVehiclePurpose(reread()); }),
               {"O bem foi alterado depois da mudança. Preserve as alterações e confira o cadastro antes de desfazer.",
                "用途変更後に資産が変更されています。変更を維持し、資産情報を確認してください。"});
    edited.notes.clear();
    ledger.saveAsset(edited);
    life.undoVehiclePurpose(reread());
    EXPECT_EQ(reread(), car);
    EXPECT_TRUE(app::Ledger::isDeleted(stored(asset.id)));

    life.changeVehiclePurpose(car, VehiclePurpose::personal, core::DateTime::local(2026, 6, 10), 900'000, "");
    const Entry cost = operationOf(reread(), "cost", 3000, at(2026, 6, 12));
    record({cost});
    expectPair(refusalPair([&] { life.undoVehiclePurpose(reread()); }),
               {"Existem operações depois da mudança. Exclua essas operações antes de desfazer.",
                "用途変更後の取引があります。先にその取引を削除してください。"});
    // A writer beside the transaction still fails its commit.
    EXPECT_THROW(life.batch([&](app::Ledger& work) {
        app::VehicleLedger(work).saveVehicle(vehicleOf('7', VehiclePurpose::customer));
        book.saveVehicle(vehicleOf('8', VehiclePurpose::customer));
    }),
                 app::Refusal);
    EXPECT_FALSE(exists(vehicleName('7')));
    book.deleteVehicleOperation(cost.id);
    life.undoVehiclePurpose(reread());
    EXPECT_EQ(reread(), car);
    EXPECT_EQ(stockAt(at(2026, 6, 11)), 1'050'000);
    // Only the purchase and the first cost are left. The entries of the undone changes and the
    // deleted cost of 3000 are not listed.
    EXPECT_EQ(entries().size(), 2u);
}

// The same rules in a zone whose clocks change.
TEST_F(VehicleLifecycleTest, DatesInAZoneWithDaylightSaving) {
    const char* saved = std::getenv("TZ");
    // Copied at once, because `setenv` may make the pointer from `getenv` invalid.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // In Berlin the clocks go forward on 29 March 2026, so this day has 23 hours. Adding 24 hours
    // to midnight would end at 01:00 on 30 March; the end of the day has to come from the
    // calendar.
    EXPECT_EQ(app::vehicleEffectiveDate(core::DateTime::local(2026, 3, 29)).toIso8601String(), "2026-03-29T23:59:59.999");
    stockCar();
    life.changeVehiclePurpose(car, VehiclePurpose::personal, core::DateTime::local(2026, 3, 29), 500'000, "");
    life.changeVehiclePurpose(reread(), VehiclePurpose::resale, core::DateTime::local(2026, 3, 29), 400'000, "");
    EXPECT_EQ(reread().events.back()["date"], "2026-03-29T23:59:59.999001");
    const Vehicle opened = vehicleOf('9', VehiclePurpose::resale);
    life.saveOpeningVehicle(opened, 10, 2026);
    EXPECT_EQ(storedVehicle(opened.id).events[0]["date"], "2025-12-31T00:00:00.000");
    // The zone belongs to the whole process, so later tests would inherit it. A variable that was
    // not set is removed rather than left empty, since the two can mean different zones.
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

} // namespace

namespace {

TEST_F(VehicleLifecycleTest, TheUneditedProposalMatchesTheStockBoughtEarlierToday) {
    // Bought and prepared earlier today: the proposal and the save value the
    // stock at the same instant, so the proposal is accepted as it is.
    save(car);
    const core::DateTime now = core::DateTime::nowLocal();
    // One microsecond after midnight is still today but already past at practically every moment
    // the test can run.
    const core::DateTime earlier = core::startOfLocalDay(now).addMicroseconds(1);
    record({operationOf(car, "purchase", 800'000, earlier)});
    record({operationOf(car, "cost", 50'000, earlier, true)});
    const FixedAsset proposal =
        app::proposedVehicleAsset(car, entries(), app::Ledger::newAssetId(), core::DateTime::nowLocal());
    // 800,000 paid plus 50,000 of capitalised costs. The save accepts only the stock's full value,
    // so a proposal that left out today's entries would be refused.
    EXPECT_EQ(proposal.cost, 850'000);
    EXPECT_EQ(proposal.kind, "car");
    EXPECT_EQ(proposal.life, 6);
    EXPECT_EQ(proposal.purchaseDate, earlier.date());
    life.saveVehicleAsset(car, proposal, false);
    EXPECT_EQ(reread().purpose, VehiclePurpose::business);
}

TEST(MileageTest, GroupsOfThreeInTheLanguagesSeparator) {
    struct Case {
        const char* text;
        const char* portuguese;
        const char* japanese;
    };
    // Characters other than digits are dropped before grouping, as "12345 km" shows, and an empty
    // text stays empty.
    for (const Case& c : std::vector<Case>{{"1234567", "1.234.567", "1,234,567"}, {"123", "123", "123"},
                                           {"12345 km", "12.345", "12,345"}, {"", "", ""}}) {
        app::AppLanguage::select("pt");
        EXPECT_EQ(app::formatMileage(c.text), c.portuguese);
        app::AppLanguage::select("ja");
        EXPECT_EQ(app::formatMileage(c.text), c.japanese);
    }
    // The language is a global setting. The cases below expect dots, so it must be Portuguese
    // again after the loop.
    app::AppLanguage::select("pt");
    const app::MileageFormatter formatter;
    // The caret of the old text is at its end. The typed text has a caret with no selection, so
    // both ends get the same position.
    const auto edit = [&](std::u16string before, std::u16string after, int caret) {
        app::EditingValue old{before, int(before.size()), int(before.size())};
        app::EditingValue typed{after, caret, caret};
        return formatter.formatEditUpdate(old, typed);
    };
    // Eight digits are the limit: the ninth is rejected and the old text stays.
    const app::EditingValue ninth = edit(u"12.345.678", u"12.345.6789", 11);
    EXPECT_EQ(ninth.text, u"12.345.678");
    const app::EditingValue middle = edit(u"12.345", u"129.345", 3);
    EXPECT_EQ(middle.text, u"129.345");
    EXPECT_EQ(middle.selectionExtent, 3);
    const app::EditingValue grows = edit(u"12.345", u"192.345", 2);
    EXPECT_EQ(grows.text, u"192.345");
    EXPECT_EQ(grows.selectionExtent, 2);
    // The caret keeps its place among the digits, not among the characters. Three digits, 127,
    // stand before it; after regrouping they read "1.27", so it moves from 3 to 4.
    const app::EditingValue regroup = edit(u"123.456", u"1273.456", 3);
    EXPECT_EQ(regroup.text, u"1.273.456");
    EXPECT_EQ(regroup.selectionExtent, 4);
}

} // namespace
