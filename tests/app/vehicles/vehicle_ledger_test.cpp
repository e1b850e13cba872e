#include <functional>

#include "app/store/finance.h"
#include "app/vehicles/vehicle_account.h"
#include "vehicle_book_fixture.h"

namespace {

using namespace vehicle_test;
using app::Entry;
using app::Vehicle;
using app::VehicleLedger;
using app::VehiclePurpose;
using core::Json;

class VehicleLedgerTest : public VehicleBook {
protected:
    Vehicle stock = vehicleOf('a', VehiclePurpose::resale);
    Vehicle customer = vehicleOf('c', VehiclePurpose::customer, "Hilux do cliente");
    std::string bank = "conta-" + hex('1') + ".json";
    std::string card = "conta-" + hex('2') + ".json";

    void SetUp() override {
        save(stock);
        save(customer);
        app::MoneyAccount account;
        account.id = bank;
        account.name = "Banco";
        account.kind = app::AccountKind::bank;
        account.openingDate = core::DateTime::local(2026, 1, 1);
        ledger.saveAccount(account);
        account.id = card;
        account.name = "Cartão";
        account.kind = app::AccountKind::credit;
        ledger.saveAccount(account);
    }
    Entry onCredit(Entry entry, const std::string& accountId) {
        entry.accountId = accountId;
        entry.cashMovement = false;
        entry.dueDates = {core::DateTime::local(2026, 5, 31)};
        return entry;
    }
};

TEST_F(VehicleLedgerTest, FixedIdsForPurchaseAndSaleOrDisposal) {
    const std::string purchase = VehicleLedger::vehicleOperationId(stock.id, "purchase");
    EXPECT_EQ(purchase, "lancamento-" + core::wifiFingerprint(stock.id + ":purchase").substr(0, 32) + ".json");
    EXPECT_EQ(VehicleLedger::vehicleOperationId(stock.id, "disposal"), VehicleLedger::vehicleOperationId(stock.id, "sale"));
    EXPECT_NE(VehicleLedger::vehicleOperationId(stock.id, "cost"), VehicleLedger::vehicleOperationId(stock.id, "cost"));
    EXPECT_TRUE(app::isEntryId(purchase));
    EXPECT_TRUE(app::vehicleId(VehicleLedger::newVehicleId()));
}

TEST_F(VehicleLedgerTest, OperationRefusalsInBothLanguages) {
    record({operationOf(stock, "purchase", 1'000'000, at(2026, 3, 1))});
    Entry longText = operationOf(stock, "cost", 1000, at(2026, 3, 2));
    longText.description = std::string(161, 'x');
    Entry future = operationOf(stock, "cost", 1000, core::DateTime::nowLocal().addMicroseconds(1'000'000));
    Entry zeroSale = operationOf(stock, "sale", 0, at(2026, 4, 1));
    Entry capitalisedIncome = operationOf(customer, "service", 5000, at(2026, 3, 2));
    capitalisedIncome.vehicleStockCost = true;
    Entry customerStockCost = operationOf(customer, "cost", 5000, at(2026, 3, 2), true);
    Entry costBeforePurchase = operationOf(stock, "cost", 5000, at(2026, 2, 1));
    Entry saleOnCustomer = operationOf(customer, "sale", 5000, at(2026, 3, 2));
    Entry depositCash = operationOf(stock, "sale", 1'200'000, at(2026, 4, 1));
    depositCash.accountId = bank;
    Entry cardIncome = onCredit(operationOf(customer, "service", 5000, at(2026, 3, 2)), card);
    Entry beforeOpening = onCredit(operationOf(customer, "cost", 5000, at(2026, 3, 2)), bank);
    beforeOpening.date = core::DateTime::local(2025, 12, 31, 10);

    struct Case {
        const char* label;
        std::vector<Entry> operations;
        std::map<std::string, std::int64_t> deposits;
        Pair expected;
    };
    const Pair check{"Confira a ficha, o valor e a data da operação.", "車両、金額、取引日を確認してください。"};
    const Pair treatment{"Confira o tratamento contábil do gasto.", "費用の会計処理を確認してください。"};
    const std::vector<Case> cases = {
        {"description of 161 characters", {longText}, {}, check},
        {"a date one second ahead", {future}, {}, check},
        {"a sale of 0", {zeroSale}, {}, check},
        {"the purchase again",
         {operationOf(stock, "purchase", 1'000'000, at(2026, 3, 1))},
         {},
         {"Esta operação já foi salva. Atualize a ficha; não será criado outro lançamento.",
          "この取引は保存済みです。台帳を更新してください。"}},
        {"a purchase for a customer's vehicle",
         {operationOf(customer, "purchase", 1000, at(2026, 3, 1))},
         {},
         {"Compra de estoque inválida.", "在庫仕入が無効です。"}},
        {"a sale of a customer's vehicle",
         {saleOnCustomer},
         {},
         {"Registre a compra antes da venda e confira a data da entrega.", "販売前に仕入を登録し、引渡日を確認してください。"}},
        {"a capitalised income", {capitalisedIncome}, {}, treatment},
        {"a capitalised cost on a customer's vehicle", {customerStockCost}, {}, treatment},
        {"a cost before the purchase",
         {costBeforePurchase},
         {},
         {"A operação deve ser posterior à compra do veículo.", "仕入日以降の取引日を指定してください。"}},
        {"a down payment paid in cash",
         {depositCash},
         {{depositCash.id, 1000}},
         {"Confira a entrada paga e a conta.", "頭金と口座を確認してください。"}},
        {"a credit card for an income",
         {cardIncome},
         {},
         {"Confira a conta e sua data inicial. Cartão de crédito deve ficar a pagar, sem entrada nesta tela; "
          "quite pela conta de origem em Contas e pagamentos.",
          "口座と開始日を確認してください。クレジットカードは後払い・頭金0で登録し、後で口座・支払いから決済してください。"}},
        {"a date before the account opened",
         {beforeOpening},
         {},
         {"Confira a conta e sua data inicial. Cartão de crédito deve ficar a pagar, sem entrada nesta tela; "
          "quite pela conta de origem em Contas e pagamentos.",
          "口座と開始日を確認してください。クレジットカードは後払い・頭金0で登録し、後で口座・支払いから決済してください。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Pair got = refusalPair([&] { record(c.operations, c.deposits); });
        EXPECT_EQ(got.portuguese, c.expected.portuguese);
        EXPECT_EQ(got.japanese, c.expected.japanese);
    }
}

TEST_F(VehicleLedgerTest, SaleOrderRules) {
    // Operations of one call do not see each other: the purchase goes first.
    record({operationOf(stock, "purchase", 1'000'000, at(2026, 3, 1))});
    record({operationOf(stock, "cost", 50'000, at(2026, 3, 5), true)});
    const Pair beforeCosts = refusalPair([&] { record({operationOf(stock, "sale", 1'200'000, at(2026, 3, 4))}); });
    EXPECT_EQ(beforeCosts.portuguese, "A data de venda não pode ficar antes dos gastos já registrados.");
    EXPECT_EQ(beforeCosts.japanese, "登録済みの費用より前の販売日は指定できません。");

    record({operationOf(stock, "sale", 1'200'000, at(2026, 4, 1))});
    // Same instant as the sale: still stock; a day later: a period expense.
    record({operationOf(stock, "cost", 1000, at(2026, 4, 1), true)});
    const Pair afterSale = refusalPair([&] { record({operationOf(stock, "cost", 1000, at(2026, 4, 2), true)}); });
    EXPECT_EQ(afterSale.portuguese, "Depois da venda, registre o gasto como despesa do período.");
    EXPECT_EQ(afterSale.japanese, "販売後の費用は当期費用として登録してください。");
    Entry disposal = operationOf(stock, "disposal", 0, at(2026, 4, 3));
    disposal.id = VehicleLedger::vehicleOperationId(stock.id, "cost"); // a fresh id, to reach the duplicate check
    const Pair twice = refusalPair([&] { record({disposal}); });
    EXPECT_EQ(twice.portuguese, "Esta ficha já possui essa compra ou venda.");
    EXPECT_EQ(twice.japanese, "この台帳には仕入または販売が登録済みです。");
}

TEST_F(VehicleLedgerTest, DisposalOfZeroAndServiceNeverTouchStock) {
    record({operationOf(stock, "purchase", 300'000, at(2026, 3, 1))});
    record({operationOf(stock, "disposal", 0, at(2026, 3, 2)), operationOf(customer, "service", 8000, at(2026, 3, 2))});
    EXPECT_EQ(app::vehicleInventory(entries(), at(2026, 3, 3)), 0);
    EXPECT_EQ(app::VehicleAccount(customer, entries()).revenue(), 8000);
}

TEST_F(VehicleLedgerTest, StoredOperationKeepsTheRecordShape) {
    Entry sale = onCredit(operationOf(stock, "purchase", 1'000'000, at(2026, 3, 1)), bank);
    sale.contact = "  Leilão Sul ";
    sale.dueDates = {core::DateTime::local(2026, 4, 30)};
    record({sale}, {{sale.id, 100'000}});
    const Json entry = stored(sale.id);
    std::vector<std::string> keys;
    for (const auto& item : entry.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"description", "amount", "isIncome", "date", "usage", "contact", "category",
                                              "activityId", "accountId", "cashMovement", "accountAmount", "dueDates",
                                              "reconciled", "vehicleId", "vehicleKind", "vehicleStockCost",
                                              "wifiRevision"}));
    EXPECT_EQ(entry["contact"], "Leilão Sul");
    EXPECT_EQ(entry["date"], at(2026, 3, 1).toUtc().toIso8601String());
    const Json movement = stored(app::depositMovementId(sale.id));
    EXPECT_EQ(movement["amount"], 100'000);
    EXPECT_EQ(movement["entryId"], sale.id);
    EXPECT_EQ(movement["note"], "Entrada da operação do veículo");
    EXPECT_TRUE(exists(app::Contact{"Leilão Sul", false, std::nullopt}.id()));
}

TEST_F(VehicleLedgerTest, OneNewContactForTwoOperationsButCustomerAndSupplierApart) {
    Entry purchase = operationOf(stock, "purchase", 500'000, at(2026, 3, 1));
    purchase.contact = "Auto Mori";
    Entry cost = operationOf(stock, "cost", 9000, at(2026, 3, 2));
    cost.contact = "auto mori";
    Entry service = operationOf(customer, "service", 7000, at(2026, 3, 2));
    service.contact = "Auto Mori";
    record({purchase});
    record({cost, service});
    EXPECT_EQ(stored(cost.id)["contact"], "Auto Mori");
    EXPECT_EQ(ledger.readContacts().size(), 2u);
}

TEST_F(VehicleLedgerTest, DeletedPurchaseAndDepositComeBackWithHigherRevisions) {
    Entry purchase = onCredit(operationOf(stock, "purchase", 1'000'000, at(2026, 3, 1)), bank);
    record({purchase}, {{purchase.id, 100'000}});
    const std::string movement = app::depositMovementId(purchase.id);
    ledger.deleteMovement(movement);
    book.deleteVehicleOperation(purchase.id);
    const std::int64_t entryTomb = stored(purchase.id)["wifiRevision"].get<std::int64_t>();
    // A tombstone revision far ahead of the clock: a new save must go past it.
    Json moved = stored(movement);
    moved["wifiRevision"] = entryTomb + 10'000'000'000LL;
    app::RecordFolder::replaceFile(ledger.directory(), movement, core::compactJson(moved));

    record({purchase}, {{purchase.id, 100'000}});
    EXPECT_GT(stored(purchase.id)["wifiRevision"].get<std::int64_t>(), entryTomb);
    EXPECT_GT(stored(movement)["wifiRevision"].get<std::int64_t>(), entryTomb + 10'000'000'000LL);
    EXPECT_FALSE(app::Ledger::isDeleted(stored(movement)));
}

TEST_F(VehicleLedgerTest, TradeInEndToEnd) {
    record({operationOf(stock, "purchase", 1'000'000, at(2026, 3, 1))});
    Vehicle taken = vehicleOf('b', VehiclePurpose::resale, "Fit trocado");
    Entry sale = operationOf(stock, "sale", 1'500'000, at(2026, 4, 1));
    sale.contact = "Tanaka";
    sale.accountId = bank;
    sale.accountAmount = 1'100'000;
    sale.cashMovement = false;
    sale.dueDates = {core::DateTime::local(2026, 5, 31)};
    sale.tradeGroup = core::wifiFingerprint("trade:" + sale.id).substr(0, 32);
    Entry in = operationOf(taken, "purchase", 400'000, at(2026, 4, 1));
    in.contact = "Tanaka";
    in.accountAmount = 0;
    in.tradeGroup = sale.tradeGroup;

    Entry oneYenOff = in;
    oneYenOff.amount = 399'999;
    EXPECT_EQ(refusalPair([&] { record({sale, oneYenOff}, {}, {taken}); }).japanese, "下取り金額を確認してください。");
    EXPECT_EQ(refusalPair([&] { record({sale}); }).portuguese,
              "Troca inválida. Confira a venda e a compra do veículo recebido.");

    record({sale, in}, {{sale.id, 200'000}}, {taken});
    EXPECT_EQ(storedVehicle(taken.id), taken);
    EXPECT_EQ(app::vehicleInventory(entries(), at(2026, 4, 2)), 400'000);
    EXPECT_EQ(stored(app::depositMovementId(sale.id))["amount"], 200'000);

    // Paid part first, then the trade goes as a whole.
    EXPECT_EQ(messageOf([&] { book.deleteVehicleOperation(sale.id); }),
              "Estorne primeiro as quitações em Contas e pagamentos.");
    ledger.deleteMovement(app::depositMovementId(sale.id));
    book.deleteVehicleOperation(sale.id);
    EXPECT_TRUE(app::Ledger::isDeleted(stored(sale.id)));
    EXPECT_TRUE(app::Ledger::isDeleted(stored(in.id)));
    EXPECT_EQ(app::vehicleInventory(entries(), at(2026, 4, 2)), 1'000'000);
}

TEST_F(VehicleLedgerTest, DeletionRules) {
    const Entry purchase = operationOf(stock, "purchase", 1'000'000, at(2026, 3, 1));
    const Entry cost = operationOf(stock, "cost", 5000, at(2026, 3, 2));
    record({purchase});
    record({cost});
    EXPECT_EQ(refusalPair([&] { book.deleteVehicleOperation(purchase.id); }).japanese,
              "仕入を削除する前に、この台帳の費用と販売を削除してください。");
    EXPECT_EQ(refusalPair([&] { book.deleteVehicle(stock.id); }).portuguese,
              "A ficha tem operações no Histórico. Exclua as operações antes de remover a ficha.");
    const Pair purposeChanged = refusalPair([&] {
        Vehicle moved = stock;
        moved.purpose = VehiclePurpose::customer;
        book.saveVehicle(moved);
    });
    EXPECT_EQ(purposeChanged.portuguese, "O uso da ficha não pode mudar depois de registrar operações.");
    EXPECT_EQ(purposeChanged.japanese, "取引登録後に台帳の用途は変更できません。");
    Vehicle noted = stock;
    noted.notes = "Pneus novos";
    book.saveVehicle(noted);

    // Through the deletion of an entry of the books.
    book.deleteEntry(cost.id);
    book.deleteEntry(purchase.id);
    book.deleteVehicleOperation("lancamento-" + hex('9') + ".json"); // absent: nothing happens
    book.deleteVehicle(stock.id);
    EXPECT_TRUE(app::Ledger::isDeleted(stored(stock.id)));
    EXPECT_EQ(refusalPair([&] { book.saveVehicle(noted); }).japanese, "この車両台帳は削除されています。");
    EXPECT_EQ(book.readVehicles().size(), 1u);
}

} // namespace
