/*
 * Drives contact renames through a real store in a temporary folder and checks what results.
 * Entries are added first, because adding one also creates its contact; the tests then rename such
 * contacts and check the stored JSON, the active folder or the refusal message. A rename that
 * lands switches the store to another folder, so files are looked up through the ledger and not
 * through the temporary path.
 */
#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "app/store/ledger.h"
#include "core/errors.h"
#include "ledger_test_support.h"

namespace {

using app::Contact;
using app::Entry;
using app::Ledger;
using namespace ledger_test;

class ContactRename : public ::testing::Test {
protected:
    TempFolder temp;
    Ledger ledger{temp.path()};

    Entry record(const std::string& contact, bool isIncome) {
        Entry entry;
        entry.description = "x";
        entry.amount = 100;
        entry.isIncome = isIncome;
        entry.date = core::DateTime::local(2026, 5, 1);
        entry.contact = contact;
        return ledger.addEntry(entry);
    }

    core::Json stored(const std::string& name) { return readJson(ledger.file(name)); }

    // Matches by sameContactName, so letter case does not have to agree. A miss fails the test but
    // still returns an empty Contact.
    Contact customer(const std::string& name) {
        for (const Contact& contact : ledger.readContacts()) {
            if (contact.isCustomer && app::sameContactName(contact.name, name)) return contact;
        }
        ADD_FAILURE() << "no customer " << name;
        return {};
    }

    std::size_t contactCount() { return ledger.readContacts().size(); }
};

TEST_F(ContactRename, RenamesTheRecordAndTheEntriesOfItsKind) {
    const Entry sale = record(" ana ", true);
    const Entry otherSale = record("ANA", true);
    const Entry purchase = record("Ana", false);
    const Contact ana = customer("Ana");
    const std::string id = ana.id();

    ledger.renameContact(ana, "  Ana Souza ");
    EXPECT_NE(ledger.directory(), temp.path()); // landed as a new generation
    const core::Json renamed = stored(id);
    EXPECT_EQ(renamed.at("name"), "Ana Souza");
    EXPECT_EQ(renamed.at("stableId"), id);
    // The first entry, " ana ", created the contact, so its trimmed spelling is the earlier name
    // kept here.
    EXPECT_EQ(renamed.at("aliases"), core::Json({"ana"}));
    EXPECT_EQ(stored(sale.id).at("contact"), "Ana Souza");
    EXPECT_EQ(stored(otherSale.id).at("contact"), "Ana Souza");
    EXPECT_EQ(stored(purchase.id).at("contact"), "Ana");

    // The stable id answers to the new name and, through its own file, to the old one.
    const std::size_t before = contactCount();
    record("Ana Souza", true);
    record("Ana", true);
    EXPECT_EQ(contactCount(), before);

    // After this rename "Ana Souza" is only an alias, and an entry under it adds one new customer.
    ledger.renameContact(customer("Ana Souza"), "Ana S.");
    record("Ana Souza", true);
    EXPECT_EQ(contactCount(), before + 1);
}

TEST_F(ContactRename, KeepsTheLastEightEarlierNames) {
    record("Nome 0", true);
    // Nine renames leave nine earlier names, "Nome 0" to "Nome 8". The limit of eight drops the
    // oldest, so 1 to 8 remain, oldest first.
    for (int i = 1; i <= 9; ++i) ledger.renameContact(customer("Nome " + std::to_string(i - 1)), "Nome " + std::to_string(i));
    const core::Json aliases = stored(customer("Nome 9").id()).at("aliases");
    core::Json expected = core::Json::array();
    for (int i = 1; i <= 8; ++i) expected.push_back("Nome " + std::to_string(i));
    EXPECT_EQ(aliases, expected);
}

TEST_F(ContactRename, CaseOnlyRenameIsRecordedAndTheSameTextChangesNothing) {
    record("ana", true);
    ledger.renameContact(customer("ana"), "Ana");
    EXPECT_EQ(stored(customer("Ana").id()).at("name"), "Ana");

    // A rename that lands changes the directory, so an unchanged path shows that text equal after
    // trimming made no new generation.
    const fs::path active = ledger.directory();
    ledger.renameContact(customer("Ana"), " Ana ");
    EXPECT_EQ(ledger.directory(), active);
}

TEST_F(ContactRename, Refusals) {
    record("Ana", true);
    record("Bia", true);
    record("Carla", true);
    record("Davi", false);
    ledger.deleteContact(customer("Carla"));
    const Contact deleted{"Carla", true, std::nullopt};
    struct Case {
        const char* name;
        Contact contact;
        std::string newName;
        const char* message; // nullptr: accepted
    };
    // The cases share one ledger and run in order. The accepted renames come last because they
    // alter it: "Ana" becomes "Carla", then the customer "Bia" becomes "Davi", and the supplier
    // "Davi" is still found by its kind.
    const std::vector<Case> cases = {
        {"blank", {"Ana", true, std::nullopt}, "   ", "Informe um nome de até 120 caracteres."},
        {"too long", {"Ana", true, std::nullopt}, std::string(121, 'n'), "Informe um nome de até 120 caracteres."},
        {"unknown", {"Zeca", true, std::nullopt}, "Zeca 2", "Cadastro não encontrado. Atualize a lista."},
        {"deleted", deleted, "Carla 2", "Este cadastro foi excluído."},
        {"taken by a customer", {"Ana", true, std::nullopt}, " bia ", "Esse nome já está cadastrado. Use um nome diferente."},
        {"name of a deleted customer", {"Ana", true, std::nullopt}, "Carla", nullptr},
        {"name of a supplier", {"Bia", true, std::nullopt}, "Davi", nullptr},
        {"120 characters", {"Davi", false, std::nullopt}, std::string(120, 'n'), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.message) {
            try {
                ledger.renameContact(c.contact, c.newName);
                ADD_FAILURE() << "accepted";
            } catch (const app::Refusal& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
        } else {
            EXPECT_NO_THROW(ledger.renameContact(c.contact, c.newName));
        }
    }
}

} // namespace
