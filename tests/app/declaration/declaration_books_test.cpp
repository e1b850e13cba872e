/*
 * Checks when a shared source of declaration books reads the ledger again and when it hands back
 * what it already holds. The fixture sets up a real ledger with one business and one sale, and
 * wraps the reader function so that its calls raise a counter. One test makes changes between two
 * requests and compares the counter and the returned handle; the other hands in books read
 * beforehand together with a change mark. Both then compare the result with a direct reading that
 * bypasses the counter.
 */
#include "app/declaration/declaration_books.h"

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/declaration/declaration_drafts.h"
#include "core/civil_time.h"
#include "vault_fixture.h"

namespace {

using namespace vault_test;
using app::DeclarationBooks;
using app::DeclarationBooksSource;

app::Entry saleOf(std::int64_t amount) {
    app::Entry entry;
    entry.description = "Venda";
    entry.amount = amount;
    entry.isIncome = true;
    entry.date = core::DateTime::local(2026, 4, 2, 10);
    entry.category = "売上（収入）金額";
    return entry;
}

std::vector<std::string> idsOf(const DeclarationBooks& books) {
    std::vector<std::string> ids;
    for (const app::Entry& entry : books.entries) ids.push_back(entry.id);
    return ids;
}

// Books of a small business on a real data folder; every reading of the
// source is counted.
class BooksSourceTest : public VaultTest {
protected:
    BooksSourceTest() {
        ledger_.saveBusiness(app::Business{"Oficina Sato", std::nullopt, app::Usage::commercial});
        ledger_.addEntry(saleOf(120'000));
    }

    // The counting reader captures this, so a source must not outlive the fixture. The counter is
    // not reset here: a test that builds several sources has to zero reads_ itself.
    std::shared_ptr<DeclarationBooksSource> source(std::optional<app::OpenedBooks> opened = std::nullopt) {
        return std::make_shared<DeclarationBooksSource>(ledger_, 2026, std::move(opened),
                                                        [this](app::Ledger& ledger, int year) {
                                                            ++reads_;
                                                            return app::readDeclarationBooks(ledger, year);
                                                        });
    }

    // The books as a fresh reading finds them now.
    void expectCurrent(const DeclarationBooks& books) {
        // Read directly and not through a source, so reads_ stays as it was and can still be
        // checked afterwards. Entries are compared by id and order, assets by number alone.
        const DeclarationBooks now = app::readDeclarationBooks(ledger_, 2026);
        EXPECT_EQ(idsOf(books), idsOf(now));
        EXPECT_EQ(core::compactJson(books.fiscalYear), core::compactJson(now.fiscalYear));
        EXPECT_EQ(books.assets.size(), now.assets.size());
    }

    int reads_ = 0;
};

TEST_F(BooksSourceTest, ReadOnceAndAgainOnlyWhenTheBooksChanged) {
    app::DeclarationDrafts drafts(ledger_, 2026, access_);
    drafts.open();
    struct Change {
        const char* what;
        std::function<void()> make;
        bool readAgain;
    };
    const std::vector<Change> changes = {
        {"nothing", [] {}, false},
        // The declaration's own files: its protected draft with its copies, and the mirror.
        {"a draft saved", [&] { drafts.persist(draftNamed("Ana " + core::newRandomId())); }, false},
        {"a mirror received", [&] { ledger_.saveDeclarationMirror(2026, draftNamed("Phone " + core::newRandomId())); }, false},
        {"an entry added", [&] { ledger_.addEntry(saleOf(5'000)); }, true},
        {"the fiscal map saved", [&] { ledger_.saveFiscalYear(2026, core::Json{{"k", 1}}); }, true},
        {"a record written by another program",
         [&] {
             // The ledger's own methods are bypassed, so the change shows only in the folder. The
             // stream is a temporary that closes at the end of the statement, so the record is
             // complete before the source is asked again.
             std::ofstream(ledger_.file("lancamento-" + core::newRandomId() + ".json"))
                 << R"({"description":"Outra","amount":700,"isIncome":true,"date":"2026-05-01T03:00:00.000Z","wifiRevision":1})";
         },
         true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // The changes pile up in one ledger over the whole table; the counter and the source start
        // afresh for each row.
        reads_ = 0;
        const auto books = source();
        const auto first = books->current();
        ASSERT_EQ(reads_, 1);
        change.make();
        const auto second = books->current();
        EXPECT_EQ(reads_, change.readAgain ? 2 : 1);
        // The handles are compared, not the contents. The first one is still held here, so a new
        // reading cannot end up at its address.
        EXPECT_EQ(second == first, !change.readAgain);
        expectCurrent(*second);
        // Asked again with nothing changed since: no further reading.
        books->current();
        EXPECT_EQ(reads_, change.readAgain ? 2 : 1);
    }
}

TEST_F(BooksSourceTest, TheOpenedBooksServeWhileTheStoreIsAsTheyWereRead) {
    ledger_.saveFiscalYear(2026, core::Json{{"preparation.white.adjustment.rent", 3}});
    for (const bool changedSince : {false, true}) {
        SCOPED_TRACE(changedSince ? "changed since" : "unchanged");
        reads_ = 0;
        app::OpenedBooks opened;
        // The mark comes before the reading. A change falling between the two then costs one more
        // reading, whereas a mark taken afterwards would vouch for books that lack that change.
        opened.mark = ledger_.changeMark();
        const DeclarationBooks read = app::readDeclarationBooks(ledger_, 2026);
        opened.business = read.business;
        opened.entries = read.entries;
        opened.assets = read.assets;
        opened.activities = read.activities;
        // Kept before opened is moved away, to compare the list by identity later.
        const auto handed = opened.entries.shared();
        if (changedSince) ledger_.addEntry(saleOf(9'000));

        const auto books = source(std::move(opened))->current();
        EXPECT_EQ(reads_, changedSince ? 1 : 0);
        EXPECT_EQ(books->entries.shared() == handed, !changedSince) << "the opened list itself, not a copy";
        expectCurrent(*books);
        // The fiscal map was not copied into opened, so in the unchanged case the source has to
        // supply it without calling the full reader.
        EXPECT_EQ(books->fiscalYear, core::Json({{"preparation.white.adjustment.rent", 3}}));
    }
}

} // namespace
