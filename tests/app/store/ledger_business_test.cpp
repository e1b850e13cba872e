/*
 * Checks how Ledger stores the records that exist once per business or per year, along with
 * activities and the language choice. Most tests save through the ledger and read the file back as
 * text or JSON, then write a damaged file by hand and look at how the read fails. Invalid
 * arguments raise ArgumentError, while damaged fiscal files raise a Refusal that names the file.
 * Each test has its own temporary folder, so no state passes between them.
 */
#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "app/store/ledger.h"
#include "core/errors.h"
#include "ledger_test_support.h"

namespace {

using app::Ledger;
using namespace ledger_test;

// Returns the keys in the order the object holds them, so the comparisons below check the order in
// the file as well as the set of keys.
std::vector<std::string> keysOf(const core::Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

TEST(LedgerBusiness, NewFolderHasNothingYet) {
    TempFolder temp;
    Ledger ledger(temp.path());
    // A missing file is no error for any of these reads. Most report an absent value or an empty
    // list, but the fiscal year gives an empty object, which a saved year without values gives
    // too.
    EXPECT_FALSE(ledger.readBusiness());
    EXPECT_TRUE(ledger.readActivities().empty());
    EXPECT_EQ(ledger.readFiscalYear(2026), core::Json::object());
    EXPECT_FALSE(ledger.readDeclarationMirror(2026));
    EXPECT_FALSE(ledger.readSavedLanguage());
}

TEST(LedgerBusiness, SaveKeepsDeliverySettingsAndDropsOtherKeys) {
    TempFolder temp;
    const std::string delivery = R"({"vehicle":"car","businessPercent":60,"history":[{"from":"2026-01-01"}]})";
    writeText(temp.path() / "empresa.json",
              R"({"name":"Old","extra":1,"delivery":)" + delivery + R"(,"usage":"personal"})");
    Ledger ledger(temp.path());
    // Passes personal on purpose: the file must say commercial all the same, whatever the argument
    // or the old record held.
    ledger.saveBusiness({"Oficina Sol", std::nullopt, app::Usage::personal});
    const std::string text = readText(temp.path() / "empresa.json");
    // Compares the whole text, which shows at once that the unknown key is gone, that a missing
    // logo is written as null, and that the delivery settings come last, unchanged down to their
    // inner order.
    EXPECT_EQ(text, R"({"name":"Oficina Sol","usage":"commercial","logo":null,"delivery":)" + delivery + "}");

    // Contains a zero byte and 255, so a logo handled as text would be cut short or spoilt. It has
    // to survive the trip through base64.
    const core::Bytes logo = {0x89, 'P', 'N', 'G', 0, 255};
    ledger.saveBusiness({"Oficina Sol", logo, app::Usage::commercial});
    const std::optional<app::Business> read = ledger.readBusiness();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Oficina Sol");
    EXPECT_EQ(read->logo, logo);
    EXPECT_EQ(read->usage, app::Usage::commercial);
    EXPECT_EQ(readJson(temp.path() / "empresa.json").at("logo"), core::base64Encode(logo));

    // A null delivery is not carried over.
    writeText(temp.path() / "empresa.json", R"({"name":"X","delivery":null})");
    ledger.saveBusiness({"X", std::nullopt, app::Usage::commercial});
    EXPECT_EQ(keysOf(readJson(temp.path() / "empresa.json")), (std::vector<std::string>{"name", "usage", "logo"}));
}

TEST(LedgerBusiness, MalformedBusinessFailsTheRead) {
    struct Case {
        const char* name;
        const char* json;
    };
    const std::vector<Case> cases = {
        {"name number", R"({"name":5})"},
        {"logo not base64", R"({"name":"X","logo":"***"})"},
        {"logo number", R"({"name":"X","logo":3})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        writeText(temp.path() / "empresa.json", c.json);
        // Accepts any exception, since what matters is that a damaged record does not read as a
        // business. The kind of failure is left open.
        EXPECT_ANY_THROW(Ledger(temp.path()).readBusiness());
    }
}

TEST(LedgerActivities, AddedActivityIsFiledUnderItsId) {
    TempFolder temp;
    Ledger ledger(temp.path());
    const app::Activity plain = ledger.addActivity("Conserto", "修理", true, "Conserto de bicicleta", std::nullopt);
    const app::Activity keyed = ledger.addActivity("Peças", "部品", false, "", std::string("仕入金額"));
    ASSERT_EQ(plain.id.rfind("local-", 0), 0u);
    // The id is the six characters of "local-" followed by 32 more, and the file name is built
    // from the whole id.
    ASSERT_EQ(plain.id.size(), 6u + 32u);
    const fs::path file = temp.path() / ("atividade-" + plain.id + ".json");
    ASSERT_TRUE(fs::exists(file));
    // An activity without a fiscal category has no such key at all, rather than one holding null.
    // The second activity shows the key present when a value was given.
    EXPECT_EQ(keysOf(readJson(file)),
              (std::vector<std::string>{"id", "portuguese", "japanese", "isIncome", "example", "usage"}));
    EXPECT_EQ(readJson(temp.path() / ("atividade-" + keyed.id + ".json")).at("fiscalCategory"), "仕入金額");

    std::vector<app::Activity> read = ledger.readActivities();
    ASSERT_EQ(read.size(), 2u);
    // The two random ids give no fixed listing order, so the pair is put in the order of creation
    // before comparing.
    if (read[0].id != plain.id) std::swap(read[0], read[1]);
    EXPECT_EQ(read[0], plain);
    EXPECT_EQ(read[1], keyed);

    const std::string broken = "atividade-local-" + hexId('b') + ".json";
    // The record lacks most fields and its id does not match its file name. One bad activity fails
    // the whole listing, and the message says which file to look at.
    writeText(temp.path() / broken, R"({"id":"local-x","portuguese":"P"})");
    EXPECT_EQ(readingFailure([&] { ledger.readActivities(); }), "TypeError: Atividade inválida. Arquivo: " + broken);
}

TEST(LedgerFiscalYear, YearRangeAndIntegerValues) {
    TempFolder temp;
    Ledger ledger(temp.path());
    // 999 and 10000 lie just outside the range of four-digit years; 1000 and 9999, saved further
    // down, are its accepted ends.
    for (int year : {999, 10000, -1}) {
        SCOPED_TRACE(year);
        try {
            ledger.saveFiscalYear(year, core::Json{{"a", 1}});
            ADD_FAILURE() << "year accepted";
        } catch (const core::ArgumentError& e) {
            EXPECT_EQ(e.value(), std::to_string(year));
        }
        EXPECT_THROW(ledger.saveDeclarationMirror(year, core::Json::object()), core::ArgumentError);
    }
    EXPECT_THROW(ledger.saveFiscalYear(2026, core::Json{{"a", 1.5}}), core::ArgumentError);
    // The checks must come before any writing: after all the refused saves the folder is still
    // empty.
    EXPECT_TRUE(fileNames(temp.path()).empty());

    // Zeta comes before alpha so that the text check below would catch a writer that sorts the
    // keys. The negative number shows that values may lie below zero.
    const core::Json values{{"zeta", 5}, {"alpha", -3}};
    ledger.saveFiscalYear(1000, values);
    ledger.saveFiscalYear(9999, core::Json::object());
    EXPECT_EQ(readText(temp.path() / "fiscal-1000.json"), R"({"zeta":5,"alpha":-3})");
    EXPECT_EQ(ledger.readFiscalYear(1000), values);
    EXPECT_EQ(ledger.readFiscalYear(9999), core::Json::object());

    // A number written as text is not converted. The read is refused and the message names the
    // year's file.
    writeText(temp.path() / "fiscal-2026.json", R"({"a":"1"})");
    try {
        ledger.readFiscalYear(2026);
        ADD_FAILURE() << "text value accepted";
    } catch (const app::Refusal& e) {
        EXPECT_STREQ(e.what(), "Dados fiscais inválidos. Arquivo: fiscal-2026.json");
    }
}

TEST(LedgerDeclarationMirror, WrittenOnlyWhenTheDraftChanged) {
    TempFolder temp;
    Ledger ledger(temp.path());
    const core::Json draft{{"answers", {{"salaried", false}}}, {"year", 2026}};
    ledger.saveDeclarationMirror(2026, draft);
    const fs::path file = temp.path() / "declaracao-2026.json";
    const std::string first = readText(file);
    EXPECT_EQ(keysOf(readJson(file)), (std::vector<std::string>{"draft", "savedAt"}));
    const std::string savedAt = readJson(file).at("savedAt");
    EXPECT_EQ(savedAt.back(), 'Z');
    EXPECT_TRUE(core::DateTime::tryParse(savedAt));

    ledger.saveDeclarationMirror(2026, draft);
    // The text includes savedAt, so a rewrite with a newer time would show up here even though the
    // draft is the same.
    EXPECT_EQ(readText(file), first);
    EXPECT_EQ(ledger.readDeclarationMirror(2026), draft);

    // Same content, other key order: a different text, so it is written again.
    const core::Json reordered{{"year", 2026}, {"answers", {{"salaried", false}}}};
    ledger.saveDeclarationMirror(2026, reordered);
    // Compared as text because the key order is the point: the mirror must now hold the new order,
    // not the one saved first.
    EXPECT_EQ(core::compactJson(*ledger.readDeclarationMirror(2026)), core::compactJson(reordered));

    writeText(file, R"({"draft":[],"savedAt":"2026-01-01T00:00:00.000Z"})");
    try {
        ledger.readDeclarationMirror(2026);
        ADD_FAILURE() << "list draft accepted";
    } catch (const app::Refusal& e) {
        EXPECT_STREQ(e.what(), "Dados fiscais inválidos. Arquivo: declaracao-2026.json");
    }
}

TEST(LedgerLanguage, SavedInTheRootOutsideGenerations) {
    TempFolder temp;
    // Sets up an active generation by hand before the ledger is opened, so that the root and the
    // data folder are two different places.
    const std::string generation = ".restore-" + hexId('a');
    fs::create_directories(temp.path() / generation);
    writeText(temp.path() / ".active-generation", generation);
    Ledger ledger(temp.path());

    try {
        ledger.saveLanguage("fr");
        ADD_FAILURE() << "fr accepted";
    } catch (const core::ArgumentError& e) {
        EXPECT_EQ(e.value(), "fr");
    }
    ledger.saveLanguage("ja");
    EXPECT_EQ(readText(temp.path() / ".language.json"), R"({"language":"ja"})");
    // The choice lies beside the generations, so switching to another one, as a restore does,
    // leaves the language as it was.
    EXPECT_FALSE(fs::exists(temp.path() / generation / ".language.json"));
    EXPECT_EQ(ledger.readSavedLanguage(), "ja");

    // An unsupported language and a missing key both read as no choice made. A file that is not
    // even an object, tried last, throws instead.
    writeText(temp.path() / ".language.json", R"({"language":"fr"})");
    EXPECT_FALSE(ledger.readSavedLanguage());
    writeText(temp.path() / ".language.json", R"({"other":"ja"})");
    EXPECT_FALSE(ledger.readSavedLanguage());
    writeText(temp.path() / ".language.json", R"(["ja"])");
    EXPECT_THROW(ledger.readSavedLanguage(), core::TypeError);
}

} // namespace
