// Record validation: the gate that record files pass whenever a set of them
// crosses a trust boundary (backup files, restores, records from other
// devices, single records the store writes or reads back).
#include "app/store/record_validation.h"
#include "app/store/record_names.h"

#include <array>
#include <string>
#include <string_view>

#include "app/store/fixed_asset.h"
#include "app/store/finance.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/delivery.h"
#include "app/store/record_file_refusal.h"
#include "app/store/entry_share.h"
#include "app/store/vehicles.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"

namespace app {
namespace {

constexpr std::string_view kJsonSuffix = ".json";

// "<prefix>" + a year of four digits, the first not 0, + ".json".
bool isYearRecordName(std::string_view name, std::string_view prefix) noexcept {
    // The exact length is tested first, so prefix and suffix cannot overlap and the substr below
    // finds its four characters: "fiscal-2024.json" is 7 + 4 + 5 = 16.
    if (name.size() != prefix.size() + 4 + kJsonSuffix.size()) return false;
    if (!core::startsWith(name, prefix) || !core::endsWith(name, kJsonSuffix)) return false;
    const std::string_view year = name.substr(prefix.size(), 4);
    // The digit test also rules out signs and spaces; "0999" is refused for its first digit,
    // "1000" passes.
    return core::isAsciiDigits(year) && year[0] != '0';
}

// It never returns, so the checks below may use a value right after the test that refuses a bad
// one.
[[noreturn]] void refuse(std::string_view portuguese) { throw Refusal(portuguese); }

// A record filed under a name that is not its own: the message names the
// file, so the user can find it in the data folder.
[[noreturn]] void refuseNamed(std::string_view portuguese, const std::string& fileName) {
    // The file name fills the {0} of the message.
    throw Refusal(portuguese, {fileName});
}

// An optional member stored as null counts as left out. Callers use at() or dereference find()
// only after this returned true, when the member is known to exist.
bool presentRecordValidation(const core::Json& record, std::string_view key) noexcept {
    const core::Json* value = core::find(record, key);
    return value != nullptr && !value->is_null();
}

// The name is required; delivery and logo are looked at when present. A logo that is text but not
// base64 leaves as core::FormatException, while the other failures tested here leave as Refusal.
void checkBusiness(const core::Json& record) {
    const core::Json* name = core::find(record, "name");
    if (name == nullptr || !name->is_string()) refuse("Perfil inválido.");
    if (presentRecordValidation(record, "delivery") && !DeliverySettings::valid(record.at("delivery"))) refuse("Perfil inválido.");
    if (presentRecordValidation(record, "logo")) {
        const core::Json& logo = record.at("logo");
        if (!logo.is_string()) refuse("Perfil inválido.");
        if (!core::base64Decode(logo.get_ref<const std::string&>())) {
            throw core::FormatException("Invalid base64 data in logo");
        }
    }
}

constexpr std::array<std::string_view, 9> kVehicleKinds = {
    "purchase", "cost", "sale", "service", "disposal",
    "stock-initial", "stock-return", "stock-out-business", "stock-out-personal"};

// The comparison is exact, case included: "sale" passes, "Sale" does not, and a value that is no
// text is simply no kind.
bool isVehicleKind(const core::Json& value) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    for (std::string_view kind : kVehicleKinds) {
        if (text == kind) return true;
    }
    return false;
}

bool isText(const core::Json* value) noexcept { return value != nullptr && value->is_string(); }

// Checks the required members first, then each optional one, and last the due dates against the
// amount, a rule that needs both already checked. The first failure ends the check.
void checkEntry(const core::Json& record) {
    const core::Json* description = core::find(record, "description");
    const core::Json* amountValue = core::find(record, "amount");
    const core::Json* isIncome = core::find(record, "isIncome");
    const core::Json* date = core::find(record, "date");
    // An absent amount and one asInt64 cannot give as an integer both become nullopt, so a single
    // test below covers them.
    const std::optional<std::int64_t> amountYen =
        amountValue == nullptr ? std::nullopt : core::asInt64(*amountValue);
    // The order of the tests matters: || stops at the first failure, so the pointers are
    // dereferenced after their null tests and the date is read as a string after isText accepted
    // it.
    if (!isText(description) || !amountYen || isIncome == nullptr || !isIncome->is_boolean() || !isText(date) ||
        !core::DateTime::tryParse(date->get_ref<const std::string&>())) {
        refuse("Lançamento inválido.");
    }
    // The fallback 0 is never used, because refuse has already thrown when there is no amount.
    const std::int64_t amount = amountYen.value_or(0);

    if (presentRecordValidation(record, "vehicleId")) {
        const core::Json& vehicleId = record.at("vehicleId");
        const core::Json* kind = core::find(record, "vehicleKind");
        const core::Json* stockCost = core::find(record, "vehicleStockCost");
        const core::Json* usage = core::find(record, "usage");
        // A vehicle link is accepted whole or not at all: once vehicleId is present, the kind, the
        // stock cost flag and the usage "commercial" become required. Without a vehicleId these
        // three are not looked at here. The link's name is checked for its form; whether such a
        // vehicle exists is not asked.
        const bool linked = vehicleId.is_string() &&
                            isRecordName(vehicleId.get_ref<const std::string&>(), RecordKind::vehicle) &&
                            kind != nullptr && isVehicleKind(*kind) && stockCost != nullptr &&
                            stockCost->is_boolean() && isText(usage) && *usage == "commercial";
        if (!linked) {
            throw Refusal("Vínculo de veículo inválido.");
        }
    }

    if (presentRecordValidation(record, "platform")) {
        const core::Json& platform = record.at("platform");
        // The limit counts UTF-16 units, not bytes or characters: 60 accented letters of one unit
        // each fit, but a character outside the basic plane takes two, so 30 of those fill it.
        if (!platform.is_string() || core::utf16Length(platform.get_ref<const std::string&>()) > 60) {
            refuse("Lançamento inválido.");
        }
    }
    // These counters may be missing and may be 0; a negative number or a value that is no integer
    // is refused.
    for (std::string_view key : {"deliveries", "distanceTenths", "workMinutes", "odometerEndTenths"}) {
        if (!presentRecordValidation(record, key)) continue;
        const auto value = core::asInt64(*core::find(record, key));
        if (!value || *value < 0) refuse("Lançamento inválido.");
    }
    // The permitted percentages are decided by isBusinessPercent, so a change of the range belongs
    // there.
    if (presentRecordValidation(record, "businessPercent")) {
        const auto percent = core::asInt64(record.at("businessPercent"));
        if (!percent || !isBusinessPercent(*percent)) refuse("Lançamento inválido.");
    }
    if (presentRecordValidation(record, "tradeGroup")) {
        const core::Json& group = record.at("tradeGroup");
        if (!group.is_string()) throw core::TypeError("tradeGroup is not a text");
        const auto& text = group.get_ref<const std::string&>();
        // Exactly 32 lowercase hexadecimal digits; the same digits in uppercase are refused. The
        // failures of this member are core exceptions, not Refusal, which matters to a caller that
        // catches by type.
        if (text.size() != 32 || !core::isLowerHex(text)) throw core::FormatException("Invalid trade reference");
    }
    // Only the type is checked, so an empty text passes, and activityId is not compared with the
    // activities on file.
    for (std::string_view key : {"contact", "category", "activityId"}) {
        if (presentRecordValidation(record, key) && !core::find(record, key)->is_string()) {
            refuse("Classificação ou contato inválido.");
        }
    }
    if (presentRecordValidation(record, "accountAmount")) {
        const auto part = core::asInt64(record.at("accountAmount"));
        // The part paid from the account lies between 0 and the whole amount, both included: for
        // 1000, the values 0 and 1000 pass and 1001 is refused. With a negative amount no part
        // fits.
        if (!part || *part < 0 || *part > amount) refuse("Parcela paga na conta inválida.");
    }
    if (presentRecordValidation(record, "accountId")) {
        const core::Json& accountId = record.at("accountId");
        // As with the vehicle, the reference must have the form of an account's record name; the
        // account itself is not looked up.
        if (!accountId.is_string() || !isRecordName(accountId.get_ref<const std::string&>(), RecordKind::account)) {
            refuse("Conta ou pagamento inválido.");
        }
    }
    for (std::string_view key : {"cashMovement", "reconciled"}) {
        if (presentRecordValidation(record, key) && !core::find(record, key)->is_boolean()) refuse("Conta ou pagamento inválido.");
    }

    // Stays 0 when dueDates is missing, null or an empty list, and the last check treats the three
    // alike.
    std::size_t dueCount = 0;
    if (presentRecordValidation(record, "dueDates")) {
        const core::Json& dueDates = record.at("dueDates");
        if (!dueDates.is_array()) throw core::TypeError("dueDates is not a list");
        for (const core::Json& due : dueDates) {
            if (!due.is_string()) throw core::TypeError("a due date is not a text");
            const core::DateTime when = core::DateTime::parse(due.get_ref<const std::string&>());
            // The years 1900 and 2100 themselves are accepted.
            if (when.year() < 1900 || when.year() > 2100) refuse("Parcelas inválidas.");
        }
        dueCount = dueDates.size();
        // 120 dates pass and 121 do not. The dates are checked before the count, so a bad date in
        // an overlong list is reported first.
        if (dueCount > 120) refuse("Parcelas inválidas.");
    }
    const core::Json* cash = core::find(record, "cashMovement");
    // Only an explicit false asks for due dates; a missing or null cashMovement skips this rule.
    if (cash != nullptr && cash->is_boolean() && !cash->get<bool>()) {
        // There must be at least one date, and at least one unit of the amount for each: three
        // dates need an amount of 3 or more, so no instalment has to be zero.
        if (dueCount == 0 || amount < static_cast<std::int64_t>(dueCount)) refuse("Parcelas inválidas.");
    }
}

void checkContact(const std::string& name, const core::Json& record) {
    const core::Json* contactName = core::find(record, "name");
    const core::Json* isCustomer = core::find(record, "isCustomer");
    if (!isText(contactName) || isCustomer == nullptr || !isCustomer->is_boolean()) refuse("Contato inválido.");
    // The stableId is the whole file name, ".json" included. The comparison is between JSON value
    // and text, so a stableId of another type is unequal and refused too.
    if (presentRecordValidation(record, "stableId") && record.at("stableId") != name) refuseNamed("Contato inválido. Arquivo: {0}", name);
    if (presentRecordValidation(record, "aliases")) {
        const core::Json& aliases = record.at("aliases");
        if (!aliases.is_array()) refuse("Contato inválido.");
        for (const core::Json& alias : aliases) {
            // Each alias may have up to 120 UTF-16 units; the list may be empty and its length is
            // not limited here.
            if (!alias.is_string() || core::utf16Length(alias.get_ref<const std::string&>()) > 120) {
                refuse("Contato inválido.");
            }
        }
    }
}

// Checks the outer shape alone: what the draft holds is not examined, and savedAt has to be a text
// but is not parsed as a date.
void checkDeclarationMirror(const core::Json& record) {
    const core::Json* draft = core::find(record, "draft");
    const core::Json* savedAt = core::find(record, "savedAt");
    if (draft == nullptr || !draft->is_object() || !isText(savedAt)) refuse("Dados fiscais inválidos.");
}

// The member names are free and an object without members passes; each value present must be an
// integer, so a null is refused here, unlike in the optional members of other kinds.
void checkFiscalYear(const core::Json& record) {
    for (const auto& item : record.items()) {
        if (!core::isInteger(item.value())) refuse("Dados fiscais inválidos.");
    }
}

// Needs a name that starts with the prefix and ends in ".json"; on a shorter name the subtraction
// of sizes would wrap around. checkRecord gets here after isRecordFileName has accepted the name.
void checkActivity(const std::string& name, const core::Json& record) {
    constexpr std::string_view front = "atividade-";
    // The id is the part between prefix and suffix. With a shortened name, "atividade-ab12.json"
    // has 19 characters, 19 - 10 - 5 leaves 4, and the id is "ab12".
    const std::string expectedId = name.substr(front.size(), name.size() - front.size() - kJsonSuffix.size());
    const core::Json* id = core::find(record, "id");
    if (!isText(id) || *id != expectedId) refuseNamed("Atividade inválida. Arquivo: {0}", name);
    if (presentRecordValidation(record, "fiscalCategory") && !record.at("fiscalCategory").is_string()) refuse("Atividade inválida.");
    // The three texts are required, but may be empty.
    for (std::string_view key : {"portuguese", "japanese", "example"}) {
        if (!isText(core::find(record, key))) refuse("Atividade inválida.");
    }
    const core::Json* isIncome = core::find(record, "isIncome");
    if (isIncome == nullptr || !isIncome->is_boolean()) refuse("Atividade inválida.");
}

// Chooses the check by the name's prefix and expects a name isRecordFileName has accepted. Where a
// type's fromJson does the decoding, whatever it throws passes through, and the id it yields must
// equal the full file name, so a record copied under another name is refused.
void checkRecord(const std::string& name, const core::Json& record) {
    if (name == "empresa.json") return checkBusiness(record);
    if (core::startsWith(name, "lancamento-")) return checkEntry(record);
    if (core::startsWith(name, "conta-")) {
        if (MoneyAccount::fromJson(record).id != name) refuseNamed("Conta inválida. Arquivo: {0}", name);
        return;
    }
    if (core::startsWith(name, "extrato-")) {
        if (StatementMark::fromJson(record).id != name) refuseNamed("Conferência inválida. Arquivo: {0}", name);
        return;
    }
    if (core::startsWith(name, "movimento-")) {
        if (MoneyMovement::fromJson(record).id != name) refuseNamed("Movimentação inválida. Arquivo: {0}", name);
        return;
    }
    if (core::startsWith(name, "contato-")) return checkContact(name, record);
    if (core::startsWith(name, "veiculo-")) {
        if (Vehicle::fromJson(record).id != name) refuseNamed("Este backup pertence ao Tolvek Veículos. Arquivo: {0}", name);
        return;
    }
    if (core::startsWith(name, "bem-")) {
        if (FixedAsset::fromJson(record).id != name) refuseNamed("Identificador de bem inválido. Arquivo: {0}", name);
        return;
    }
    if (core::startsWith(name, "declaracao-")) return checkDeclarationMirror(record);
    if (core::startsWith(name, "fiscal-")) return checkFiscalYear(record);
    // Whatever matched no prefix above is taken for an activity. A kind added to kRecordKinds
    // needs its own branch before this line, or its records are measured by the activity's rules.
    checkActivity(name, record);
}

} // namespace

