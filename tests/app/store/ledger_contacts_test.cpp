/*
 * Exercises how a ledger folder keeps its contact records: how a file name follows from kind and
 * name, and what adding, deleting, migrating and renaming do to the files. The ledger tests each
 * work in their own temporary folder, put records there through Ledger or as raw JSON, then
 * compare the files left behind with what readContacts or readAccounting returns. A marker file
 * records that the migration has run, so the order in which files are written, read and the marker
 * removed decides the outcome.
 */
#include <gtest/gtest.h>

#include "app/store/contact.h"
#include "app/store/ledger.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "ledger_test_support.h"

namespace {

using app::Contact;
using app::Ledger;
using namespace ledger_test;

// The argument must already be in comparable form, trimmed and lower-cased with its kind in front,
// as in "cliente:ana". Nothing is normalised here, so the expected name does not lean on
// Contact::id().
std::string identityOf(const std::string& kindAndName) {
    return "contato-" + core::wifiFingerprint(kindAndName).substr(0, 32) + ".json";
}

std::set<std::string> contactFiles(const fs::path& folder) {
    std::set<std::string> names;
    for (const std::string& name : fileNames(folder)) {
        // Entries and the marker share the folder. rfind at position 0 matches a leading prefix
        // alone, so they drop out.
        if (name.rfind("contato-", 0) == 0) names.insert(name);
    }
    return names;
}

TEST(ContactIdentity, DerivedFromKindAndComparableName) {
    EXPECT_EQ((Contact{"  Ana ", true, std::nullopt}).id(), identityOf("cliente:ana"));
    EXPECT_EQ((Contact{"ANA", false, std::nullopt}).id(), identityOf("fornecedor:ana"));
    EXPECT_EQ((Contact{"Ção", true, std::nullopt}).id(), identityOf("cliente:ção"));
    // An id given as the third field wins over the one derived from "cliente:ana".
    EXPECT_EQ((Contact{"Ana", true, "contato-" + hexId('e') + ".json"}).id(), "contato-" + hexId('e') + ".json");
    EXPECT_TRUE(app::sameContactName(" Ana\t", "aNA"));
    EXPECT_FALSE(app::sameContactName("Ana", "Ana Souza"));
}

TEST(LedgerContacts, AddingTrimsAndKeepsOneRecordPerKindAndName) {
    TempFolder temp;
    Ledger ledger(temp.path());
    ledger.addContact({" Ana ", true, std::nullopt});
    // Shares the key "cliente:ana" with the first call, so no file is added and the first spelling
    // stays. The supplier below has the key "fornecedor:ana" and gets a record of its own.
    ledger.addContact({"ana", true, std::nullopt});
    ledger.addContact({"Ana", false, std::nullopt});

    EXPECT_EQ(contactFiles(temp.path()), (std::set<std::string>{identityOf("cliente:ana"), identityOf("fornecedor:ana")}));
    const core::Json customer = readJson(temp.path() / identityOf("cliente:ana"));
    EXPECT_EQ(customer.at("name"), "Ana");
    std::vector<std::string> keys;
    for (const auto& item : customer.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "isCustomer", "wifiRevision"}));
    EXPECT_EQ(ledger.readContacts().size(), 2u);
}

TEST(LedgerContacts, DeletedContactComesBackOnlyWhenAddedAgain) {
    TempFolder temp;
    Ledger ledger(temp.path());
    const Contact ana{"Ana", true, std::nullopt};
    ledger.addContact(ana);
    ledger.deleteContact(ana);
    EXPECT_TRUE(ledger.readContacts().empty());
    // Deleting keeps the file as a marked record, so its revision can still be read and compared
    // after the revival.
    const std::int64_t deletedRevision = readJson(temp.path() / ana.id()).at("wifiRevision");

    // An entry naming her, found by a migration, does not revive her.
    fs::remove(temp.path() / ".contatos-cadastrados");
    writeText(temp.path() / entryName('1'), R"({"description":"x","amount":1,"isIncome":true,"date":"2026-01-05","contact":"ana"})");
    EXPECT_TRUE(ledger.readContacts().empty());

    ledger.addContact(ana);
    const core::Json revived = readJson(temp.path() / ana.id());
    EXPECT_FALSE(revived.contains("wifiDeleted"));
    EXPECT_GT(revived.at("wifiRevision").get<std::int64_t>(), deletedRevision);
    ASSERT_EQ(ledger.readContacts().size(), 1u);
}

