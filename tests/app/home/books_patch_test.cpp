/*
 * Checks that books held in memory, patched with the records a write returns, equal the books read
 * whole from the ledger. The fixture fills a ledger with an account, entries and cars. The main
 * test then runs a chain of vehicle writes on it: for each it reads the books, writes, patches the
 * earlier reading and compares the result with a fresh one through expectSameBooks. The cases run
 * in order and build on each other, as when a sale is made and then deleted. The last test covers
 * record sets that must give no patch at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/home/books_patch.h"
#include "app/home/home_books.h"
#include "app/store/finance.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "app/vehicles/vehicle_book_fixture.h"

namespace {

using app::Entry;
using app::HomeBooks;
using app::Vehicle;
using app::VehiclePurpose;

// Books a dealer keeps: plain entries of two years, one on credit and part
// paid, a car in stock, and a bank account the operations pay from.
class BooksPatch : public vehicle_test::VehicleBook {
protected:
    // The purchase in SetUp puts this car in stock, and later cases add a cost, sell it, and
    // change its purpose and back. Each car here takes its own letter, which keeps their records
    // apart.
    Vehicle stock = vehicle_test::vehicleOf('a', VehiclePurpose::resale, "Corolla 2018");
    // A customer's car with no operations, which can be deleted.
    Vehicle visiting = vehicle_test::vehicleOf('f', VehiclePurpose::customer, "Hiace 2012");
    // Fixed here so that SetUp and the cases can name the account without looking it up.
    std::string bank = "conta-" + vehicle_test::hex('1') + ".json";

    void SetUp() override {
        app::MoneyAccount account;
        account.id = bank;
        account.name = "Banco";
        account.kind = app::AccountKind::bank;
        // Earlier than the entries made here, all dated 2026, so none of them falls before the
        // account opens.
        account.openingDate = core::DateTime::local(2025, 1, 1);
        ledger.saveAccount(account);
        plain("Aluguel da loja", 80'000, vehicle_test::at(2026, 2, 5), app::Usage::commercial, false);
        plain("Serviço de revisão", 25'000, vehicle_test::at(2026, 3, 1), app::Usage::commercial, true);
        plain("Mercado", 9'000, vehicle_test::at(2026, 3, 1), app::Usage::personal, false);
        // The stored entry is kept because the payment below must name its id. Of the 40,000 owed,
        // 15,000 is paid, which leaves 25,000 open for the comparison of remaining amounts.
        Entry credit = plain("Peças a prazo", 40'000, vehicle_test::at(2026, 3, 10), app::Usage::commercial, false, true);
        app::MoneyMovement paid;
        paid.id = "movimento-" + vehicle_test::hex('5') + ".json";
        paid.accountId = bank;
        paid.entryId = credit.id;
        paid.amount = 15'000;
        paid.date = vehicle_test::at(2026, 3, 20);
        ledger.saveMovement(paid);
        Entry purchase = vehicle_test::operationOf(stock, "purchase", 900'000, vehicle_test::at(2026, 3, 1));
        purchase.accountId = bank;
        record({purchase}, {}, {stock});
        book.saveVehicle(visiting);
    }

    Entry plain(const std::string& description, std::int64_t amount, core::DateTime date, app::Usage usage,
                bool income, bool onCredit = false) {
        Entry entry;
        entry.description = description;
        entry.amount = amount;
        entry.date = date;
        entry.usage = usage;
        entry.isIncome = income;
        entry.category = income ? "売上（収入）金額" : "消耗品費";
        // On credit, cashMovement is off and a due date says when the amount is owed. Other
        // entries keep the defaults and name no account.
        if (onCredit) {
            entry.accountId = bank;
            entry.cashMovement = false;
            entry.dueDates = {vehicle_test::at(2026, 4, 30)};
        }
        // Hands back the ledger's entry rather than the local one, whose id was not set here.
        return ledger.addEntry(entry);
    }
};

// Entries by id, and that the list runs newest first.
std::map<std::string, Entry> byId(const std::vector<Entry>& entries) {
    std::map<std::string, Entry> out;
    // Keyed by id, two lists compare equal whatever their order; of two entries with one id, the
    // first is kept.
    for (const Entry& entry : entries) out.emplace(entry.id, entry);
    return out;
}

// Every figure the screens show from the books: what the dashboard, the
// history, the accounts, the cards and the reports' years read.
void expectSameBooks(const HomeBooks& patched, const HomeBooks& read) {
    // The patch takes its mark from the caller, and it must match the one a whole reading finds.
    EXPECT_EQ(patched.mark, read.mark);
    EXPECT_EQ(byId(patched.entries), byId(read.entries));
    // The comparison is strict, so entries of the same date may stand in any order among
    // themselves. Several here share 1 March 2026.
    EXPECT_TRUE(std::is_sorted(patched.entries.begin(), patched.entries.end(),
                               [](const Entry& a, const Entry& b) { return a.date > b.date; }))
        << "the entries run newest first";
    std::map<std::string, Vehicle> patchedCars;
    std::map<std::string, Vehicle> readCars;
    for (const Vehicle& v : patched.vehicles) patchedCars.emplace(v.id, v);
    for (const Vehicle& v : read.vehicles) readCars.emplace(v.id, v);
    EXPECT_EQ(patchedCars, readCars);
    std::set<std::string> patchedContacts;
    std::set<std::string> readContacts;
    for (const app::Contact& c : patched.contacts) patchedContacts.insert(c.id() + c.name);
    for (const app::Contact& c : read.contacts) readContacts.insert(c.id() + c.name);
    EXPECT_EQ(patchedContacts, readContacts);
    // A failed ASSERT leaves this function only; the caller goes on to its next case.
    ASSERT_EQ(patched.finance.accounts().size(), read.finance.accounts().size());
    for (const app::MoneyAccount& account : read.finance.accounts())
        EXPECT_EQ(patched.finance.balance(account.id), read.finance.balance(account.id)) << account.name;
    std::set<std::string> patchedMovements;
    std::set<std::string> readMovements;
    for (const app::MoneyMovement& m : patched.finance.movements()) patchedMovements.insert(m.id);
    for (const app::MoneyMovement& m : read.finance.movements()) readMovements.insert(m.id);
    EXPECT_EQ(patchedMovements, readMovements);
    for (const Entry& entry : read.entries) {
        // Both sides are asked about the entry from the whole reading, so a difference comes from
        // the finance data and not from the entry passed in.
        EXPECT_EQ(patched.finance.remaining(entry), read.finance.remaining(entry)) << entry.description;
        EXPECT_EQ(patched.finance.schedule(entry), read.finance.schedule(entry)) << entry.description;
    }
    // The views are worked out from each set of books, so this also catches a patch whose records
    // match but whose yearly or monthly figures don't.
    const auto patchedViews = app::homeViews(patched);
    const auto readViews = app::homeViews(read);
    EXPECT_EQ(patchedViews->commercialYears, readViews->commercialYears);
    EXPECT_EQ(patchedViews->allYears, readViews->allYears);
    EXPECT_EQ(patchedViews->commercialEntryYears, readViews->commercialEntryYears);
    EXPECT_EQ(byId(patchedViews->commercialEntries()), byId(readViews->commercialEntries()));
    for (int year : readViews->allYears) {
        EXPECT_EQ(patchedViews->dashboard.year(year).income, readViews->dashboard.year(year).income) << year;
        EXPECT_EQ(patchedViews->dashboard.year(year).expenses, readViews->dashboard.year(year).expenses) << year;
        for (int month = 1; month <= 12; ++month) {
            // Kept as named values because std::tie binds to their members by reference.
            const app::MonthOverview a = patchedViews->dashboard.month(year, month);
            const app::MonthOverview b = readViews->dashboard.month(year, month);
            EXPECT_EQ(std::tie(a.income, a.expenses, a.cashFlow, a.balance, a.hasCredit, a.toPay, a.toReceive),
                      std::tie(b.income, b.expenses, b.cashFlow, b.balance, b.hasCredit, b.toPay, b.toReceive))
                << year << "-" << month;
        }
    }
    EXPECT_EQ(patched.blueReturnYears, read.blueReturnYears);
    // Both must be set before they are dereferenced; two missing statuses fail as well.
    ASSERT_TRUE(patched.backupStatus && read.backupStatus);
    EXPECT_EQ(patched.backupStatus->changed, read.backupStatus->changed);
}

TEST_F(BooksPatch, TheBooksAfterAVehicleOperationShowWhatAWholeReadingShows) {
    struct Case {
        const char* label;
        // Runs only when the loop reaches the case, so it sees the ledger as the earlier cases
        // left it. It returns the records written, which the patch needs.
        std::function<std::optional<app::RecordSet>()> write;
    };
    const app::VehicleLifecycle life(ledger);
    // Reads the car as the ledger has it now, since earlier cases may have changed it. If it is
    // gone, the failure is noted and the car passed in is returned, so the case can still run.
    const auto stored = [this](const Vehicle& car) {
        for (const Vehicle& read : book.readVehicles())
            if (read.id == car.id) return read;
        ADD_FAILURE() << car.name << " is not stored";
        return car;
    };
    // The order matters: the deletion needs the sale before it, and the undo needs the change to
    // private use.
    const std::vector<Case> cases = {
        {"a car bought on credit from a new supplier, part paid at once",
         [this] {
             Vehicle car = vehicle_test::vehicleOf('b', VehiclePurpose::resale, "Fit 2020");
             Entry purchase = vehicle_test::operationOf(car, "purchase", 600'000, vehicle_test::at(2026, 3, 1));
             // No earlier entry names this supplier, so the patch has to bring in a new contact
             // too.
             purchase.contact = "Leilão Central";
             purchase.accountId = bank;
             purchase.cashMovement = false;
             purchase.accountAmount = 600'000;
             purchase.dueDates = {vehicle_test::at(2026, 4, 1), vehicle_test::at(2026, 5, 1)};
             // The second argument pairs the purchase's id with what is paid at once: 200,000 of
             // 600,000, which leaves 400,000 for the two due dates.
             return book.saveVehicleOperations({purchase}, {{purchase.id, 200'000}}, {car});
         }},
        {"a cost of the car in stock, on a date the books had",
         [this] {
             // The books already hold three entries of this date, so the new one has to be placed
             // among equals.
             Entry cost = vehicle_test::operationOf(stock, "cost", 30'000, vehicle_test::at(2026, 3, 1), true);
             cost.accountId = bank;
             return book.saveVehicleOperations({cost}, {}, {});
         }},
        {"the car sold with a trade-in taken into stock",
         [this] {
             Vehicle taken = vehicle_test::vehicleOf('d', VehiclePurpose::resale, "March 2015");
             Entry sale = vehicle_test::operationOf(stock, "sale", 1'300'000, vehicle_test::at(2026, 4, 2));
             sale.accountId = bank;
             // Of the 1,300,000 price, 1,100,000 goes to the bank; the other 200,000 is the car
             // taken in.
             sale.accountAmount = 1'100'000;
             // Derived from the sale's id, and set on both entries so that the sale and the
             // purchase are tied as one trade.
             const std::string group = core::wifiFingerprint("trade:" + sale.id).substr(0, 32);
             sale.tradeGroup = group;
             Entry in = vehicle_test::operationOf(taken, "purchase", 200'000, vehicle_test::at(2026, 4, 2));
             // The car is paid for by the sale, so no money leaves an account.
             in.accountAmount = 0;
             in.tradeGroup = group;
             return book.saveVehicleOperations({sale, in}, {}, {taken});
         }},
        {"that sale deleted, with the car taken in on its other side",
         [this] { return book.deleteVehicleOperation(app::VehicleLedger::vehicleOperationId(stock.id, "sale")); }},
        {"a car already in stock when the books began",
         [&] { return life.saveOpeningVehicle(vehicle_test::vehicleOf('e', VehiclePurpose::resale, "Civic 2010"), 500'000, 2026); }},
        {"the car in stock taken for private use",
         [&] { return life.changeVehiclePurpose(stored(stock), VehiclePurpose::personal, vehicle_test::at(2026, 6, 10), 900'000, "Uso próprio"); }},
        {"that change undone", [&] { return life.undoVehiclePurpose(stored(stock)); }},
        {"the car's record edited",
         [&] {
             Vehicle edited = stored(stock);
             edited.notes = "Revisado";
             return book.saveVehicle(edited);
         }},
        {"a car without operations deleted",
         [&] { return std::optional<app::RecordSet>(book.deleteVehicle(visiting.id)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Must be read before the write, or the patch would start from books that already hold the
        // change.
        const HomeBooks held = app::readBooks(ledger);
        const std::optional<app::RecordSet> written = c.write();
        // Ends the whole test, as later cases build on this write.
        ASSERT_TRUE(written.has_value()) << "the write names what it wrote";
        ASSERT_FALSE(written->empty());
        // The ledger and its mark are taken after the write, so the patch is brought to the same
        // point as the whole reading below.
        const std::optional<HomeBooks> patched = app::patchedBooks(held, *written, ledger, ledger.changeMark());
        ASSERT_TRUE(patched.has_value());
        expectSameBooks(*patched, app::readBooks(ledger));
    }
}

TEST_F(BooksPatch, AWriteOfAKindTheBooksCannotPlaceAsksForAWholeReading) {
    const HomeBooks held = app::readBooks(ledger);
    // Not saved; only its id is used, as a kind of record the books can place.
    const Entry cost = vehicle_test::operationOf(stock, "cost", 1'000, vehicle_test::at(2026, 3, 2), true);
    // The first set holds just a record that can't be placed. The second puts one after a vehicle
    // cost, so a single such record is enough to turn down the whole set.
    for (const app::RecordSet& written : {app::RecordSet{{"bem-" + vehicle_test::hex('7') + ".json", "{}"}},
                                          app::RecordSet{{cost.id, "{}"}, {"empresa.json", "{}"}}}) {
        // In both sets the last record is the one that can't be placed, so its name labels a
        // failure.
        EXPECT_FALSE(app::patchedBooks(held, written, ledger, ledger.changeMark()).has_value()) << written.back().first;
    }
}

} // namespace
