// A fixed run of store actions and the files it leaves behind, compared with
// a recorded listing: any change to what the store writes (keys, their order,
// the bytes of a record, the files touched) shows up here. Random ids, times
// and digests are replaced by stable placeholders before comparing.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/store/activity.h"
#include "app/store/business.h"
#include "app/store/contact.h"
#include "app/store/entry.h"
#include "app/store/finance.h"
#include "app/store/fixed_asset.h"
#include "app/store/ledger.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/json.h"
#include "ledger_test_support.h"

namespace {

using app::Ledger;
using core::DateTime;
using core::Json;
using namespace ledger_test;

// Upper-case digits end a run, so only lower-case ids and digests are matched.
bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Replaces every run of exactly `length` lowercase hex digits.
template <class F>
std::string replaceHexRuns(const std::string& text, std::size_t length, F&& replacement) {
    std::string out;
    std::size_t i = 0;
    // Takes the longest run at each position and compares its whole length. A 64-digit digest is
    // therefore never cut into two 32-digit ids, and a run of 33 is copied unchanged.
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && isHex(text[j])) ++j;
        if (j - i == length) {
            out += replacement(text.substr(i, length));
        } else {
            out.append(text, i, j - i);
        }
        // An empty run means text[i] is no hex digit. Copying it here moves the loop on, which
        // would otherwise stay at the same position forever.
        if (j == i) out += text[i++];
        else i = j;
    }
    return out;
}

// Replaces the digits after each `"key":`.
std::string replaceNumberAfter(const std::string& text, const std::string& key, const std::string& placeholder) {
    // The marker has no space after the colon, so only compact JSON matches. In "wifiRevision":12
    // the key stays and just the 12 is replaced.
    const std::string marker = "\"" + key + "\":";
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(marker, from);
        if (at == std::string::npos) break;
        std::size_t end = at + marker.size();
        out.append(text, from, end - from);
        const std::size_t digits = end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // A value that does not start with a digit, such as a quoted string, gets no placeholder
        // and is copied as it stands by the next append.
        out += end > digits ? placeholder : "";
        from = end;
    }
    out.append(text, from, std::string::npos);
    return out;
}

// Turns text that differs between runs into fixed text. Learning has to be finished before the
// first normalising call, because an id that was not learned collapses into the shared random
// placeholder. The call operator only reads the labels, so the order in which files are visited
// does not affect them.
class Normalizer {
public:
    // Ids the scenario learned, in the order it learned them.
    void learn(const std::string& text) {
        // The rebuilt string is dropped. replaceHexRuns serves here only to visit each 32-digit
        // run, and the lambda hands the run back unchanged to satisfy it.
        replaceHexRuns(text, 32, [&](const std::string& hex) {
            // The right side is evaluated before the subscript inserts the key, so the first id
            // sees an empty map and gets number 1. An id learned twice keeps its first number.
            if (!labels_.count(hex)) labels_[hex] = "<id" + std::to_string(labels_.size() + 1) + ">";
            return hex;
        });
    }

    std::string operator()(const std::string& text) const {
        std::string out = replaceHexRuns(text, 64, [](const std::string&) { return std::string("<digest>"); });
        out = replaceHexRuns(out, 32, [&](const std::string& hex) {
            const auto found = labels_.find(hex);
            return found != labels_.end() ? found->second : std::string("<random>");
        });
        out = replaceNumberAfter(out, "wifiRevision", "<revision>");
        return replaceNowTimes(out);
    }

private:
    // ISO instants within a day of now are the time of writing.
    static std::string replaceNowTimes(const std::string& text) {
        // Walks from one quoted string to the next, copying what lies between them and keeping the
        // quotes, so that the result retains its JSON shape.
        std::string out;
        std::size_t i = 0;
        const DateTime now = DateTime::nowUtc();
        while (i < text.size()) {
            const std::size_t quote = text.find('"', i);
            if (quote == std::string::npos) break;
            const std::size_t close = text.find('"', quote + 1);
            if (close == std::string::npos) break;
            const std::string inner = text.substr(quote + 1, close - quote - 1);
            out.append(text, i, quote + 1 - i);
            // Twenty characters is the length of 2026-03-07T09:30:00Z, a UTC instant in whole
            // seconds. A plain date of ten characters is not even parsed.
            const std::optional<DateTime> when = inner.size() >= 20 ? DateTime::tryParse(inner) : std::nullopt;
            const std::int64_t distance = when ? when->microsecondsSinceEpoch() - now.microsecondsSinceEpoch() : 0;
            // One day is 86,400 seconds times 1,000,000 microseconds, and both bounds are
            // exclusive. A string that did not parse has distance 0, which is why the parse result
            // is tested as well.
            if (when && distance > -86'400'000'000LL && distance < 86'400'000'000LL) {
                out += "<now>";
            } else {
                out += inner;
            }
            out += '"';
            i = close + 1;
        }
        // Reached when no complete quoted string is left. It copies the rest, which is the whole
        // text if that holds no quotes.
        out.append(text, i, std::string::npos);
        return out;
    }