TEST(LedgerContacts, MigrationRefilesOldContactsAndAddsNamedOnesOnce) {
    TempFolder temp;
    const fs::path root = temp.path();
    // Neither of these names is the fingerprint of its contact, so the migration has to move both
    // records.
    const std::string misfiledLive = "contato-" + hexId('1') + ".json";
    const std::string misfiledDeleted = "contato-" + hexId('2') + ".json";
    writeText(root / misfiledLive, R"({"name":" Bruno ","isCustomer":false,"wifiRevision":3})");
    writeText(root / misfiledDeleted, R"({"name":"Carla","isCustomer":true,"wifiRevision":9,"wifiDeleted":true})");
    writeText(root / entryName('1'), R"({"description":"x","amount":1,"isIncome":true,"date":"2026-01-05","contact":"carla"})");
    // "Davi" here and "davi " in the next entry make one customer. The blank name after them gives
    // no contact, and neither does Eva, whose entry is deleted.
    writeText(root / entryName('2'), R"({"description":"x","amount":1,"isIncome":true,"date":"2026-01-05","contact":"Davi"})");
    writeText(root / entryName('3'), R"({"description":"x","amount":1,"isIncome":true,"date":"2026-01-05","contact":"davi "})");
    writeText(root / entryName('4'), R"({"description":"x","amount":1,"isIncome":false,"date":"2026-01-05","contact":"   "})");
    writeText(root / entryName('5'),
              R"({"description":"x","amount":1,"isIncome":false,"date":"2026-01-05","contact":"Eva","wifiDeleted":true})");

    Ledger ledger(root);
    const Ledger::Accounting accounting = ledger.readAccounting();
    EXPECT_EQ(accounting.entries.size(), 4u);
    EXPECT_EQ(contactFiles(root), (std::set<std::string>{identityOf("fornecedor:bruno"), identityOf("cliente:carla"),
                                                         identityOf("cliente:davi")}));
    EXPECT_EQ(readJson(root / identityOf("fornecedor:bruno")).at("name"), "Bruno");
    // Carla was deleted before she was re-filed: she stays deleted, and the
    // entry naming her does not bring her back.
    const core::Json carla = readJson(root / identityOf("cliente:carla"));
    EXPECT_EQ(carla.value("wifiDeleted", false), true);
    // Re-filing counts as a change, so the revision must rise above the 9 she had.
    EXPECT_GT(carla.at("wifiRevision").get<std::int64_t>(), 9);
    std::set<std::string> live;
    for (const Contact& contact : accounting.contacts) live.insert(contact.name);
    EXPECT_EQ(live, (std::set<std::string>{"Bruno", "Davi"}));
    EXPECT_EQ(readText(root / ".contatos-cadastrados"), "1");

    // Once per folder: later entry files no longer add contacts by themselves.
    writeText(root / entryName('6'), R"({"description":"x","amount":1,"isIncome":true,"date":"2026-01-05","contact":"Fabio"})");
    EXPECT_EQ(ledger.readContacts().size(), 2u);
}

TEST(LedgerContacts, RenamedContactAnswersToItsName) {
    TempFolder temp;
    // The file keeps the name derived from "ana" although the contact is now called Ana Souza.
    // Adding either name as a customer must find this record instead of creating a second one.
    const std::string stable = identityOf("cliente:ana");
    writeText(temp.path() / stable,
              R"({"name":"Ana Souza","isCustomer":true,"wifiRevision":1,"stableId":")" + stable + R"(","aliases":["Ana"]})");
    Ledger ledger(temp.path());
    ledger.addContact({"ana souza", true, std::nullopt});
    ledger.addContact({"Ana", true, std::nullopt});
    EXPECT_EQ(contactFiles(temp.path()), std::set<std::string>{stable});
    // The match holds within one kind only: the same name as a supplier gets a second file.
    ledger.addContact({"Ana Souza", false, std::nullopt});
    EXPECT_EQ(contactFiles(temp.path()).size(), 2u);
}

TEST(LedgerContacts, MalformedContactFailsTheRead) {
    TempFolder temp;
    writeText(temp.path() / identityOf("cliente:ana"), R"({"name":"Ana","isCustomer":"yes"})");
    Ledger ledger(temp.path());
    // One bad record fails both reads with a message naming its file; it is not skipped.
    const std::string named = "TypeError: Contato inválido. Arquivo: " + identityOf("cliente:ana");
    EXPECT_EQ(readingFailure([&] { ledger.readContacts(); }), named);
    EXPECT_EQ(readingFailure([&] { ledger.readAccounting(); }), named);
}

} // namespace
