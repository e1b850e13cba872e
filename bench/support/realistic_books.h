// Books as a real household business keeps them, written into a data folder
// in the store's own record format, for the screen benchmarks: five years of
// commercial and personal entries (one in five on credit, most settled
// later, some only in part), transfers between accounts, a personal
// account, 500 contacts, 300 vehicles with their purchases, costs and sales,
// and 200 fixed assets. The same size gives the same books.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/store/contact.h"
#include "app/store/entry.h"
#include "app/store/finance.h"
#include "app/store/fixed_asset.h"
#include "app/store/vehicles.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/json.h"

namespace bench {

namespace books_detail {

inline std::string hexId(std::mt19937_64& rng) {
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += digits[rng() % 16];
    return id;
}

inline void write(const std::filesystem::path& folder, const std::string& name, core::Json record) {
    record["wifiRevision"] = 1;
    std::ofstream(folder / name, std::ios::binary) << core::compactJson(record);
}


} // namespace books_detail

// Writes the books of `entries` entries (vehicle operations included) into
// an empty folder, with a vehicle book of `vehicles` cars.
inline void writeRealisticBooks(const std::filesystem::path& folder, int entries, int vehicles = 300) {
    using namespace books_detail;
    std::filesystem::create_directories(folder);
    std::mt19937_64 rng(static_cast<std::uint64_t>(entries));
    const auto below = [&rng](std::int64_t n) { return static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n)); };
    const core::DateTime first = core::DateTime::utc(2022, 1, 1);
    constexpr std::int64_t day = 86400LL * 1000000;
    constexpr int days = 5 * 365;
    const auto someDay = [&] { return first.addMicroseconds(below(days) * day + below(24) * 3600LL * 1000000); };

    write(folder, "empresa.json", core::Json{{"name", "Oficina Benchmark"}, {"usage", "commercial"}});

    struct Account {
        std::string id;
        app::Usage usage;
    };
    std::vector<Account> accounts;
    const struct {
        const char* name;
        app::AccountKind kind;
        app::Usage usage;
    } accountRows[] = {{"Banco", app::AccountKind::bank, app::Usage::commercial},
                       {"Caixa", app::AccountKind::cash, app::Usage::commercial},
                       {"Carteira digital", app::AccountKind::digital, app::Usage::commercial},
                       {"Banco pessoal", app::AccountKind::bank, app::Usage::personal}};
    for (const auto& row : accountRows) {
        app::MoneyAccount account;
        account.id = "conta-" + hexId(rng) + ".json";
        account.name = row.name;
        account.kind = row.kind;
        account.usage = row.usage;
        account.openingDate = first.addMicroseconds(-day);
        account.opening = 500000;
        write(folder, account.id, account.toJson());
        accounts.push_back({account.id, row.usage});
    }
    const auto accountFor = [&](app::Usage usage) -> const std::string& {
        return usage == app::Usage::personal ? accounts[3].id : accounts[static_cast<std::size_t>(below(3))].id;
    };
    const auto movement = [&](const std::string& accountId, std::int64_t amount, core::DateTime date,
                              app::Usage usage, bool income, std::optional<std::string> entryId,
                              std::optional<std::string> other) {
        app::MoneyMovement paid;
        paid.id = "movimento-" + hexId(rng) + ".json";
        paid.accountId = accountId;
        paid.otherAccountId = std::move(other);
        paid.entryId = std::move(entryId);
        paid.amount = amount;
        paid.date = date;
        paid.usage = usage;
        paid.isIncome = income;
        paid.note = paid.otherAccountId ? "Saque" : "";
        write(folder, paid.id, paid.toJson());
    };

    std::vector<std::string> customers, suppliers;
    for (int i = 0; i < 250; ++i) {
        customers.push_back("Cliente " + std::to_string(i));
        suppliers.push_back("Fornecedor " + std::to_string(i));
        write(folder, app::contactIdentity(customers.back(), true), core::Json{{"name", customers.back()}, {"isCustomer", true}});
        write(folder, app::contactIdentity(suppliers.back(), false),
              core::Json{{"name", suppliers.back()}, {"isCustomer", false}});
    }

    const auto entry = [&](app::Entry e, bool onCredit) {
        e.id = "lancamento-" + hexId(rng) + ".json";
        if (onCredit) {
            e.cashMovement = false;
            e.dueDates = {e.date.addMicroseconds(30 * day)};
        } else {
            e.accountId = accountFor(e.usage);
        }
        write(folder, e.id, app::newEntryRecord(e));
        if (onCredit && below(10) < 8) {
            const std::int64_t paid = below(10) < 7 ? e.amount : e.amount / 2;
            movement(accountFor(e.usage), paid, e.date.addMicroseconds((5 + below(55)) * day), e.usage, e.isIncome,
                     e.id, std::nullopt);
        }
        return e.id;
    };

    // The vehicles: each bought, most with a cost, half of them sold.
    int written = 0;
    for (int v = 0; v < vehicles; ++v) {
        app::Vehicle car;
        car.id = "veiculo-" + hexId(rng) + ".json";
        car.name = "Carro " + std::to_string(v);
        car.chassis = "CH" + std::to_string(100000 + v);
        car.plate = "品川 500 あ " + std::to_string(1000 + v);
        car.year = std::to_string(2010 + v % 14);
        car.mileage = 10000 + v * 37;
        write(folder, car.id, car.toJson());
        const core::DateTime bought = someDay();
        app::Entry purchase;
        purchase.description = "Compra " + car.name;
        purchase.amount = 300000 + below(1500000);
        purchase.isIncome = false;
        purchase.date = bought;
        purchase.contact = suppliers[static_cast<std::size_t>(below(250))];
        purchase.category = "仕入";
        purchase.vehicleId = car.id;
        purchase.vehicleKind = "purchase";
        purchase.vehicleStockCost = true;
        entry(purchase, below(5) == 0);
        ++written;
        if (v % 4 != 0) {
            app::Entry cost = purchase;
            cost.description = "Funilaria " + car.name;
            cost.amount = 20000 + below(200000);
            cost.date = bought.addMicroseconds(10 * day);
            cost.category = "外注工賃";
            cost.vehicleKind = "cost";
            entry(cost, false);
            ++written;
        }
        if (v % 2 == 0) {
            app::Entry sale;
            sale.description = "Venda " + car.name;
            sale.amount = purchase.amount + 200000 + below(400000);
            sale.isIncome = true;
            sale.date = bought.addMicroseconds(40 * day);
            sale.contact = customers[static_cast<std::size_t>(below(250))];
            sale.category = "売上";
            sale.vehicleId = car.id;
            sale.vehicleKind = "sale";
            entry(sale, below(5) == 0);
            ++written;
        }
    }

    // The rest: three in ten personal, the others commercial.
    static const char* const expenseKeys[] = {"仕入", "消耗品費", "旅費交通費", "通信費", "地代家賃"};
    for (int i = written; i < entries; ++i) {
        app::Entry e;
        e.usage = below(10) < 3 ? app::Usage::personal : app::Usage::commercial;
        e.isIncome = below(100) < (e.usage == app::Usage::personal ? 20 : 55);
        e.amount = 500 + below(300000);
        e.date = someDay();
        e.description = (e.isIncome ? "Venda número " : "Compra número ") + std::to_string(i);
        e.contact = e.isIncome ? customers[static_cast<std::size_t>(below(250))]
                               : suppliers[static_cast<std::size_t>(below(250))];
        if (e.usage == app::Usage::commercial) e.category = e.isIncome ? "売上" : expenseKeys[below(5)];
        entry(e, below(5) == 0);
        if (i % 40 == 39) {
            movement(accounts[0].id, 1000 + below(49000), someDay(), app::Usage::commercial, false, std::nullopt,
                     accounts[1].id);
        }
    }

    // 200 assets: computers, cars and machines bought over the five years.
    static const struct {
        const char* kind;
        std::int64_t life;
    } assetKinds[] = {{"computer", 4}, {"car", 6}, {"machine", 10}};
    for (int a = 0; a < 200; ++a) {
        app::FixedAsset asset;
        asset.id = "bem-" + hexId(rng) + ".json";
        const auto& kind = assetKinds[a % 3];
        asset.name = std::string("Bem ") + std::to_string(a);
        asset.kind = kind.kind;
        asset.life = kind.life;
        asset.cost = 200000 + below(3000000);
        const core::CivilDate bought{std::chrono::year(2022 + a % 5), std::chrono::month(static_cast<unsigned>(1 + a % 12)),
                                     std::chrono::day(static_cast<unsigned>(1 + a % 28))};
        asset.purchaseDate = bought;
        asset.useDate = bought;
        asset.businessPercent = a % 5 == 0 ? 60 : 100;
        write(folder, asset.id, asset.toJson());
    }
    // A folder the program has opened before: its lock file exists, its
    // contacts were filed once and its language is saved. A fresh folder
    // gets these at its first opening, which moves the change mark under
    // the books just read, and a screen handed those books would read them
    // all again.
    std::ofstream(folder / ".contatos-cadastrados", std::ios::binary) << "1";
    std::ofstream(folder / "lancamentos.lock", std::ios::binary);
    std::ofstream(folder / ".language.json", std::ios::binary) << R"({"language":"pt"})";
}

} // namespace bench