// Looks at the name alone, never at the file. The two yearly kinds are tested apart because their
// names carry a year instead of a hexadecimal part.
bool isRecordFileName(std::string_view name) noexcept {
    if (name == "empresa.json") return true;
    for (const RecordKindName& row : kRecordKinds) {
        if (isHexRecordName(name, row.prefix)) return true;
    }
    return isYearRecordName(name, "fiscal-") || isYearRecordName(name, "declaracao-");
}

void verifyRecord(const std::string& name, const core::Json& record) {
    if (!isRecordFileName(name)) refuse("Registro desconhecido no backup.");
    // The caller supplies decoded JSON, which may be a list or a scalar, while the checks look
    // members up by key; the two functions below get their object from core::parseObject.
    if (!record.is_object()) throw core::TypeError("A record is not a JSON object");
    checkRecord(name, record);
}

void verifyRecords(const RecordSet& records) {
    for (const auto& [name, text] : records) {
        // The name is judged before the text is parsed, so an unknown file is refused whatever it
        // contains.
        if (!isRecordFileName(name)) refuse("Registro desconhecido no backup.");
        checkRecord(name, core::parseObject(text));
    }
}

void verifyRecordFiles(const RecordSet& records) {
    for (const auto& [name, text] : records) {
        // The same steps as in verifyRecords, with the name test, the parsing and the check all
        // run inside inRecordFile, which is given the name of the record at hand.
        inRecordFile(name, [&] {
            if (!isRecordFileName(name)) refuse("Registro desconhecido no backup.");
            checkRecord(name, core::parseObject(text));
        });
    }
}

} // namespace app
