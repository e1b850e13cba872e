// The same transactions as a data folder's books, as a Ledger journal, and
// the time `ledger -f JOURNAL bal` takes over it: the outside baseline that
// the benchmarks set the program's heavy steps against. Each entry paid at
// once moves its account; one on terms goes through a payable or receivable
// that its settlements clear; a transfer moves money between two accounts.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/store/entry.h"
#include "app/store/finance.h"
#include "core/civil_time.h"

extern char** environ;

namespace bench {

namespace journal_detail {

inline std::string day(const core::DateTime& date) {
    const core::DateTime local = date.toLocal();
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", local.year(), local.month(), local.day());
    return text;
}

inline std::string yen(std::int64_t amount) { return "¥" + std::to_string(amount); }

} // namespace journal_detail

// Writes the entries and the money movements of opened books as a journal.
inline void writeLedgerJournal(const std::filesystem::path& journal, const app::FinanceBook& finance) {
    using namespace journal_detail;
    std::map<std::string, std::string> accountName;
    for (const app::MoneyAccount& account : finance.accounts()) accountName[account.id] = "Assets:" + account.name;
    const auto accountOf = [&](const std::optional<std::string>& id) {
        const auto found = id ? accountName.find(*id) : accountName.end();
        return found != accountName.end() ? found->second : std::string("Assets:Sem conta");
    };
    std::ofstream out(journal, std::ios::binary);
    for (const app::MoneyAccount& account : finance.accounts()) {
        out << day(account.openingDate) << " Saldo inicial " << account.name << "\n    " << accountName[account.id]
            << "  " << yen(account.opening) << "\n    Equity:Abertura\n\n";
    }
    for (const app::Entry& entry : finance.entries()) {
        const std::string side = entry.isIncome ? "Income:" : "Expenses:";
        const std::string kind = entry.category.value_or(entry.usage == app::Usage::personal ? "Pessoal" : "Sem classe");
        const std::string money = entry.cashMovement ? accountOf(entry.accountId)
                                  : entry.isIncome   ? std::string("Assets:A receber")
                                                     : std::string("Liabilities:A pagar");
        const std::int64_t amount = entry.isIncome ? entry.amount : -entry.amount;
        out << day(entry.date) << " " << entry.description << "\n    " << money << "  " << yen(amount) << "\n    "
            << side << kind << "\n\n";
    }
    for (const app::MoneyMovement& movement : finance.movements()) {
        if (movement.otherAccountId) {
            out << day(movement.date) << " Transferência\n    " << accountOf(movement.otherAccountId) << "  "
                << yen(movement.amount) << "\n    " << accountOf(movement.accountId) << "\n\n";
            continue;
        }
        const std::string open = movement.isIncome ? "Assets:A receber" : "Liabilities:A pagar";
        const std::int64_t amount = movement.isIncome ? movement.amount : -movement.amount;
        out << day(movement.date) << " Liquidação\n    " << accountOf(movement.accountId) << "  " << yen(amount)
            << "\n    " << open << "\n\n";
    }
    if (!out) throw std::runtime_error("journal not written");
}

// Wall milliseconds of one `ledger -f journal bal`, its output discarded.
inline double ledgerBalMs(const std::filesystem::path& journal) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string file = journal.string();
    char* argv[] = {const_cast<char*>("ledger"), const_cast<char*>("-f"), const_cast<char*>(file.c_str()),
                    const_cast<char*>("bal"), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ledger", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("ledger could not be started (install the ledger package)");
    int status = 0;
    waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("ledger bal failed on the journal");
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The median of a few runs, to set beside a step measured in the same run.
inline double medianLedgerBalMs(const std::filesystem::path& journal, int runs = 3) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(ledgerBalMs(journal));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace bench
