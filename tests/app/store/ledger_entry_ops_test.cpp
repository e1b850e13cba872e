/*
 * Covers adding, editing, completing and deleting ledger entries, and above all the edits a Ledger
 * must refuse because an account, settlement, asset or vehicle depends on the entry. The fixture
 * gives each test a fresh folder and writes those related records as raw JSON, so a test can set
 * up states without going through the ledger's own operations. Refusals are checked by their full
 * message and by a snapshot showing that no file changed. The messages are Portuguese unless a
 * test selects another language; that choice is shared by the whole process, so it has to be put
 * back afterwards.
 */
#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "app/store/fixed_asset.h"
#include "app/store/finance.h"
#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "core/errors.h"
#include "ledger_test_support.h"

namespace {

using app::AccountKind;
using app::Entry;
using app::Ledger;
using app::Usage;
using namespace ledger_test;

// This text and the three below are compared in full with what the refusal says, so a change of
// wording in the Portuguese message must be made here too.
const char* const kAccountMessage =
    "Confira a conta, sua data inicial e a forma de pagamento. Cartão de crédito deve ser registrado a pagar.";
const char* const kSettlementMessage =
    "Esta operação já tem quitações. O tipo e a forma de pagamento não mudam, o valor não pode ficar abaixo do que "
    "foi quitado e a data não pode passar da primeira quitação. Estorne as quitações em Contas e pagamentos para "
    "alterar.";
const char* const kAssetMessage =
    "Este pagamento está ligado a um bem. Ele continua como despesa e o valor não pode ficar abaixo do que foi "
    "atribuído ao bem. Ajuste o vínculo em Bens e depreciação.";
const char* const kVehicleMessage =
    "Este lançamento pertence à ficha de um veículo. Aqui é possível alterar descrição, nome e atividade; tipo, valor, "
    "data, pagamento e classificação são alterados na ficha do veículo.";

// Member order matters: ledger is initialised from temp.path(), so temp must be declared first. It
// is then also destroyed last, after the ledger that uses the folder.
class EntryOps : public ::testing::Test {
protected:
    TempFolder temp;
    Ledger ledger{temp.path()};

    // Leaves cashMovement at its default, which means paid at once, and names no account or
    // contact. A test that needs credit must clear the flag and also give due dates.
    static Entry expense(std::int64_t amount, const core::DateTime& date = core::DateTime::local(2026, 3, 10)) {
        Entry entry;
        entry.description = "Compra";
        entry.amount = amount;
        entry.isIncome = false;
        entry.date = date;
        return entry;
    }

    // Writes the file directly, so it can produce archived or deleted accounts. The digit fixes
    // the file name: calling it again with the same digit replaces that account, which is how a
    // test archives one after an entry uses it. The opening date is 1 January 2026, so entries
    // dated earlier do not fit.
    std::string account(char digit, AccountKind kind, Usage usage = Usage::commercial, bool archived = false,
                        bool shared = false, bool deleted = false) {
        app::MoneyAccount account;
        account.id = "conta-" + hexId(digit) + ".json";
        account.name = std::string("Conta ") + digit;
        account.kind = kind;
        account.usage = usage;
        account.openingDate = core::DateTime::local(2026, 1, 1);
        account.archived = archived;
        account.shared = shared;
        core::Json record = account.toJson();
        if (deleted) record["wifiDeleted"] = true;
        writeText(temp.path() / account.id, core::compactJson(record));
        return account.id;
    }

    // Records a payment against an entry. Calling it again with the same digit and deleted set
    // overwrites the movement, which stands for reversing the settlement.
    void settle(char digit, const std::string& entryId, std::int64_t amount, const core::DateTime& date,
                const std::string& accountId, bool deleted = false) {
        app::MoneyMovement movement;
        movement.id = "movimento-" + hexId(digit) + ".json";
        movement.accountId = accountId;
        movement.entryId = entryId;
        movement.amount = amount;
        movement.date = date;
        core::Json record = movement.toJson();
        if (deleted) record["wifiDeleted"] = true;
        writeText(temp.path() / movement.id, core::compactJson(record));
    }

