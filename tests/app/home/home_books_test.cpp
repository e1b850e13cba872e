/*
 * Checks how a data folder becomes the books the home shows, and what the home derives from those
 * books. The opening tests write plain record files into a temporary folder, run the staged
 * opening over it, and compare the ledger, books, failed stage, diagnostic code and details that
 * come back. The later tests mostly build books in memory and pass them straight to the functions
 * that choose years, names, labels, filters and commercial lists. The selected language is shared
 * by the whole process and an opening can change it, so a test that compares translated text
 * depends on what was selected last.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/i18n/app_language.h"
#include "app/books/activities.h"
#include "app/home/home_books.h"
#include "app/store/plain_files.h"
#include "app/shell/init_diagnostic.h"
#include "app/shell/product.h"
#include "core/crypto.h"
#include "core/errors.h"

namespace fs = std::filesystem;

namespace {

// Owns one directory with a random name, so that tests running one after another or side by side
// do not meet each other's files.
class TempFolder {
public:
    TempFolder() : path_(fs::temp_directory_path() / ("home-books-" + core::newRandomId())) {
        fs::create_directories(path_);
    }
    // Removes the folder with whatever the opening added to it. The tests declare the folder
    // before the opening's result, and locals are destroyed in reverse order, so a ledger in that
    // result is gone before its folder is.
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    // Writes in binary mode so that the bytes land unchanged, which the malformed UTF-8 case and
    // the later comparison of file and text rely on. The stream is a temporary, so the file is
    // closed before the call returns and the opening reads it whole.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
    }

private:
    fs::path path_;
};

std::string id32() { return core::newRandomId(); }

// Passes the ledger as a function that makes it, so that the opening itself runs the construction
// and can report its failure as a stage. The second function stands for the system's language;
// fixing it at pt-BR keeps the results independent of the machine.
app::OpeningResult openFolder(const fs::path& folder) {
    return app::openData([&] { return app::Ledger(folder); }, [] { return std::string("pt-BR"); });
}

} // namespace

TEST(StartUpCode, NamesStageAndFailureType) {
    EXPECT_EQ(app::safeInitializationDiagnostic("open", core::StateError("x")), "INIT-open-StateError");
    EXPECT_EQ(app::safeInitializationDiagnostic("records", core::FormatException("x")), "INIT-records-FormatException");
    // A stage name that is not known is reported as "open", while the error type is still kept.
    EXPECT_EQ(app::safeInitializationDiagnostic("somewhere", core::TypeError("x")), "INIT-open-TypeError");
    // A standard exception is not named by its own type: it becomes the generic "Error".
    EXPECT_EQ(app::safeInitializationDiagnostic("backup", std::runtime_error("x")), "INIT-backup-Error");
    // A plain string is taken as the type name and stripped of characters that do not belong in a
    // code. "<>-" leaves nothing, so the generic "Error" is used, while "_List<int>" loses its two
    // brackets and becomes "_Listint".
    EXPECT_EQ(app::safeInitializationDiagnostic("assets", "<>-"), "INIT-assets-Error");
    EXPECT_EQ(app::safeInitializationDiagnostic("finance", "_List<int>"), "INIT-finance-_Listint");
}

TEST(StartUpCode, CompatibleProduct) {
    EXPECT_TRUE(app::compatibleProduct(std::string("vehicles")));
    EXPECT_FALSE(app::compatibleProduct(std::string("general")));
    // A missing product is refused just as a different one is.
    EXPECT_FALSE(app::compatibleProduct(std::nullopt));
}

TEST(StagedOpening, AnEmptyFolderOpensWithNoBooks) {
    TempFolder folder;
    // Starts from another language so that finding "pt" afterwards proves the opening changed it,
    // and is not a leftover from an earlier test.
    app::AppLanguage::select("ja");
    // The folder itself does not exist yet. That has to count as a first start with empty books,
    // not as a failed stage.
    auto result = openFolder(folder.path() / "not-yet-created");
    ASSERT_TRUE(result.ledger);
    EXPECT_TRUE(result.diagnosticCode.empty());
    EXPECT_FALSE(result.books.business);
    EXPECT_TRUE(result.books.entries.empty());
    // First start: the language comes from the system and is saved.
    EXPECT_EQ(app::AppLanguage::selected(), "pt");
    EXPECT_EQ(result.ledger->readSavedLanguage(), "pt");
}

TEST(StagedOpening, EachStageReportsItsOwnFailure) {
    // One damaged file and the stage expected to stop on it. The random names are made once, when
    // the table is built, so the file written and the file traced on failure are the same. A name
    // ending in a slash asks for a directory instead of a file.
    struct Case {
        const char* stage;
        std::string file;
        std::string text;
        const char* code;
    };
    // The texts choose the error type. "[1,2]" and "{}" parse but have the wrong shape, which
    // gives TypeError; the cut-off object and the bytes that are not UTF-8 cannot be parsed at
    // all, which gives FormatException.
    const Case cases[] = {
        {"company", "empresa.json", "[1,2]", "INIT-company-TypeError"},
        {"records", "lancamento-" + id32() + ".json", "{\"description\":", "INIT-records-FormatException"},
        {"records", "contato-" + id32() + ".json", "\xff\xfe", "INIT-records-FormatException"},
        {"assets", "bem-" + id32() + ".json", "{\"id\":1}", "INIT-assets-TypeError"},
        {"finance", "conta-" + id32() + ".json", "{}", "INIT-finance-TypeError"},
        // A state file that cannot be read as a file.
        {"backup", ".last-backup-fingerprint/", "", "INIT-backup-FileSystemException"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh folder for each case, since a file left by an earlier one could stop the opening
        // at another stage.
        TempFolder folder;
        if (c.file.back() == '/') {
            // A directory standing where a file is expected makes the read fail without relying on
            // file permissions, which a privileged user would bypass.
            fs::create_directories(folder.path() / c.file);
        } else {
            folder.write(c.file, c.text);
        }
        const auto result = openFolder(folder.path());
        EXPECT_FALSE(result.ledger);
        EXPECT_EQ(result.failedStage, c.stage);
        EXPECT_EQ(result.diagnosticCode, c.code);
        // A failed opening hands back no half-read books, even when earlier stages had succeeded.
        EXPECT_TRUE(result.books.entries.empty());
    }
}

// A record that stops the opening is named in the notice's details.
TEST(StagedOpening, ARefusedRecordIsNamedInTheDetails) {
    TempFolder folder;
    const std::string name = "lancamento-" + id32() + ".json";
    folder.write(name, "");
    // Extends the empty file to one byte more than the limit. The details asked for below speak of
    // the size, so the refusal must come from the length and not from an attempt to parse the
    // content.
    fs::resize_file(folder.path() / name, app::recordFileLimit() + 1);
    const auto result = openFolder(folder.path());
    EXPECT_EQ(result.diagnosticCode, "INIT-records-FormatException");
    const std::string details = "O arquivo " + name + " é grande demais para ser um registro.";
    EXPECT_EQ(result.failureDetails, details);
    // The notice puts the code in brackets after the general sentence, then the details on a line
    // of their own.
    EXPECT_EQ(app::openingFailureNotice(result.diagnosticCode, result.failureDetails),
              "Não foi possível abrir os dados deste aparelho. (INIT-records-FormatException)\n" + details);
}

// A record that breaks the reading rules stops the opening, as a malformed
// file does, with its type in the code and its file named in the details;
// the folder is left as it was, the record and its migration untouched.
TEST(StagedOpening, AnInvalidRecordIsNamedAndKeptWhenTheOpeningStops) {
    // The reason is the first half of the expected details; the file name is appended to it below,
    // after " Arquivo: ".
    struct Case {
        std::string file;
        std::string text;
        const char* code;
        const char* reason;
    };
    // All these texts are well-formed JSON, so it is the reading of the record that refuses them.
    // A contact with nothing but a name or an asset with a numeric id gives TypeError; fields of
    // the right type with impossible values, such as 32 December or a business share of 150
    // percent, give FormatException.
    const Case cases[] = {
        {"contato-" + id32() + ".json", R"({"name":"Bia"})", "INIT-records-TypeError", "Contato inválido."},
        {"lancamento-" + id32() + ".json", R"({"description":"Óleo","amount":4800,"isIncome":false,"date":"2026-12-32"})",
         "INIT-records-FormatException", "Lançamento inválido."},
        {"lancamento-" + id32() + ".json",
         R"({"description":"Gasolina","amount":12000,"isIncome":false,"date":"2026-05-01","businessPercent":150})",
         "INIT-records-FormatException", "Lançamento inválido."},
        {"atividade-local-" + id32() + ".json", R"({"id":"local-x","portuguese":"Aula"})", "INIT-records-TypeError",
         "Atividade inválida."},
        {"bem-" + id32() + ".json", "{\"id\":1}", "INIT-assets-TypeError", "Registro inválido."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder folder;
        folder.write(c.file, c.text);
        const auto result = openFolder(folder.path());
        EXPECT_FALSE(result.ledger);
        EXPECT_EQ(result.diagnosticCode, c.code);
        const std::string details = std::string(c.reason) + " Arquivo: " + c.file;
        EXPECT_EQ(result.failureDetails, details);
        EXPECT_EQ(app::openingFailureNotice(result.diagnosticCode, result.failureDetails),
                  "Não foi possível abrir os dados deste aparelho. (" + std::string(c.code) + ")\n" + details);
        // Compares the whole content, so a record that was rewritten, normalised or moved aside
        // during the failed opening would be noticed.
        EXPECT_EQ(app::readPlainFile(folder.path() / c.file), c.text);
        // The marker file would tell a later start that the migration is done. It is looked for in
        // the contact and entry cases; for the activity and asset cases nothing is asserted about
        // it.
        if (c.file.starts_with("contato-") || c.file.starts_with("lancamento-")) {
            EXPECT_FALSE(fs::exists(folder.path() / ".contatos-cadastrados")) << "the migration waits for the record";
        }
    }
}

TEST(StagedOpening, TheDerivedViewsAreReadWithTheBooks) {
    TempFolder folder;
    // Builds the record with the program's own function, so the file has the shape the reader
    // expects, and writes it past the ledger. The entry's id is left unset: the identity comes
    // from the file name alone.
    const auto writeEntry = [&](int year, app::Usage usage) {
        app::Entry entry;
        entry.description = "x";
        entry.amount = 10;
        entry.date = core::DateTime::local(year, 6, 1);
        entry.usage = usage;
        core::Json record = app::newEntryRecord(entry);
        record["wifiRevision"] = 1;
        folder.write("lancamento-" + id32() + ".json", core::compactJson(record));
    };
    // The two entries differ in year and usage, so the list of all years and the list of
    // commercial years cannot be confused. The file names are random, so the expected newest-first
    // order has to come from sorting and not from the order of the directory.
    writeEntry(2025, app::Usage::commercial);
    writeEntry(2023, app::Usage::personal);
    const auto result = openFolder(folder.path());
    ASSERT_TRUE(result.ledger);
    ASSERT_TRUE(result.books.views);
    EXPECT_EQ(result.books.views->allYears, (std::vector<int>{2025, 2023}));
    EXPECT_EQ(result.books.views->commercialYears, (std::vector<int>{2025}));
    // The yearly array counts months from zero, so June is index 5, while month() takes the
    // calendar number 6. Both must find the same 10.
    EXPECT_EQ(result.books.views->dashboard.year(2025).expenses[5], 10);
    EXPECT_EQ(result.books.views->dashboard.month(2025, 6).expenses, 10);
    // The finance book shares the entries read, it holds no copy of its own.
    EXPECT_EQ(result.books.finance.sharedEntries(), result.books.entries.shared());

    // The same as working them out from the books afterwards.
    app::HomeBooks bare = result.books;
    // The copy drops its views so that they have to be worked out again from the entries, while
    // the result keeps the ones read at the opening for the comparison.
    bare.views.reset();
    const auto fresh = app::homeViews(bare);
    EXPECT_EQ(fresh->allYears, result.books.views->allYears);
    EXPECT_EQ(fresh->commercialYears, result.books.views->commercialYears);
    EXPECT_EQ(fresh->dashboard.month(2025, 6).balance, result.books.views->dashboard.month(2025, 6).balance);
}

// The years whose stored return is blue are read with the books, so that the
// workspace's statements follow that regime; a white or unreadable stored
// return leaves its year white, and the books open all the same. A stored
// rental section is read with its year, whatever the regime.
TEST(StagedOpening, TheYearsOfABlueStoredReturnAreReadWithTheBooks) {
    TempFolder folder;
    // Each year gets one commercial entry, so the three years differ in nothing but the return
    // stored for them.
    for (int year : {2023, 2025, 2026}) {
        app::Entry entry;
        entry.description = "x";
        entry.amount = 10;
        entry.date = core::DateTime::local(year, 6, 1);
        entry.usage = app::Usage::commercial;
        core::Json record = app::newEntryRecord(entry);
        record["wifiRevision"] = 1;
        folder.write("lancamento-" + id32() + ".json", core::compactJson(record));
    }
    // Builds the nested path input, extra, extensions2026 and puts an empty object under the given
    // section name. The section's name alone decides the regime here: "aoiro" makes the year blue,
    // "aoiro_inactive" does not.
    const auto draft = [](const char* section) {
        return core::Json{{"input", {{"extra", {{"extensions2026", {{section, core::Json::object()}}}}}}}};
    };
    app::Ledger ledger(folder.path());
    ledger.saveDeclarationMirror(2026, draft("aoiro"));
    core::Json white = draft("aoiro_inactive");
    // The list mixes a file name with the number 7. The reading keeps the name and drops the
    // number, as the expected section below shows, instead of refusing the whole return.
    white["input"]["extra"]["extensions2026"]["rental"] = {{"expense_entry_ids", {"lancamento-a.json", 7}},
                                                          {"asset_ids", {"bem-b.json"}}};
    ledger.saveDeclarationMirror(2025, white);
    // Written past the ledger, because this text is not JSON. The year 2023 must then be missing
    // from both results without stopping the opening.
    folder.write("declaracao-2023.json", "{not json");

    const auto result = openFolder(folder.path());
    ASSERT_TRUE(result.ledger);
    EXPECT_EQ(result.books.blueReturnYears, (std::set<int>{2026}));
    const std::map<int, app::RentalSection> rentals{{2025, {{"lancamento-a.json"}, {"bem-b.json"}}}};
    EXPECT_EQ(result.books.rentalSections, rentals);
}

TEST(StagedOpening, WithoutADataFolderTheOpenStageFails) {
    // The data folder is found through these variables, so clearing all three leaves no place to
    // open. They belong to the whole process and are therefore saved first.
    const char* saved[] = {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"};
    std::vector<std::optional<std::string>> values;
    for (const char* name : saved) {
        const char* v = std::getenv(name);
        // Copies the value before the variable is cleared, since the pointer from getenv may no
        // longer be valid afterwards. An unset variable is kept as nullopt, which differs from one
        // set to an empty text.
        values.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        unsetenv(name);
    }
    // The real Ledger::open is passed here, as it is the part that looks up the folder. No source
    // for the language is given; the failure comes from making the ledger.
    const auto result = app::openData(&app::Ledger::open, {});
    // Put back before the checks, so that later tests in the same process find the environment
    // unchanged. A variable that was unset stays unset.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i]) setenv(saved[i], values[i]->c_str(), 1);
    }
    EXPECT_EQ(result.diagnosticCode, "INIT-open-StateError");
    EXPECT_EQ(app::openingFailureNotice(result.diagnosticCode),
              app::tr("Não foi possível abrir os dados deste aparelho.") + " (INIT-open-StateError)");
}

TEST(HomeBooks, KnownNamesKeepTheFirstSpelling) {
    // "ana" differs from "Ana" in case alone and is dropped in favour of the first spelling. The
    // flag splits the list in two, so Carla appears only when false is asked for.
    const std::vector<app::Contact> contacts = {
        {"Ana", true, std::nullopt}, {"bruno", true, std::nullopt}, {"ana", true, std::nullopt},
        {"Carla", false, std::nullopt}, {"Álvaro", true, std::nullopt}};
    EXPECT_EQ(app::knownNames(contacts, true), (std::vector<std::string>{"Ana", "bruno", "Álvaro"}));
    EXPECT_EQ(app::knownNames(contacts, false), (std::vector<std::string>{"Carla"}));
}

TEST(HomeBooks, StoredActivityReplacesTheDefaultOfTheSameId) {
    auto defaults = app::defaultActivities();
    ASSERT_FALSE(defaults.empty());
    // Keeps the id and changes the text. An unchanged count with the new text in first place shows
    // that the stored activity took the default's position and was not appended.
    app::Activity replaced = defaults.front();
    replaced.portuguese = "Minha versão";
    const auto merged = app::mergedActivities({replaced});
    EXPECT_EQ(merged.size(), defaults.size());
    EXPECT_EQ(merged.front().portuguese, "Minha versão");
}

#include "app/shell/package_info.h"

TEST(PackageInfo, VersionComesFromTheBuild) {
    // The expected text is fixed here, so raising the version in the build means changing this
    // line too.
    EXPECT_EQ(app::packageInfo().full(), "0.3.0+23");
}

TEST(HomeBooks, YearFallsBackToTheCurrentOneWhenNoEntryLiesInTheSelected) {
    app::HomeBooks books;
    app::Entry entry;
    entry.id = "lancamento-" + id32() + ".json";
    entry.date = core::DateTime::local(2024, 6, 1);
    books.entries = {entry};
    const auto now = core::DateTime::local(2026, 12, 15);
    // 2024 has an entry and is kept. 2025 has none, so the year of the given clock, 2026, is used
    // and not the nearest year with entries; no selection at all gives 2026 as well.
    EXPECT_EQ(app::homeYear(2024, books, now), 2024);
    EXPECT_EQ(app::homeYear(2025, books, now), 2026);
    EXPECT_EQ(app::homeYear(std::nullopt, books, now), 2026);
}

// The fiscal data screen's years come from the views read with the books:
// 2025 first, then the current year and the commercial entries' years,
// newest first; a personal entry's year is not offered.
TEST(HomeBooks, FiscalDataYearsComeFromTheCommercialEntries) {
    app::HomeBooks books;
    const auto entryOn = [](int year, app::Usage usage) {
        app::Entry entry;
        entry.id = "lancamento-" + id32() + ".json";
        entry.date = core::DateTime::local(year, 6, 1);
        entry.usage = usage;
        return entry;
    };
    // 2025 leads the result and is not repeated although an entry also lies in it; the rest follow
    // as 2027, 2026, 2023. These books are made by hand and carry no views, so the years must be
    // found from the entries themselves.
    books.entries = {entryOn(2023, app::Usage::commercial), entryOn(2021, app::Usage::personal),
                     entryOn(2025, app::Usage::commercial), entryOn(2027, app::Usage::commercial)};
    EXPECT_EQ(app::fiscalDetailsYears(books, core::DateTime::local(2026, 12, 15)),
              (std::vector<int>{2025, 2027, 2026, 2023}));
    // Without any entry, 2025 and the current year are still offered.
    EXPECT_EQ(app::fiscalDetailsYears(app::HomeBooks{}, core::DateTime::local(2026, 1, 2)),
              (std::vector<int>{2025, 2026}));
}

TEST(HomeBooks, EntryLabels) {
    app::AppLanguage::select("pt");
    app::Entry entry;
    // A new entry has neither category nor activity, and each label answers with its own
    // placeholder text instead of an empty one.
    EXPECT_EQ(app::entryCategoryLabel(entry), "Sem classificação fiscal");
    EXPECT_EQ(app::entryActivityLabel(entry, app::defaultActivities()), "Sem atividade ou item");
    const auto activities = app::defaultActivities();
    entry.activityId = activities.front().id;
    EXPECT_EQ(app::entryActivityLabel(entry, activities), activities.front().label());
    const auto income = app::commercialActivities(activities, true);
    // Without this check an empty list would let the loop below pass without having tested
    // anything.
    ASSERT_FALSE(income.empty());
    for (const auto& a : income) EXPECT_TRUE(a.isIncome);
}

TEST(HomeBooks, FiltersNoEntryMatchesAreCleared) {
    app::Entry entry;
    entry.activityId = "venda-pecas";
    entry.category = "売上";
    app::Entry personal;
    personal.usage = app::Usage::personal;
    personal.activityId = "mercado";
    // The two filters are judged separately, so each has its own expectation. In the last case the
    // unknown activity is cleared while the category beside it stays. The "@sem-classificacao"
    // choice is kept although both entries name an activity, so it is not looked up among them.
    struct Case {
        std::optional<std::string> activity, category;
        bool keepsActivity, keepsCategory;
    };
    const Case cases[] = {
        {"venda-pecas", "売上", true, true},
        {"mercado", "仕入", false, false}, // only a personal entry names it
        {"@sem-classificacao", "@sem-classificacao", true, true},
        {"removida", "売上", false, true},
    };
    for (const auto& c : cases) {
        app::HomeSelection selection;
        selection.activityFilter = c.activity;
        selection.categoryFilter = c.category;
        app::clearStaleFilters(selection, {entry, personal});
        EXPECT_EQ(selection.activityFilter.has_value(), c.keepsActivity) << c.activity.value_or("-");
        EXPECT_EQ(selection.categoryFilter.has_value(), c.keepsCategory && c.category.has_value());
    }
}

// The reports' commercial list of the home's views: the books' own list when
// every entry is commercial, else the commercial ones in order; one list
// however many threads ask for it at once.
TEST(HomeBooks, TheViewsCommercialListIsWorkedOutOnceForEveryone) {
    app::Entry sale;
    sale.id = "lancamento-" + std::string(32, 'a') + ".json";
    sale.amount = 3000;
    sale.isIncome = true;
    sale.date = core::DateTime::local(2026, 3, 1);
    app::Entry personal = sale;
    personal.id = "lancamento-" + std::string(32, 'c') + ".json";
    personal.usage = app::Usage::personal;
    app::Entry later = sale;
    later.id = "lancamento-" + std::string(32, 'b') + ".json";

    app::HomeBooks commercial;
    commercial.entries = app::EntryList{sale, later};
    EXPECT_EQ(app::homeViews(commercial)->commercialEntries().shared(), commercial.entries.shared());

    app::HomeBooks mixed;
    // The personal entry stands between the two commercial ones, so the filtered list shows both
    // that it was left out and that the order was kept.
    mixed.entries = app::EntryList{sale, personal, later};
    const std::shared_ptr<const app::HomeViews> views = app::homeViews(mixed);
    // The four slots exist before any thread starts and the vector is not resized, so each thread
    // writes to its own element without a lock. The joins come before the reads.
    std::vector<std::shared_ptr<const std::vector<app::Entry>>> asked(4);
    std::vector<std::thread> askers;
    for (auto& answer : asked) askers.emplace_back([&views, &answer] { answer = views->commercialEntries().shared(); });
    for (std::thread& asker : askers) asker.join();
    // Equal pointers mean that the threads received one list; lists built separately with the same
    // content would not pass.
    for (const auto& answer : asked) EXPECT_EQ(answer, asked.front());
    ASSERT_EQ(asked.front()->size(), 2u);
    EXPECT_EQ((*asked.front())[0].id, sale.id);
    EXPECT_EQ((*asked.front())[1].id, later.id);
    // The pages take the list of the views the books hold.
    mixed.views = views;
    EXPECT_EQ(app::commercialEntryList(mixed).shared(), asked.front());
}

TEST(HomeBooks, PagesShareTheCommercialBooksInsteadOfCopyingThem) {
    app::Entry sale;
    sale.id = "lancamento-" + std::string(32, 'a') + ".json";
    sale.description = "Venda";
    sale.amount = 3000;
    sale.isIncome = true;
    sale.date = core::DateTime::local(2026, 3, 1);
    app::Entry onCredit = sale;
    onCredit.id = "lancamento-" + std::string(32, 'b') + ".json";
    // A sale that moves no cash is still commercial. It stays in the commercial list, but reaches
    // the cash view only through its settlement.
    onCredit.cashMovement = false;
    app::Entry personal = sale;
    personal.id = "lancamento-" + std::string(32, 'c') + ".json";
    personal.usage = app::Usage::personal;

    const app::EntryList commercial{sale, onCredit};
    EXPECT_EQ(app::commercialEntryList(commercial).shared(), commercial.shared());
    const app::EntryList mixed{sale, personal, onCredit};
    const app::EntryList filtered = app::commercialEntryList(mixed);
    ASSERT_EQ(filtered.size(), 2u);
    EXPECT_EQ(filtered[0].id, sale.id);
    EXPECT_EQ(filtered[1].id, onCredit.id);

    // The cash view's commercial entries, in its order: the cash entries, then the settlements.
    app::MoneyMovement settlement;
    settlement.id = "movimento-" + std::string(32, 'd') + ".json";
    settlement.accountId = "conta-" + std::string(32, 'e') + ".json";
    // Ties the payment to the credit sale: 1000 of its 3000 are settled.
    settlement.entryId = onCredit.id;
    settlement.amount = 1000;
    settlement.isIncome = true;
    settlement.date = core::DateTime::local(2026, 4, 1);
    // The copy still points to the commercial credit sale, but is itself personal. It must be left
    // out, so the movement's own usage decides and not that of the entry it settles.
    app::MoneyMovement personalPayment = settlement;
    personalPayment.id = "movimento-" + std::string(32, 'f') + ".json";
    personalPayment.usage = app::Usage::personal;
    const app::FinanceBook book({}, {settlement, personalPayment}, {sale, personal, onCredit});
    std::vector<app::Entry> expected;
    for (const app::Entry& entry : book.cashEntries()) {
        if (entry.usage == app::Usage::commercial) expected.push_back(entry);
    }
    const std::vector<app::Entry> cash = app::commercialCashEntries(book);
    // Two are expected: the cash sale and the settlement, which appears as an entry under the
    // movement's id. The count matters because two empty lists would also compare equal.
    ASSERT_EQ(cash.size(), 2u);
    EXPECT_TRUE(cash == expected);
    EXPECT_EQ(cash[1].id, settlement.id);
}