    std::map<std::string, std::string> labels_;
};

// Every file below the folder, by normalised path, with its normalised text.
void listFiles(const fs::path& root, const fs::path& folder, const Normalizer& normalize,
               std::map<std::string, std::string>& files) {
    // directory_iterator gives no fixed order. The map sorts by normalised name instead, which
    // keeps the listing in the same order from run to run.
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.is_directory()) {
            listFiles(root, item.path(), normalize, files);
        } else if (item.path().filename() != "lancamentos.lock") {
            // The path is taken from root, not from folder, so the names of subfolders appear in
            // it and their ids are normalised too.
            const std::string name = normalize(fs::relative(item.path(), root).generic_string());
            files[name] = normalize(readText(item.path()));
        }
    }
}

// The order of the learn calls sets the label numbers, so moving a step or adding one can change
// the recorded listing even where the stored data is otherwise equal.
std::string runScenario() {
    TempFolder temp;
    Ledger ledger(temp.path());
    Normalizer normalize;

    app::Business business;
    business.name = "Oficina Sol";
    ledger.saveBusiness(business);
    ledger.saveLanguage("ja");
    ledger.saveFiscalYear(2026, Json{{"vendas", 1200}, {"custos", 300}});
    ledger.saveDeclarationMirror(2026, Json{{"income", Json{{"sales", 1200}}}});

    // Contact files are named by a digest of kind and name.
    for (const auto& [name, isCustomer] : {std::pair{"Maria", true}, {"Mercado Central", false}, {"João", true}}) {
        normalize.learn(app::contactIdentity(name, isCustomer));
    }

    const app::Activity activity = ledger.addActivity("Aulas", "授業", true, "Aula de violão", "事業");
    normalize.learn(activity.id);

    app::Entry sale;
    sale.description = "Venda de bolo";
    sale.amount = 4500;
    sale.isIncome = true;
    sale.date = DateTime::local(2026, 3, 2);
    sale.contact = "Maria";
    sale.activityId = activity.id;
    // Takes back the entry the store returns, because learn and the later completeEntry call read
    // the id from it.
    sale = ledger.addEntry(sale);
    normalize.learn(sale.id);

    app::Entry purchase;
    purchase.description = "Farinha";
    purchase.amount = 1800;
    purchase.isIncome = false;
    purchase.date = DateTime::local(2026, 3, 3);
    purchase.contact = "Mercado Central";
    purchase = ledger.addEntry(purchase);
    normalize.learn(purchase.id);
    purchase.amount = 1900;
    purchase.category = "仕入";
    purchase = ledger.updateEntry(purchase);
    ledger.completeEntry(sale.id, activity.id, std::string("売上"));

    app::Entry mistake;
    mistake.description = "Engano";
    mistake.amount = 10;
    mistake.date = DateTime::local(2026, 3, 4);
    mistake = ledger.addEntry(mistake);
    normalize.learn(mistake.id);
    ledger.deleteEntry(mistake.id);

    ledger.addContact(app::Contact{"João", true, std::nullopt});
    // The returned list is dropped. Anything the store writes while reading contacts would still
    // show in the listing.
    ledger.readContacts();

    app::MoneyAccount bank;
    bank.id = Ledger::newFinanceId("conta");
    normalize.learn(bank.id);
    bank.name = "Banco";
    bank.kind = app::AccountKind::bank;
    bank.openingDate = DateTime::local(2026, 1, 1);
    bank.opening = 50000;
    ledger.saveAccount(bank);
    // The copy starts with the bank's id, so a new one is set before saving. The opening date is
    // shared.
    app::MoneyAccount wallet = bank;
    wallet.id = Ledger::newFinanceId("conta");
    normalize.learn(wallet.id);
    wallet.name = "Carteira";
    wallet.kind = app::AccountKind::cash;
    wallet.opening = 2000;
    ledger.saveAccount(wallet);
    ledger.assignEntryAccount(purchase.id, bank.id);

    app::MoneyMovement transfer;
    transfer.id = Ledger::newFinanceId("movimento");
    normalize.learn(transfer.id);
    transfer.accountId = bank.id;
    transfer.otherAccountId = wallet.id;
    transfer.amount = 3000;
    transfer.date = DateTime::local(2026, 3, 5);
    transfer.note = "Saque";
    ledger.saveMovement(transfer);
    app::MoneyMovement undone = transfer;
    undone.id = Ledger::newFinanceId("movimento");
    normalize.learn(undone.id);
    undone.amount = 100;
    ledger.saveMovement(undone);
    ledger.deleteMovement(undone.id);

    app::FixedAsset asset;
    asset.id = Ledger::newAssetId();
    normalize.learn(asset.id);
    asset.name = "Forno";
    asset.kind = "machine";
    asset.cost = 240000;
    asset.purchaseDate = core::CivilDate{std::chrono::year{2026}, std::chrono::month{2}, std::chrono::day{1}};
    asset.useDate = asset.purchaseDate;
    asset.life = 5;
    // Drops the first four characters of the asset id and puts the entry prefix before the rest,
    // so the asset and its entry share one hex run and appear under one label.
    asset.purchaseEntryIds = {"lancamento-" + asset.id.substr(4)};
    ledger.saveAsset(asset, true);

    app::StatementMark mark;
    mark.id = "extrato-" + std::string(32, '7') + ".json";
    normalize.learn(mark.id);
    mark.accountId = bank.id;
    mark.date = DateTime::local(2026, 3, 6);
    mark.description = "Tarifa";
    mark.amount = 550;
    mark.fingerprint = core::wifiFingerprint("row 1");
    mark.fileHash = core::wifiFingerprint("file 1");
    mark.line = 1;
    ledger.importStatement(mark, std::nullopt, "new", std::string("支払手数料"), std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt);
    ledger.saveCsvColumns(bank.id, {{"date", "Data"}, {"amount", "Valor"}});
    ledger.saveImportSource(Json{{"fileHash", "f1"}, {"name", "extrato.csv"}});
    ledger.saveImportProgress(Json{{"fileHash", "f1"}, {"line", 3}});

    const Ledger::RecordSet records = ledger.backupRecords();
    ledger.saveBackupDate(DateTime::utc(2026, 3, 7, 9, 30), records);
    // The rename moves the store to another folder. The listing starts from temp.path(), not from
    // the active folder, so it covers the new folder as well as what remains around it.
    ledger.renameContact(app::Contact{"Maria", true, std::nullopt}, "Maria Silva");

    std::map<std::string, std::string> files;
    listFiles(temp.path(), temp.path(), normalize, files);
    std::ostringstream listing;
    for (const auto& [name, text] : files) listing << "== " << name << "\n" << text << "\n";
    return listing.str();
}

TEST(LedgerScenario, WritesTheRecordedFiles) {
    const fs::path recorded = fs::path(TOLVEK_TEST_DATA) / "scenario_files.txt";
    const std::string listing = runScenario();
    // Being set is enough, even to an empty value. The temporary stream is closed at the end of
    // its statement, so the comparison below reads the complete new file; in a recording run a
    // change shows up as a difference in the recorded file, not as a failed test.
    if (std::getenv("TOLVEK_RECORD_SCENARIO") != nullptr) {
        std::ofstream(recorded, std::ios::binary) << listing;
    }
    EXPECT_EQ(listing, readText(recorded));
}

} // namespace
