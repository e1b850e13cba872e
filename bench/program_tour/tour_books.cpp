// Writes the tour's books into a home folder: the data folder the program
// opens (realistic books with a vehicle book of 500 cars and a stored 2026
// draft) and the same transactions as a Ledger journal beside it.
// Usage: tour_books ENTRIES HOME
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "app/home/home_books.h"
#include "app/store/ledger.h"
#include "bench/support/declaration_draft.h"
#include "bench/support/ledger_journal.h"
#include "bench/support/realistic_books.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 3) {
        std::fprintf(stderr, "usage: tour_books ENTRIES HOME\n");
        return 2;
    }
    try {
        const int entries = std::atoi(argv[1]);
        const fs::path home = argv[2];
        const fs::path data = home / "RezivoZerazozu";
        fs::remove_all(home);
        bench::useStateFolder(home / "state");
        bench::writeRealisticBooks(data, entries, 500);
        app::Ledger ledger(data);
        bench::writeLedgerJournal(home / "books.ledger", app::readBooks(ledger).finance);
        bench::storeDeclarationDraft(data, std::make_shared<app::FiscalServices>(bench::localBackend()));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tour_books: %s\n", error.what());
        return 1;
    }
}
