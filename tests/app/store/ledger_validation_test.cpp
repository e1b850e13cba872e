/*
 * Feeds file names with their JSON texts to Ledger::verifyBackupRecords and checks which ones pass
 * and how the others fail. Small builders write records that are valid unless a case hands them
 * something wrong, and each table of cases goes row by row through check(), which puts one record
 * at a time into a set. A refusal is compared by its whole message, so rewording a message in the
 * store breaks these tests. The last test uses a set of several records, because there the order
 * matters.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "app/store/fixed_asset.h"
#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "app/store/vehicles.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "core/json.h"

namespace {

using app::Ledger;
using core::Json;

// Gives the 32-character part of a record's file name, so hex('a') is 32 times "a". The digit is
// not checked here; the cases that need a malformed name build their own string.
std::string hex(char digit) { return std::string(32, digit); }

// Starts from a valid entry and lays the keys of extra over it. A key the base already has is
// replaced and a new one is added, so {{"amount", 2}} changes the amount from 1000 to 2 and leaves
// the description, isIncome and date as they were.
std::string entryLedgerValidation(Json extra = Json::object()) {
    // The amount of 1000 is the number other cases are measured against: accountAmount passes at
    // 1000 and is refused at 1001.
    Json record = {{"description", "Venda"}, {"amount", 1000}, {"isIncome", true},
                   {"date", "2026-01-04T15:00:00.000Z"}};
    for (auto& item : extra.items()) record[item.key()] = item.value();
    return core::compactJson(record);
}

// Repeats one day count times, so dueDates(3) is three times "2026-02-10"; equal due dates are
// therefore accepted wherever such a list passes. Another year gives the out-of-range cases, as
// dueDates(1, 1899) gives "1899-02-10".
Json dueDates(int count, int year = 2026) {
    Json dates = Json::array();
    for (int i = 0; i < count; ++i) dates.push_back(std::to_string(year) + "-02-10");
    return dates;
}

// The id goes in as given, which lets a case store an account under a file name that differs from
// its id, or with an id of the wrong form such as "conta-x.json". The other builders that take an
// id work the same way.
std::string account(const std::string& id) {
    app::MoneyAccount a;
    a.id = id;
    a.name = "Banco";
    a.openingDate = core::DateTime::local(2026, 1, 1);
    return core::compactJson(a.toJson());
}

// Valid apart from the id, so that a mismatch between id and file name is what gets it refused. It
// names an account and an entry that are not in the set handed to the verifier.
std::string movement(const std::string& id) {
    app::MoneyMovement m;
    m.id = id;
    m.accountId = "conta-" + hex('a') + ".json";
    m.entryId = "lancamento-" + hex('b') + ".json";
    m.amount = 500;
    m.date = core::DateTime::local(2026, 2, 1);
    return core::compactJson(m.toJson());
}

// Both hashes have 64 characters, and the mark is set as ignored and names no target record.
std::string mark(const std::string& id) {
    app::StatementMark s;
    s.id = id;
    s.accountId = "conta-" + hex('a') + ".json";
    s.date = core::DateTime::local(2026, 2, 1);
    s.description = "PAGTO";
    s.amount = 500;
    s.fingerprint = std::string(64, 'c');
    s.fileHash = std::string(64, 'd');
    s.line = 1;
    s.ignored = true;
    return core::compactJson(s.toJson());
}

// Fields other than the id and the name keep their defaults; the "vehicle" case shows that this is
// enough for a record to pass.
std::string vehicle(const std::string& id) {
    app::Vehicle v;
    v.id = id;
    v.name = "Carro";
    return core::compactJson(v.toJson());
}

// The use date equals the purchase date, so the passing "asset" case also covers an asset put to
// use on the day it was bought.
std::string asset(const std::string& id) {
    app::FixedAsset a;
    a.id = id;
    a.name = "Notebook";
    a.kind = "computer";
    a.cost = 200000;
    a.purchaseDate = core::CivilDate{std::chrono::year{2026}, std::chrono::month{1}, std::chrono::day{10}};
    a.useDate = a.purchaseDate;
    a.life = 4;
    return core::compactJson(a.toJson());
}

// The ways a verification can end. A refusal must match its message, a type error is told by its
// exception type alone, and the last value stands for text that a parser rejects with wording of
// its own.
enum class Outcome { passes, refused, typeError, otherFormatError };

struct Case {
    const char* label;
    std::string name;
    std::string text;
    Outcome outcome;
    // Compared for Outcome::refused and ignored otherwise, so the remaining rows can leave it out.
    // A refused row without it would expect an empty message.
    std::string message = {};
};

// Runs one row and reports a mismatch without stopping, so the rest of the table still runs. An
// exception that no handler here matches leaves the function and ends the whole test instead, and
// the rows after it are not tried.
void check(const Case& c) {
    SCOPED_TRACE(c.label);
    // The set holds this single record, so nothing it refers to is present. The entry with a
    // vehicle link still passes, which shows that verification does not ask for the linked file to
    // be in the backup.
    const Ledger::RecordSet records = {{c.name, c.text}};
    switch (c.outcome) {
    case Outcome::passes:
        EXPECT_NO_THROW(Ledger::verifyBackupRecords(records));
        break;
    case Outcome::refused:
        try {
            Ledger::verifyBackupRecords(records);
            // ADD_FAILURE records the failure and throws nothing, so neither handler below can
            // mistake it for a refusal.
            ADD_FAILURE() << "accepted";
        } catch (const app::Refusal& e) {
            EXPECT_EQ(e.message(), c.message);
        } catch (const core::FormatException& e) {
            // A reference that does not read is told as its own text too.
            EXPECT_EQ(e.message(), c.message);
        }
        break;
    case Outcome::typeError:
        // Accepts TypeError or a type derived from it; the text is not looked at.
        EXPECT_THROW(Ledger::verifyBackupRecords(records), core::TypeError);
        break;
    case Outcome::otherFormatError:
        // The stem "inválid" is searched for without its ending, so it finds "Perfil inválido." as
        // well as "Parcelas inválidas.". Finding it would mean the verifier had replaced the
        // parser's error with a record message.
        try {
            Ledger::verifyBackupRecords(records);
            ADD_FAILURE() << "accepted";
        } catch (const core::FormatException& e) {
            // A parser's own error, not one of the record messages.
            EXPECT_EQ(e.message().find("inválid"), std::string::npos) << e.message();
        }
        break;
    }
}

// A well-formed entry name, for the rows where the content is under test and the name must not be
// the cause of a failure.
const std::string entryNameLedgerValidation = "lancamento-" + hex('1') + ".json";

TEST(VerifyBackupRecords, FileNames) {
    // The refused rows carry text that parses, so the name is what fails: 32 digits in upper case,
    // 31 instead of 32, or a year with a leading zero. Year 1000 passes for fiscal data and 9999
    // for a declaration, the two ends of four-digit years without a leading zero. The last three
    // rows have a good name and fail on their text.
    const std::vector<Case> cases = {
        {"upper-case hex", "lancamento-" + std::string(32, 'A') + ".json", entryLedgerValidation(), Outcome::refused,
         "Registro desconhecido no backup."},
        {"31 hex digits", "lancamento-" + std::string(31, 'a') + ".json", entryLedgerValidation(), Outcome::refused,
         "Registro desconhecido no backup."},
        {"fiscal year 999 padded", "fiscal-0999.json", "{}", Outcome::refused, "Registro desconhecido no backup."},
        {"state file", ".language.json", R"({"language":"ja"})", Outcome::refused,
         "Registro desconhecido no backup."},
        {"activity without local", "atividade-" + hex('1') + ".json", "{}", Outcome::refused,
         "Registro desconhecido no backup."},
        {"fiscal year 1000", "fiscal-1000.json", R"({"a":1})", Outcome::passes},
        {"declaration 9999", "declaracao-9999.json", R"({"draft":{},"savedAt":"x"})", Outcome::passes},
        {"not JSON", entryNameLedgerValidation, "{\"description\":", Outcome::otherFormatError},
        {"trailing comma", entryNameLedgerValidation, R"({"a":1,})", Outcome::otherFormatError},
        {"JSON list", entryNameLedgerValidation, "[1]", Outcome::typeError},
    };
    for (const Case& c : cases) check(c);
    // An empty set passes, so no kind of record is required to be present, not even empresa.json.
    EXPECT_NO_THROW(Ledger::verifyBackupRecords({}));
}

TEST(VerifyBackupRecords, BusinessRecord) {
    // A null logo or delivery counts as absent. A bad delivery refuses the whole profile with the
    // same message as a bad name, while a logo that does not decode surfaces as the decoder's own
    // error.
    const std::vector<Case> cases = {
        {"name only", "empresa.json", R"({"name":"Loja"})", Outcome::passes},
        {"full", "empresa.json",
         R"({"name":"Loja","usage":"commercial","logo":"iVBORw==","delivery":{"vehicle":"car","businessPercent":80}})",
         Outcome::passes},
        {"null logo and delivery", "empresa.json", R"({"name":"Loja","logo":null,"delivery":null})", Outcome::passes},
        {"name a number", "empresa.json", R"({"name":5})", Outcome::refused, "Perfil inválido."},
        {"bad delivery", "empresa.json", R"({"name":"Loja","delivery":{"vehicle":"truck","businessPercent":80}})",
         Outcome::refused, "Perfil inválido."},
        {"logo not base64", "empresa.json", R"({"name":"Loja","logo":"@@@"})", Outcome::otherFormatError},
    };
    for (const Case& c : cases) check(c);
}

TEST(VerifyBackupRecords, EntryRules) {
    const std::string vehicleId = "veiculo-" + hex('2') + ".json";
    // The link as a whole passes. The two copies below each change one key, so the refusal can be
    // put down to that key: a personal entry, or an unknown vehicle kind.
    const Json vehicleLink = {{"vehicleId", vehicleId}, {"vehicleKind", "cost"}, {"vehicleStockCost", true},
                              {"usage", "commercial"}};
    Json personalVehicle = vehicleLink;
    personalVehicle["usage"] = "personal";
    Json unknownKind = vehicleLink;
    unknownKind["vehicleKind"] = "rental";
    const std::string invalid = "Lançamento inválido.";
    // Due dates are limited to 120, and 121 of them over an amount of 1000 fail by count alone, as
    // there is more than one unit for each. An entry with cashMovement false needs at least one
    // due date and an amount no smaller than their number: 3 over three dates passes, 2 is
    // refused. A date that does not parse, or is not text, fails with another exception type or
    // text.
    const std::string dues = "Parcelas inválidas.";
    // Limits are tried on both sides: a platform of 60 characters passes and 61 is refused,
    // businessPercent runs from 1 to 100, and zero workMinutes pass while -1 deliveries do not.
    // The rows for a wrong tradeGroup expect a different message or exception type from the
    // general one.
    const std::vector<Case> cases = {
        {"minimal", entryNameLedgerValidation, entryLedgerValidation(), Outcome::passes},
        {"date-only date", entryNameLedgerValidation, entryLedgerValidation({{"date", "2026-01-05"}}), Outcome::passes},
        {"no date", entryNameLedgerValidation, R"({"description":"x","amount":1,"isIncome":true})", Outcome::refused, invalid},
        {"null date", entryNameLedgerValidation, entryLedgerValidation({{"date", nullptr}}), Outcome::refused, invalid},
        {"bad date", entryNameLedgerValidation, entryLedgerValidation({{"date", "5 de janeiro"}}), Outcome::refused, invalid},
        {"real amount", entryNameLedgerValidation, entryLedgerValidation({{"amount", 10.5}}), Outcome::refused, invalid},
        {"vehicle link", entryNameLedgerValidation, entryLedgerValidation(vehicleLink), Outcome::passes},
        {"vehicle link personal", entryNameLedgerValidation, entryLedgerValidation(personalVehicle), Outcome::refused, "Vínculo de veículo inválido."},
        {"vehicle kind unknown", entryNameLedgerValidation, entryLedgerValidation(unknownKind), Outcome::refused, "Vínculo de veículo inválido."},
        {"platform 60", entryNameLedgerValidation, entryLedgerValidation({{"platform", std::string(60, 'p')}}), Outcome::passes},
        {"platform 61", entryNameLedgerValidation, entryLedgerValidation({{"platform", std::string(61, 'p')}}), Outcome::refused, invalid},
        {"negative deliveries", entryNameLedgerValidation, entryLedgerValidation({{"deliveries", -1}}), Outcome::refused, invalid},
        {"zero minutes", entryNameLedgerValidation, entryLedgerValidation({{"workMinutes", 0}}), Outcome::passes},
        {"percent 0", entryNameLedgerValidation, entryLedgerValidation({{"businessPercent", 0}}), Outcome::refused, invalid},
        {"percent 1", entryNameLedgerValidation, entryLedgerValidation({{"businessPercent", 1}}), Outcome::passes},
        {"percent 100", entryNameLedgerValidation, entryLedgerValidation({{"businessPercent", 100}}), Outcome::passes},
        {"percent 101", entryNameLedgerValidation, entryLedgerValidation({{"businessPercent", 101}}), Outcome::refused, invalid},
        {"trade group", entryNameLedgerValidation, entryLedgerValidation({{"tradeGroup", hex('f')}}), Outcome::passes},
        {"trade group upper", entryNameLedgerValidation, entryLedgerValidation({{"tradeGroup", std::string(32, 'F')}}), Outcome::refused,
         "Invalid trade reference"},
        {"trade group number", entryNameLedgerValidation, entryLedgerValidation({{"tradeGroup", 7}}), Outcome::typeError},
        {"contact number", entryNameLedgerValidation, entryLedgerValidation({{"contact", 7}}), Outcome::refused, "Classificação ou contato inválido."},
        {"account amount = amount", entryNameLedgerValidation, entryLedgerValidation({{"accountAmount", 1000}}), Outcome::passes},
        {"account amount above", entryNameLedgerValidation, entryLedgerValidation({{"accountAmount", 1001}}), Outcome::refused,
         "Parcela paga na conta inválida."},
        {"account id malformed", entryNameLedgerValidation, entryLedgerValidation({{"accountId", "conta-1.json"}}), Outcome::refused,
         "Conta ou pagamento inválido."},
        {"reconciled text", entryNameLedgerValidation, entryLedgerValidation({{"reconciled", "yes"}}), Outcome::refused,
         "Conta ou pagamento inválido."},
        {"120 due dates", entryNameLedgerValidation, entryLedgerValidation({{"cashMovement", false}, {"dueDates", dueDates(120)}}), Outcome::passes},
        {"121 due dates", entryNameLedgerValidation, entryLedgerValidation({{"dueDates", dueDates(121)}}), Outcome::refused, dues},
        {"due date in 1899", entryNameLedgerValidation, entryLedgerValidation({{"dueDates", dueDates(1, 1899)}}), Outcome::refused, dues},
        {"due date in 2101", entryNameLedgerValidation, entryLedgerValidation({{"dueDates", dueDates(1, 2101)}}), Outcome::refused, dues},
        {"due date text", entryNameLedgerValidation, entryLedgerValidation({{"dueDates", {"amanhã"}}}), Outcome::otherFormatError},
        {"due date number", entryNameLedgerValidation, entryLedgerValidation({{"dueDates", {20260210}}}), Outcome::typeError},
        {"on credit without dues", entryNameLedgerValidation, entryLedgerValidation({{"cashMovement", false}}), Outcome::refused, dues},
        {"fewer yen than dues", entryNameLedgerValidation, entryLedgerValidation({{"amount", 2}, {"cashMovement", false}, {"dueDates", dueDates(3)}}),
         Outcome::refused, dues},
        {"one yen per due", entryNameLedgerValidation, entryLedgerValidation({{"amount", 3}, {"cashMovement", false}, {"dueDates", dueDates(3)}}),
         Outcome::passes},
        {"cash without dues", entryNameLedgerValidation, entryLedgerValidation({{"cashMovement", true}}), Outcome::passes},
    };
    for (const Case& c : cases) check(c);
}

TEST(VerifyBackupRecords, OtherKinds) {
    const std::string contactName = "contato-" + hex('3') + ".json";
    const std::string activityName = "atividade-local-" + hex('4') + ".json";
    // The id is a parameter because an activity's id is not its file name:
    // "atividade-local-444….json" holds the id "local-444…", without the "atividade-" prefix and
    // the extension.
    const auto activity = [](const std::string& id) {
        return core::compactJson(Json{{"id", id}, {"portuguese", "Aula"}, {"japanese", "授業"}, {"isIncome", true},
                                      {"example", "Aula de violão"}, {"usage", "commercial"}});
    };
    // Two sorts of refusal appear here. A record that is sound but carries the identity of another
    // file gets a message ending in the name of the file it was found in, not the id inside it. A
    // record with broken content gets the plain message, as the account with id "conta-x.json"
    // does, although its id differs from the file name too.
    const std::vector<Case> cases = {
        {"account", "conta-" + hex('a') + ".json", account("conta-" + hex('a') + ".json"), Outcome::passes},
        {"account of another file", "conta-" + hex('a') + ".json", account("conta-" + hex('b') + ".json"),
         Outcome::refused, "Conta inválida. Arquivo: conta-" + hex('a') + ".json"},
        {"account broken", "conta-" + hex('a') + ".json", account("conta-x.json"), Outcome::refused,
         "Confira os dados da conta."},
        {"mark of another file", "extrato-" + hex('a') + ".json", mark("extrato-" + hex('b') + ".json"),
         Outcome::refused, "Conferência inválida. Arquivo: extrato-" + hex('a') + ".json"},
        {"movement of another file", "movimento-" + hex('a') + ".json", movement("movimento-" + hex('b') + ".json"),
         Outcome::refused, "Movimentação inválida. Arquivo: movimento-" + hex('a') + ".json"},
        {"contact", contactName, R"({"name":"Ana","isCustomer":true,"aliases":[")" + std::string(120, 'a') + "\"]}",
         Outcome::passes},
        {"contact stable id elsewhere", contactName,
         R"({"name":"Ana","isCustomer":true,"stableId":"contato-)" + hex('9') + ".json\"}", Outcome::refused,
         "Contato inválido. Arquivo: " + contactName},
        {"contact alias 121", contactName,
         R"({"name":"Ana","isCustomer":true,"aliases":[")" + std::string(121, 'a') + "\"]}", Outcome::refused,
         "Contato inválido."},
        {"contact without kind", contactName, R"({"name":"Ana"})", Outcome::refused, "Contato inválido."},
        {"vehicle", "veiculo-" + hex('5') + ".json", vehicle("veiculo-" + hex('5') + ".json"), Outcome::passes},
        {"vehicle of another file", "veiculo-" + hex('5') + ".json", vehicle("veiculo-" + hex('6') + ".json"),
         Outcome::refused, "Este backup pertence ao Tolvek Veículos. Arquivo: veiculo-" + hex('5') + ".json"},
        {"asset", "bem-" + hex('7') + ".json", asset("bem-" + hex('7') + ".json"), Outcome::passes},
        {"asset of another file", "bem-" + hex('7') + ".json", asset("bem-" + hex('8') + ".json"), Outcome::refused,
         "Identificador de bem inválido. Arquivo: bem-" + hex('7') + ".json"},
        {"declaration without savedAt", "declaracao-2026.json", R"({"draft":{}})", Outcome::refused,
         "Dados fiscais inválidos."},
        {"declaration draft a list", "declaracao-2026.json", R"({"draft":[],"savedAt":"x"})", Outcome::refused,
         "Dados fiscais inválidos."},
        {"fiscal real value", "fiscal-2026.json", R"({"a":1,"b":1.5})", Outcome::refused, "Dados fiscais inválidos."},
        {"activity", activityName, activity("local-" + hex('4')), Outcome::passes},
        {"activity id with prefix", activityName, activity("atividade-local-" + hex('4')), Outcome::refused,
         "Atividade inválida. Arquivo: " + activityName},
        {"activity without label", activityName, R"({"id":"local-)" + hex('4') + R"(","isIncome":true})",
         Outcome::refused, "Atividade inválida."},
    };
    for (const Case& c : cases) check(c);
}

TEST(VerifyBackupRecords, StopsAtTheFirstBadRecordInOrder) {
    // Two records are bad, and the names run against the alphabet: lancamento, fiscal, empresa.
    // Expecting the fiscal message shows that records are checked in the order given; sorting by
    // name would report empresa.json first, with "Perfil inválido.".
    const Ledger::RecordSet records = {{entryNameLedgerValidation, entryLedgerValidation()},
                                       {"fiscal-2026.json", R"({"a":"x"})"},
                                       {"empresa.json", R"({"name":1})"}};
    try {
        Ledger::verifyBackupRecords(records);
        // FAIL leaves the test at once, unlike ADD_FAILURE in check(), which has to go on to other
        // rows.
        FAIL() << "accepted";
    } catch (const app::Refusal& e) {
        EXPECT_EQ(e.message(), "Dados fiscais inválidos.");
    }
}

} // namespace