    // The cost is independent of the entry's amount and may be higher, as when one payment covers
    // part of the asset.
    void linkAsset(char digit, const std::string& entryId, std::int64_t cost) {
        app::FixedAsset asset;
        asset.id = "bem-" + hexId(digit) + ".json";
        asset.name = "Computador";
        asset.kind = "computer";
        asset.cost = cost;
        asset.purchaseDate = core::CivilDate{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{10}};
        asset.useDate = asset.purchaseDate;
        asset.life = 4;
        asset.purchaseEntryIds = {entryId};
        writeText(temp.path() / asset.id, core::compactJson(asset.toJson()));
    }

    core::Json stored(const std::string& id) { return readJson(temp.path() / id); }

    // Only app::Refusal is caught, so another exception type escapes and fails the test.
    // ADD_FAILURE does not stop the function, so the folder is compared even when the action was
    // wrongly accepted. The snapshot is taken on each call, which lets earlier accepted changes
    // stay in the folder.
    template <class F>
    void expectRefusal(F action, const std::string& message) {
        const auto before = snapshot(temp.path());
        try {
            action();
            ADD_FAILURE() << "accepted; expected: " << message;
        } catch (const app::Refusal& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_EQ(snapshot(temp.path()), before) << "a refusal wrote something";
    }
};

// Returns the keys in the order the object holds them. The expected lists are not alphabetical, so
// these comparisons need core::Json to keep insertion order.
std::vector<std::string> keysOfLedgerEntryOps(const core::Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

TEST_F(EntryOps, AddWritesTheRecordInItsKeyOrder) {
    Entry entry = expense(1500, core::DateTime::local(2026, 1, 5));
    // An id set by the caller is replaced: the ledger picks its own, and it must have the entry
    // pattern.
    entry.id = "ignored";
    const Entry added = ledger.addEntry(entry);
    ASSERT_TRUE(Ledger::isLanEntryId(added.id));
    const core::Json record = stored(added.id);
    // Unset optionals such as contact and category are left out, but accountId is written even
    // when it is null.
    EXPECT_EQ(keysOfLedgerEntryOps(record), (std::vector<std::string>{"description", "usage", "amount", "isIncome", "date", "accountId",
                                                        "cashMovement", "dueDates", "reconciled", "wifiRevision"}));
    // Midnight on 5 January local time is stored as 15:00 UTC on the 4th. The returned entry is in
    // UTC too, yet equals the local date given because both are the same moment.
    EXPECT_EQ(record.at("date"), "2026-01-04T15:00:00.000Z");
    EXPECT_TRUE(record.at("accountId").is_null());
    EXPECT_TRUE(added.date.isUtc());
    EXPECT_EQ(added.date, entry.date);

    Entry full = expense(3, core::DateTime::local(2026, 1, 5));
    full.contact = " Loja ";
    full.category = "消耗品費";
    full.activityId = "local-x";
    full.cashMovement = false;
    full.dueDates = {core::DateTime::local(2026, 2, 10), core::DateTime::local(2026, 3, 10)};
    full.accountAmount = 2;
    full.businessPercent = 50;
    const Entry second = ledger.addEntry(full);
    const core::Json fullRecord = stored(second.id);
    EXPECT_EQ(keysOfLedgerEntryOps(fullRecord),
              (std::vector<std::string>{"description", "usage", "contact", "category", "activityId", "amount", "isIncome",
                                        "date", "accountId", "cashMovement", "dueDates", "reconciled", "accountAmount",
                                        "businessPercent", "wifiRevision"}));
    // Due dates, unlike the entry's own date, are stored as local time without a Z and are not
    // shifted to UTC.
    EXPECT_EQ(fullRecord.at("dueDates"), core::Json({"2026-02-10T00:00:00.000", "2026-03-10T00:00:00.000"}));
    // The named supplier now has a record.
    ASSERT_EQ(ledger.readContacts().size(), 1u);
    EXPECT_EQ(ledger.readContacts()[0].name, "Loja");
}

TEST_F(EntryOps, AddRefusesUnfitAccountsAndInvalidRecords) {
    const std::string cash = account('1', AccountKind::cash);
    const std::string archived = account('2', AccountKind::bank, Usage::commercial, true);
    const std::string personal = account('3', AccountKind::bank, Usage::personal);
    const std::string sharedPersonal = account('4', AccountKind::bank, Usage::personal, false, true);
    const std::string card = account('5', AccountKind::credit);
    const std::string deleted = account('6', AccountKind::bank, Usage::commercial, false, false, true);
    // Each change is applied to a fresh expense of 1000 dated 10 March 2026, so one case cannot
    // influence the entry of the next.
    struct Case {
        const char* name;
        std::function<void(Entry&)> change;
        const char* message; // nullptr: accepted
    };
    // The lambdas hold the account ids by reference, so those strings must outlive this table.
    const std::vector<Case> cases = {
        {"cash account", [&](Entry& e) { e.accountId = cash; }, nullptr},
        {"archived", [&](Entry& e) { e.accountId = archived; }, kAccountMessage},
        {"other usage", [&](Entry& e) { e.accountId = personal; }, kAccountMessage},
        {"shared other usage", [&](Entry& e) { e.accountId = sharedPersonal; }, nullptr},
        {"before opening", [&](Entry& e) { e.accountId = cash; e.date = core::DateTime::local(2025, 12, 31); },
         kAccountMessage},
        {"card paid at once", [&](Entry& e) { e.accountId = card; }, kAccountMessage},
        {"card income on credit",
         [&](Entry& e) {
             // Differs from the accepted case below by isIncome alone: credit terms are not
             // enough, since a card takes no income.
             e.accountId = card;
             e.isIncome = true;
             e.cashMovement = false;
             e.dueDates = {core::DateTime::local(2026, 4, 1)};
         },
         kAccountMessage},
        {"card expense on credit",
         [&](Entry& e) {
             // With payment deferred and a due date given, the same card account is accepted.
             e.accountId = card;
             e.cashMovement = false;
             e.dueDates = {core::DateTime::local(2026, 4, 1)};
         },
         nullptr},
        {"deleted account", [&](Entry& e) { e.accountId = deleted; }, kAccountMessage},
        {"account path outside", [&](Entry& e) { e.accountId = "../conta-" + hexId('1') + ".json"; },
         "Conta ou pagamento inválido."},
        {"business percent 0", [&](Entry& e) { e.businessPercent = 0; }, "Lançamento inválido."},
        {"on credit without due dates", [&](Entry& e) { e.cashMovement = false; }, "Parcelas inválidas."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entry entry = expense(1000);
        c.change(entry);
        if (c.message) {
            expectRefusal([&] { ledger.addEntry(entry); }, c.message);
        } else {
            EXPECT_NO_THROW(ledger.addEntry(entry));
        }
    }
    // An account with no file at all gives a file error, whereas a deleted account still has its
    // record and is turned down with a refusal.
    Entry missing = expense(1000);
    missing.accountId = "conta-" + hexId('9') + ".json";
    EXPECT_THROW(ledger.addEntry(missing), core::FileSystemException);
}

TEST_F(EntryOps, AddRevivesTheDeletedContactItNames) {
    const app::Contact ana{"Ana", true, std::nullopt};
    ledger.addContact(ana);
    ledger.deleteContact(ana);
    Entry sale = expense(10);
    // Income files the contact as a customer, the kind that was deleted. An expense would name a
    // supplier and leave the deleted customer as it is.
    sale.isIncome = true;
    sale.contact = "ana";
    ledger.addEntry(sale);
    ASSERT_EQ(ledger.readContacts().size(), 1u);
    // The revived record takes the spelling of the new entry, "ana", and not the "Ana" it had
    // before the deletion.
    EXPECT_EQ(ledger.readContacts()[0].name, "ana");
}

TEST_F(EntryOps, UpdateRefusesWrongIdsDeletedAndOtherProfile) {
    Entry bad = expense(1);
    bad.id = "../lancamento-" + hexId('a') + ".json";
    // Written out instead of using EXPECT_THROW because the rejected id carried by the exception
    // is checked too. A malformed id is an ArgumentError, not a Refusal meant for the user.
    try {
        ledger.updateEntry(bad);
        ADD_FAILURE();
    } catch (const core::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Identificador inválido.");
        EXPECT_EQ(e.value(), bad.id);
    }
    EXPECT_THROW(ledger.deleteEntry("x"), core::ArgumentError);
    EXPECT_THROW(ledger.completeEntry("x", std::nullopt, std::nullopt), core::ArgumentError);

    Entry entry = ledger.addEntry(expense(100));
    // Starts from the stored entry and changes nothing but the usage, so the profile is the sole
    // cause of the refusal.
    Entry personal = entry;
    personal.usage = Usage::personal;
    expectRefusal([&] { ledger.updateEntry(personal); }, "Lançamento de outro perfil.");
    ledger.deleteEntry(entry.id);
    expectRefusal([&] { ledger.updateEntry(entry); }, "Lançamento excluído.");
    expectRefusal([&] { ledger.completeEntry(entry.id, std::string("a"), std::nullopt); }, "Lançamento excluído.");
}

TEST_F(EntryOps, VehicleOperationsChangeOnlyDescriptionContactAndActivity) {
    const Entry entry = ledger.addEntry(expense(5000));
    core::Json record = stored(entry.id);
    // The vehicle keys are added to the file by hand, and entry was taken before that. The ledger
    // therefore has to recognise a vehicle operation from the stored record, not from the Entry
    // passed in.
    record["vehicleId"] = "veiculo-" + hexId('7') + ".json";
    record["vehicleKind"] = "cost";
    record["vehicleStockCost"] = true;
    writeText(temp.path() / entry.id, core::compactJson(record));

    Entry renamed = entry;
    renamed.description = "Peças do motor";
    renamed.contact = "Auto Peças";
    EXPECT_EQ(ledger.updateEntry(renamed).description, "Peças do motor");
    EXPECT_EQ(stored(entry.id).at("vehicleKind"), "cost");

    // Copied from the accepted edit, so one field differs from the file: 4999 against the stored
    // 5000.
    Entry amount = renamed;
    amount.amount = 4999;
    expectRefusal([&] { ledger.updateEntry(amount); }, kVehicleMessage);
    Entry category = renamed;
    category.category = "修繕費";
    expectRefusal([&] { ledger.updateEntry(category); }, kVehicleMessage);
}

TEST_F(EntryOps, SettledEntryKeepsKindPaymentAmountAndDay) {
    const std::string bank = account('1', AccountKind::bank);
    Entry credit = expense(5000, core::DateTime::local(2026, 3, 10, 15));
    credit.cashMovement = false;
    credit.dueDates = {core::DateTime::local(2026, 4, 10)};
    const Entry entry = ledger.addEntry(credit);
    // 3000 of the 5000 is settled on 12 March. These are the two limits the cases below probe from
    // both sides.
    settle('a', entry.id, 3000, core::DateTime::local(2026, 3, 12), bank);

    struct Case {
        const char* name;
        std::function<void(Entry&)> change;
        bool accepted;
    };
    // 3000 equals what was settled and passes, 2999 does not. Dates compare by day: 23:00 on the
    // 12th is later than the settlement's midnight but still accepted, while the 13th is refused.
    const std::vector<Case> cases = {
        {"amount equal to settled", [](Entry& e) { e.amount = 3000; }, true},
        {"amount below settled", [](Entry& e) { e.amount = 2999; }, false},
        {"date on the settlement day", [](Entry& e) { e.date = core::DateTime::local(2026, 3, 12, 23); }, true},
        {"date a day after the settlement", [](Entry& e) { e.date = core::DateTime::local(2026, 3, 13); }, false},
        {"into income", [](Entry& e) { e.isIncome = true; }, false},
        {"paid at once", [](Entry& e) { e.cashMovement = true; e.dueDates.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read again each time because accepted cases are saved: once the first has passed, the
        // later ones start from an amount of 3000. front() is enough, as the folder holds a single
        // entry.
        Entry edited = ledger.readEntries().front();
        c.change(edited);
        if (c.accepted) {
            EXPECT_NO_THROW(ledger.updateEntry(edited));
        } else {
            expectRefusal([&] { ledger.updateEntry(edited); }, kSettlementMessage);
        }
    }
    // The amount now equals the 3000 settled, but the edits leave the reconciled flag as it was.
    EXPECT_FALSE(stored(entry.id).at("reconciled").get<bool>());
}

TEST_F(EntryOps, AssetLinkedPaymentStaysAnExpenseOfItsShare) {
    const Entry entry = ledger.addEntry(expense(60000));
    // The asset costs 100000 and this payment gives 60000 of it, so the payment's own amount is
    // the floor: 59999 is refused and 70000 accepted.
    linkAsset('b', entry.id, 100000);

    Entry lower = entry;
    lower.amount = 59999;
    expectRefusal([&] { ledger.updateEntry(lower); }, kAssetMessage);
    Entry income = entry;
    income.isIncome = true;
    expectRefusal([&] { ledger.updateEntry(income); }, kAssetMessage);
    Entry higher = entry;
    higher.amount = 70000;
    EXPECT_EQ(ledger.updateEntry(higher).amount, 70000);

    // Deleting it would strand the asset: refused too, until the asset is gone.
    expectRefusal([&] { ledger.deleteEntry(entry.id); },
                  "Este pagamento está ligado a um bem. Desfaça o vínculo em Bens e depreciação antes de excluí-lo.");
    // Once the asset is marked deleted its link no longer counts, and the entry can go.
    markDeletedInSection(ledger, "bem-" + hexId('b') + ".json");
    EXPECT_NO_THROW(ledger.deleteEntry(entry.id));
}

TEST_F(EntryOps, AmountMovedInTheAccountIsAFloor) {
    Entry partial = expense(1000);
    // 800 of the 1000 moved through the account. The amount may fall to exactly 800, but 799 would
    // be less than what was moved.
    partial.accountAmount = 800;
    const Entry entry = ledger.addEntry(partial);
    Entry lower = entry;
    lower.amount = 799;
    expectRefusal([&] { ledger.updateEntry(lower); }, "Parcela paga na conta inválida.");
    lower.amount = 800;
    EXPECT_NO_THROW(ledger.updateEntry(lower));
    EXPECT_EQ(stored(entry.id).at("accountAmount"), 800);
}

TEST_F(EntryOps, AccountChecksOnEdit) {
    const std::string bank = account('1', AccountKind::bank);
    const std::string other = account('2', AccountKind::bank);
    Entry paid = expense(1000);
    paid.accountId = bank;
    const Entry entry = ledger.addEntry(paid);
    // Archived after the entry was recorded: it may stay on it.
    account('1', AccountKind::bank, Usage::commercial, true);
    // The entry may stay on its archived account, but it may not move to this one, which is
    // archived just the same. What counts is whether the edit changes the account.
    account('2', AccountKind::bank, Usage::commercial, true);
    account('3', AccountKind::bank, Usage::commercial, false, false, true);

    Entry moved = entry;
    moved.date = core::DateTime::local(2026, 4, 1);
    EXPECT_NO_THROW(ledger.updateEntry(moved));

    // Read again because the update above changed the stored date.
    Entry switched = ledger.readEntries().front();
    switched.accountId = other;
    expectRefusal([&] { ledger.updateEntry(switched); }, kAccountMessage);
    // A deleted account is refused on a switch with the same message as an archived one.
    switched.accountId = "conta-" + hexId('3') + ".json";
    expectRefusal([&] { ledger.updateEntry(switched); }, kAccountMessage);
    // Checked before any file is read with it.
    switched.accountId = "../../outside/conta-" + hexId('1') + ".json";
    expectRefusal([&] { ledger.updateEntry(switched); }, "Conta ou pagamento inválido.");
}

TEST_F(EntryOps, EditAppliesClearedFieldsDeliveryKeysAndKeepsForeignKeys) {
    Entry delivery = expense(2000);
    delivery.contact = "Posto";
    delivery.category = "旅費交通費";
    delivery.platform = "App";
    delivery.deliveries = 3;
    delivery.businessPercent = 80;
    const Entry entry = ledger.addEntry(delivery);
    core::Json record = stored(entry.id);
    // entry was taken before this key was written, so the edit below cannot carry it. It survives
    // only if the update merges into the stored record instead of rebuilding it.
    record["importReference"] = "extrato-" + hexId('e') + ".json";
    writeText(temp.path() / entry.id, core::compactJson(record));

    Entry cleared = entry;
    cleared.contact.reset();
    cleared.description = "Gasolina";
    ledger.updateEntry(cleared);
    core::Json after = stored(entry.id);
    // Emptying a field removes its key and also records the field's name, so a cleared value can
    // be told from one that was never set.
    EXPECT_EQ(after.at("clearedFields"), core::Json({"contact"}));
    EXPECT_FALSE(after.contains("contact"));
    EXPECT_EQ(after.at("platform"), "App");
    EXPECT_EQ(after.at("importReference"), record.at("importReference"));
    EXPECT_EQ(keysOfLedgerEntryOps(after).front(), "description");

    // The list follows the latest state: with the contact back and the category gone it holds
    // category alone, and once both are filled the key itself disappears.
    Entry restored = cleared;
    restored.contact = "Posto";
    restored.category.reset();
    ledger.updateEntry(restored);
    EXPECT_EQ(stored(entry.id).at("clearedFields"), core::Json({"category"}));
    restored.category = "旅費交通費";
    ledger.updateEntry(restored);
    EXPECT_FALSE(stored(entry.id).contains("clearedFields"));

    // The delivery keys and the business share belong to expenses, so turning the entry into
    // income removes them from the file.
    Entry income = restored;
    income.isIncome = true;
    const std::int64_t revision = stored(entry.id).at("wifiRevision");
    ledger.updateEntry(income);
    after = stored(entry.id);
    for (const char* key : {"platform", "deliveries", "businessPercent"}) EXPECT_FALSE(after.contains(key)) << key;
    EXPECT_GT(after.at("wifiRevision").get<std::int64_t>(), revision);
    // The contact is now a customer as well.
    std::size_t customers = 0;
    for (const app::Contact& contact : ledger.readContacts()) customers += contact.isCustomer ? 1 : 0;
    EXPECT_EQ(customers, 1u);
}

TEST_F(EntryOps, DeleteRefusesSettledAndTradesAndIsIdempotent) {
    const std::string bank = account('1', AccountKind::bank);
    Entry credit = expense(5000);
    credit.cashMovement = false;
    credit.dueDates = {core::DateTime::local(2026, 4, 10)};
    const Entry entry = ledger.addEntry(credit);
    settle('a', entry.id, 1000, core::DateTime::local(2026, 3, 12), bank);
    expectRefusal([&] { ledger.deleteEntry(entry.id); },
                  "Estorne as quitações em Contas e pagamentos antes de excluir esta operação.");
    // Replaces the live movement with a deleted one. A reversed settlement no longer holds the
    // entry back.
    settle('a', entry.id, 1000, core::DateTime::local(2026, 3, 12), bank, true);
    ledger.deleteEntry(entry.id);
    EXPECT_TRUE(ledger.readEntries().empty());
    // A second delete must leave the text byte for byte the same; in particular the revision may
    // not rise again.
    const std::string once = readText(temp.path() / entry.id);
    ledger.deleteEntry(entry.id);
    EXPECT_EQ(readText(temp.path() / entry.id), once);

    const Entry trade = ledger.addEntry(expense(10));
    core::Json record = stored(trade.id);
    // The trade group alone is enough for the refusal, as this record names no vehicle.
    record["tradeGroup"] = hexId('f');
    writeText(temp.path() / trade.id, core::compactJson(record));
    expectRefusal([&] { ledger.deleteEntry(trade.id); },
                  "Exclua esta troca pela ficha do veículo para manter as duas operações juntas.");
}

TEST_F(EntryOps, DeleteHandsVehicleOperationsToTheVehicleBook) {
    const Entry entry = ledger.addEntry(expense(10));
    core::Json record = stored(entry.id);
    record["vehicleId"] = "veiculo-" + hexId('7') + ".json";
    writeText(temp.path() / entry.id, core::compactJson(record));
    // Without the vehicle book the store refuses rather than delete half a trade.
    EXPECT_THROW(ledger.deleteEntry(entry.id), core::StateError);
    EXPECT_FALSE(stored(entry.id).contains("wifiDeleted"));
    std::string handed;
    // With a callback the ledger passes on the id and leaves the record alone. Marking the entry
    // deleted is then the callback's job, and as this one only notes the id, the entry stays live.
    ledger.deleteEntry(entry.id, [&](Ledger&, const std::string& id) { handed = id; });
    EXPECT_EQ(handed, entry.id);
    EXPECT_FALSE(stored(entry.id).contains("wifiDeleted"));
}

TEST_F(EntryOps, CompleteFillsOnlyWhatIsMissing) {
    Entry personal = expense(10);
    personal.usage = Usage::personal;
    const Entry home = ledger.addEntry(personal);
    // A personal entry gets no category, even though its own is missing and one is offered.
    EXPECT_FALSE(ledger.completeEntry(home.id, std::nullopt, std::string("消耗品費")).category);

    Entry asset = expense(10);
    // This category counts as missing: completing the entry replaces it, unlike an ordinary
    // category, which is kept.
    asset.category = "固定資産の取得";
    const Entry business = ledger.addEntry(asset);
    const Entry completed = ledger.completeEntry(business.id, std::string("local-a"), std::string("消耗品費"));
    EXPECT_EQ(completed.category, "消耗品費");
    EXPECT_EQ(completed.activityId, "local-a");

    const std::string before = readText(temp.path() / business.id);
    // Both fields are filled by now, so the new values are ignored and the file is not rewritten,
    // not even for a new revision.
    const Entry unchanged = ledger.completeEntry(business.id, std::string("local-b"), std::string("修繕費"));
    EXPECT_EQ(unchanged.category, "消耗品費");
    EXPECT_EQ(unchanged.activityId, "local-a");
    EXPECT_EQ(readText(temp.path() / business.id), before);
}

} // namespace

namespace {

TEST_F(EntryOps, RefusalsArriveInTheChosenLanguage) {
    app::AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
    const Entry entry = ledger.addEntry(expense(100));
    ledger.deleteEntry(entry.id);
    struct Case {
        const char* code;
        const char* message;
    };
    // The same stored state and the same call give a different text after each select, so the
    // language is applied when the refusal is raised. Each case selects its own language, so their
    // order does not matter.
    for (const Case& c : std::vector<Case>{{"en", "This entry has been deleted."},
                                           {"ja", "この取引は削除されています。"},
                                           {"pt", "Lançamento excluído."}}) {
        SCOPED_TRACE(c.code);
        app::AppLanguage::select(c.code);
        expectRefusal([&] { ledger.updateEntry(entry); }, c.message);
    }
    app::AppLanguage::select("ja");
    Entry vehicle = ledger.addEntry(expense(100));
    core::Json record = stored(vehicle.id);
    // The trade refusal checked earlier in Portuguese is repeated in Japanese, to show that
    // deleting follows the chosen language as updating does.
    record["tradeGroup"] = hexId('f');
    writeText(temp.path() / vehicle.id, core::compactJson(record));
    expectRefusal([&] { ledger.deleteEntry(vehicle.id); }, "下取りは車両台帳から取り消してください。");
    // The selected language outlives this test, and the others compare Portuguese messages, so it
    // has to be set back.
    app::AppLanguage::select("pt");
}

} // namespace
