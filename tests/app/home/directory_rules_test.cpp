/*
 * Checks the customer and supplier directory: which names are listed for a search, what each row
 * totals, and which names the dialogs accept. Contacts and entries are passed to listDirectory,
 * which joins them by name and returns rows plus one message line. Several tests share a contact
 * list with two spellings of one name, because most of these rules ignore case and outer spaces
 * while findContact compares exactly.
 */
#include <gtest/gtest.h>

#include "app/home/directory_rules.h"

#include <limits>

#include "app/store/finance.h"
#include "support/user_refusals.h"

namespace {

// No id or date is set: the directory ties an entry to a row through its contact name, kind and
// usage.
app::Entry entryDirectoryRules(std::int64_t amount, bool isIncome, const char* contact, app::Usage usage = app::Usage::commercial) {
    app::Entry made;
    made.amount = amount;
    made.isIncome = isIncome;
    made.contact = contact;
    made.usage = usage;
    return made;
}

// The flag is true for a customer and false for a supplier. "Ana" and "ana" are the same customer
// to the listing, which shows one row with the first spelling.
const std::vector<app::Contact> kContacts{
    {"Ana", true, std::nullopt}, {"ana", true, std::nullopt}, {"Bruno", false, std::nullopt}};

} // namespace

TEST(DirectoryRules, ListsKnownNamesBySearchWithTheLineAbove) {
    struct Case {
        std::vector<app::Contact> contacts;
        bool customers;
        std::string search;
        std::vector<std::string> names;
        std::string line;
    };
    // A search matching part of a name filters without a message, while "  ANA " equals a whole
    // name once trimmed and case-folded, so the line reports it as already listed. An empty
    // directory and a search without matches have different texts. "ÉRI" requires case folding
    // beyond ASCII.
    const std::vector<Case> cases{
        {kContacts, true, "", {"Ana"}, ""},
        {kContacts, false, "", {"Bruno"}, ""},
        {kContacts, true, "an", {"Ana"}, ""},
        {kContacts, true, "  ANA ", {"Ana"}, "Este nome já está na lista."},
        {kContacts, true, "x", {}, "Nenhum nome encontrado."},
        {{}, true, "", {}, "Nenhum nome cadastrado."},
        {{{"Érica", true, std::nullopt}}, true, "ÉRI", {"Érica"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        const app::DirectoryListing listing = app::listDirectory(c.contacts, {}, c.customers, c.search);
        std::vector<std::string> names;
        for (const auto& row : listing.rows) names.push_back(row.name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(listing.line, c.line);
    }
}

TEST(DirectoryRules, TotalsCountOnlyCommercialEntriesOfTheKind) {
    const std::vector<app::Entry> entries{
        entryDirectoryRules(1000, true, "ana "),     // same name, other spelling
        entryDirectoryRules(250, true, "Ana"),
        entryDirectoryRules(9999, false, "Ana"),     // an expense does not make a customer's total
        entryDirectoryRules(7777, true, "Ana", app::Usage::personal),
        entryDirectoryRules(300, false, "BRUNO"),
    };
    const auto customers = app::listDirectory(kContacts, entries, true, "");
    ASSERT_EQ(customers.rows.size(), 1u);
    // 1,000 + 250 = 1,250 from two entries; the expense and the personal entry add to neither the
    // total nor the count.
    EXPECT_EQ(customers.rows[0].total, 1250);
    EXPECT_EQ(customers.rows[0].entries, 2u);
    const auto suppliers = app::listDirectory(kContacts, entries, false, "");
    ASSERT_EQ(suppliers.rows.size(), 1u);
    EXPECT_EQ(suppliers.rows[0].total, 300);
}

TEST(DirectoryRules, ATotalPastTheRecordLimitIsExactAndPast64BitsRefused) {
    const std::vector<app::Entry> large{entryDirectoryRules(app::kMaxMoneyAmount, true, "Ana"), entryDirectoryRules(app::kMaxMoneyAmount, true, "Ana")};
    EXPECT_EQ(app::listDirectory(kContacts, large, true, "").rows.at(0).total, 2 * app::kMaxMoneyAmount);
    // The largest 64-bit value plus 1 yen must refuse the listing instead of wrapping around.
    const std::vector<app::Entry> beyond{entryDirectoryRules(std::numeric_limits<std::int64_t>::max(), true, "Ana"),
                                         entryDirectoryRules(1, true, "Ana")};
    EXPECT_EQ(refusalOrParseErrorOf([&] { app::listDirectory(kContacts, beyond, true, ""); }),
              "Confira o valor em ienes inteiros.");
}

TEST(DirectoryRules, NameChecksOfTheDialogs) {
    const std::vector<std::string> known{"Ana", "Bruno"};
    struct Case {
        std::string name;
        std::optional<std::string> registerProblem;
        std::optional<std::string> renameProblem;
    };
    // The rename check receives no list of known names, so "  ana " passes there while registering
    // it is a duplicate. The two dialogs also word a blank name differently.
    const std::vector<Case> cases{
        {"   ", "Informe um nome.", "Informe o nome."},
        {"  ana ", "Este nome já está na lista.", std::nullopt},
        {"Carla", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::registerNameProblem(c.name, known), c.registerProblem);
        EXPECT_EQ(app::renameNameProblem(c.name), c.renameProblem);
    }
}

TEST(DirectoryRules, FindsTheExactContactOfTheKindAndFollowsRenames) {
    const std::vector<app::Contact> contacts{
        {"Ana", false, std::nullopt}, {"Ana", true, std::string("contato-x.json")}, {"ana", true, std::nullopt}};
    // Kind and spelling must both match: the supplier "Ana" comes first but is skipped, and the
    // stable id proves which contact was found.
    const auto found = app::findContact(contacts, "Ana", true);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->stableId, "contato-x.json");
    EXPECT_FALSE(app::findContact(contacts, "ANA", true));

    // A stored name follows the rename when it equals the old one apart from case and outer
    // spaces; "Anabela" merely starts with it and stays.
    EXPECT_EQ(app::followRename(" ANA ", "Ana", "Ana Paula"), "Ana Paula");
    EXPECT_EQ(app::followRename("Anabela", "Ana", "Ana Paula"), "Anabela");
}
