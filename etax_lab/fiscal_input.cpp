/*
 * Turns the JSON of a business-income input into a FiscalInput, or refuses it by throwing at the
 * first violation. Parsing settles the kind from the keys present, and the kind then fixes which
 * keys may appear, which of them hold money and whether a list of events or entries must be read.
 * Checks run from the outside in: object, year, kind, key names, money, then each list item. The
 * result is handed back only after every check has passed, so callers never see a half-validated
 * one.
 */
#include "etax_lab/fiscal_input.h"

#include <set>

#include "core/text.h"

namespace etax {

namespace {

const std::string invalidMoneyMessage = "Informe ienes inteiros não negativos dentro do limite técnico do LAB.";
const std::string invalidTextMessage = "Texto não vazio de até 200 caracteres necessário.";
const std::string dateShapeMessage = "Data civil YYYY-MM-DD necessária, sem horário.";

// An integer from 0 to 2^53 - 1; reals, texts and wider integers are not.
std::optional<std::int64_t> contractMoney(const core::Json& value) {
    const auto number = core::asInt64(value);
    if (!number || *number < 0 || *number > maxContractMoney) {
        return std::nullopt;
    }
    return number;
}

// The same range on both sides of 0.
std::optional<std::int64_t> contractSignedMoney(const core::Json& value) {
    const auto number = core::asInt64(value);
    if (!number || *number < -maxContractMoney || *number > maxContractMoney) {
        return std::nullopt;
    }
    return number;
}

// The length is counted in UTF-16 units on the untrimmed text, so a character outside the basic
// plane counts as two and blanks at the ends count too. Trimming serves only the blank test;
// callers store the text as given.
bool contractText(const core::Json& value) {
    if (!value.is_string()) {
        return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    return core::utf16Length(text) <= 200 && !core::trim(text).empty();
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The caller must have checked that every character is a digit. "2026" builds up as 2, 20, 202,
// 2026; the callers pass at most four digits, so int cannot overflow.
int digitsValue(std::string_view text) {
    int value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// Tells presence, not content: a key given as null still counts as present.
bool has(const core::Json& map, std::string_view key) { return core::find(map, key) != nullptr; }

// The map itself, read in place; anything else gets objectMap's refusal.
const core::Json& mapAt(const core::Json& value, const std::string& path) {
    if (!value.is_object()) {
        // Throws for every non-object, so the return below is reached only with a real map and no
        // copy is made.
        objectMap(value, path);
    }
    return value;
}

} // namespace

// The base class is initialised before the members, so what() is composed from the strings while
// they are still intact; only afterwards are they moved into the fields.
FiscalInputException::FiscalInputException(std::string code, std::string path, std::string message)
    : std::runtime_error(code + " (" + path + "): " + message),
      code_(std::move(code)), path_(std::move(path)), message_(std::move(message)) {}

void reject(const std::string& code, const std::string& path, const std::string& message) {
    throw FiscalInputException(code, path, message);
}

core::Json objectMap(const core::Json& value, const std::string& path) {
    // nlohmann objects only hold text keys; anything else is not a map here.
    if (!value.is_object()) {
        reject("invalid_object", path, "Objeto JSON com chaves textuais necessário.");
    }
    return value;
}

std::int64_t validYear(const core::Json& value, const std::string& path) {
    const auto year = core::asInt64(value);
    if (!year || *year < 1 || *year > 9999) {
        reject("invalid_year", path, "Informe ano inteiro entre 1 e 9999.");
    }
    return *year;
}

core::CivilDate dateOnly(const core::Json& value, const std::string& path) {
    if (!value.is_string()) {
        reject("invalid_date", path, dateShapeMessage);
    }
    const auto& text = value.get_ref<const std::string&>();
    // The size is tested first, which keeps the reads at 4 and 7 inside the text. Ten bytes
    // exactly also shuts out a date followed by a time.
    bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    for (std::size_t i = 0; shaped && i < text.size(); ++i) {
        if (i != 4 && i != 7 && !isAsciiDigit(text[i])) {
            shaped = false;
        }
    }
    if (!shaped) {
        reject("invalid_date", path, dateShapeMessage);
    }
    const int year = digitsValue(std::string_view(text).substr(0, 4));
    // Four digits can still spell year 0, so "0000-01-01" is refused here with "invalid_year"
    // rather than "invalid_date".
    validYear(core::Json(year), path);
    const unsigned month = static_cast<unsigned>(digitsValue(std::string_view(text).substr(5, 2)));
    const unsigned day = static_cast<unsigned>(digitsValue(std::string_view(text).substr(8, 2)));
    const core::CivilDate date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    // The shape says nothing about the calendar: "2026-02-29" has the right form but is refused
    // here, as 2026 is not a leap year, while "2024-02-29" passes.
    if (!date.ok()) {
        reject("invalid_date", path, "Data civil inexistente.");
    }
    return date;
}

void onlyKeys(const core::Json& map, std::initializer_list<std::string_view> allowed, const std::string& path) {
    for (const auto& item : map.items()) {
        bool found = false;
        for (auto key : allowed) {
            if (item.key() == key) {
                found = true;
                break;
            }
        }
        if (!found) {
            // The path is that of the map, and the offending key is not named. An empty map
            // passes, so required keys need their own checks.
            reject("unsupported_field", path, "Há campos fora do contrato experimental.");
        }
    }
}

std::string inputKindName(InputKind kind) {
    switch (kind) {
    case InputKind::summary: return "summary";
    case InputKind::events: return "events";
    case InputKind::capitalizedAsset: return "capitalizedAsset";
    case InputKind::mixedUse: return "mixedUse";
    case InputKind::categories: return "categories";
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return "summary";
}

const std::vector<std::string>& FiscalInput::moneyKeys(InputKind kind) {
    // The lists are built once and returned by reference, so callers may hold on to them. Their
    // order decides which money field is refused first when several are wrong.
    static const std::vector<std::string> summary = {
        "sales", "other_revenue", "household_consumption", "opening_inventory", "purchases",
        "closing_inventory", "expenses_excluding_depreciation", "depreciation"};
    // Events carry their amounts inside the list, so this kind has no money key at the top level
    // and even "sales" is refused there.
    static const std::vector<std::string> events;
    static const std::vector<std::string> asset = {"sales", "asset_purchase", "approved_depreciation_for_test",
                                                   "other_expenses"};
    static const std::vector<std::string> mixed = {"sales", "mixed_expense", "business_percentage", "personal_only"};
    static const std::vector<std::string> categories = {"sales"};
    switch (kind) {
    case InputKind::summary: return summary;
    case InputKind::events: return events;
    case InputKind::capitalizedAsset: return asset;
    case InputKind::mixedUse: return mixed;
    case InputKind::categories: return categories;
    }
    return summary;
}

std::optional<std::int64_t> FiscalInput::moneyValue(std::string_view key) const noexcept {
    // Null and absent both give nullopt here; hasMoney tells them apart.
    const core::Json* value = core::find(money_, key);
    return value ? core::asInt64(*value) : std::nullopt;
}

InputKind FiscalInput::detectKind(const core::Json& input) {
    // Each group of keys adds its kind at most once, so "asset_purchase" with "other_expenses" is
    // still one kind, while "entries" with "mixed_expense" gives two and is refused. "sales" is
    // shared by several kinds and therefore decides nothing.
    std::vector<InputKind> found;
    if (has(input, "events")) {
        found.push_back(InputKind::events);
    }
    if (has(input, "entries")) {
        found.push_back(InputKind::categories);
    }
    if (has(input, "asset_purchase") || has(input, "approved_depreciation_for_test") || has(input, "other_expenses")) {
        found.push_back(InputKind::capitalizedAsset);
    }
    if (has(input, "mixed_expense") || has(input, "business_percentage") || has(input, "personal_only")) {
        found.push_back(InputKind::mixedUse);
    }
    if (found.size() > 1) {
        reject("ambiguous_input", "inputs", "Formatos de cálculo não podem ser misturados.");
    }
    // Summary is the fallback, also for an empty map or one with unknown keys; parse refuses those
    // afterwards.
    return found.empty() ? InputKind::summary : found.front();
}

FiscalInput FiscalInput::parse(const core::Json& input) {
    const core::Json& map = mapAt(input, "inputs");
    // The year may be left out. When given, 0 is refused as "invalid_year" and 2025 as
    // "year_conflict".
    if (const core::Json* year = core::find(map, "year")) {
        if (validYear(*year, "year") != 2026) {
            reject("year_conflict", "year", "Ano da entrada difere do exercício selecionado.");
        }
    }

    FiscalInput result;
    // The kind must be known before the keys are checked, because it selects the allowed ones. It
    // also makes a mix of kinds show as "ambiguous_input" instead of an unsupported field.
    result.kind_ = detectKind(map);
    const auto& keys = moneyKeys(result.kind_);

    // Key names are checked before the money and list values are read. "inventory_applicable"
    // passes only for a summary, so the flag read further down can come from no other kind.
    for (const auto& item : map.items()) {
        const std::string& key = item.key();
        bool allowed = key == "year";
        for (const auto& money : keys) {
            allowed = allowed || key == money;
        }
        switch (result.kind_) {
        case InputKind::summary: allowed = allowed || key == "inventory_applicable"; break;
        case InputKind::events: allowed = allowed || key == "events" || key == "recognition_assumption"; break;
        case InputKind::categories: allowed = allowed || key == "entries"; break;
        default: break;
        }
        if (!allowed) {
            reject("unsupported_field", "inputs", "Há campos fora do contrato experimental.");
        }
    }

    // Only a summary can arrive without a calculation field, as the other kinds were recognised by
    // one of theirs. {"year": 2026} is refused, but {"sales": null} passes because the key is
    // there.
    if (result.kind_ == InputKind::summary) {
        bool any = has(map, "inventory_applicable");
        for (const auto& key : keys) {
            any = any || has(map, key);
        }
        if (!any) {
            reject("empty_input", "inputs", "Entrada sem campos de cálculo.");
        }
    }

    if (const core::Json* flag = core::find(map, "inventory_applicable")) {
        if (!flag->is_boolean()) {
            reject("invalid_boolean", "inventory_applicable", "Indicador deve ser true ou false.");
        }
        // Stays unset when the key is absent, which differs from an explicit false; null is
        // refused as not boolean.
        result.inventoryApplicable_ = flag->get<bool>();
    }

    for (const auto& key : keys) {
        const core::Json* value = core::find(map, key);
        // An absent key stays out of money_, while a null one is stored as null, so the two remain
        // distinguishable later. Neither becomes 0.
        if (!value) {
            continue;
        }
        if (value->is_null()) {
            result.money_[key] = nullptr;
            continue;
        }
        // A stock vehicle moved to the business's own assets reduces the
        // purchases by its stock value: with a car from earlier stock and
        // smaller purchases in the year, the statement's purchases are below
        // 0, and the input carries them as the statement shows them.
        const bool reducible = result.kind_ == InputKind::summary && key == "purchases";
        // In a summary, purchases of -300000 are accepted, while sales of -1 are refused.
        const auto money = reducible ? contractSignedMoney(*value) : contractMoney(*value);
        if (!money) {
            reject("invalid_money", key, invalidMoneyMessage);
        }
        result.money_[key] = *money;
    }

    // The money check has already ruled out negatives, so only the upper bound is left: 100 passes
    // and 101 does not. Absent or null skips the test.
    if (const auto percentage = result.moneyValue("business_percentage"); percentage && *percentage > 100) {
        reject("invalid_percentage", "business_percentage", "Percentual deve estar entre 0 e 100.");
    }

    // The text must match exactly, and this is tested before the list is looked at, so no event is
    // read without the stated assumption.
    if (result.kind_ == InputKind::events) {
        const core::Json* assumption = core::find(map, "recognition_assumption");
        if (!assumption || !assumption->is_string() ||
            assumption->get_ref<const std::string&>() != "competence_for_test_only") {
            reject("recognition_not_confirmed", "recognition_assumption",
                   "Competência precisa ser assumida explicitamente apenas para o ensaio.");
        }
    }

    if (result.kind_ != InputKind::events && result.kind_ != InputKind::categories) {
        return result;
    }

    const bool isEvents = result.kind_ == InputKind::events;
    const std::string listKey = isEvents ? "events" : "entries";
    const core::Json* list = core::find(map, listKey);
    // An empty array passes and leaves the result with no items.
    if (!list || !list->is_array()) {
        reject("invalid_list", listKey, "Lista necessária.");
    }

    // Covers the whole list. Ids are compared as given, so "a1" and "a1 " are two different ones.
    std::set<std::string> seenIds;
    for (std::size_t index = 0; index < list->size(); ++index) {
        // Indexes count from 0: the third event is reported as "events[2]".
        const std::string itemPath = listKey + "[" + std::to_string(index) + "]";
        const core::Json& item = mapAt((*list)[index], itemPath);
        if (isEvents) {
            onlyKeys(item, {"id", "kind", "date", "amount", "settles"}, itemPath);
        } else {
            onlyKeys(item, {"id", "amount", "category", "usage", "date"}, itemPath);
        }

        const core::Json* id = core::find(item, "id");
        if (!id || !contractText(*id)) {
            reject("invalid_text", itemPath + ".id", invalidTextMessage);
        }
        const std::string idText = id->get<std::string>();
        // insert reports false in second when the id is already in the set.
        if (!seenIds.insert(idText).second) {
            reject("duplicate_id", itemPath + ".id", "Identificador repetido; nada foi deduplicado silenciosamente.");
        }

        // A missing or null amount stays nullopt, meaning not known, and is not taken as 0.
        // Anything else must pass the money check.
        std::optional<std::int64_t> amount;
        if (const core::Json* value = core::find(item, "amount"); value && !value->is_null()) {
            amount = contractMoney(*value);
            if (!amount) {
                reject("invalid_money", itemPath + ".amount", invalidMoneyMessage);
            }
        }

        // This branch ends with continue, so the code after it deals with events alone.
        if (!isEvents) {
            ExpenseRecord entry;
            entry.id = idText;
            entry.amount = amount;
            // Without the key, personal keeps its default of false, the same as "commercial". Null
            // is refused, because it is not a text.
            if (const core::Json* usage = core::find(item, "usage")) {
                if (!usage->is_string() || (usage->get_ref<const std::string&>() != "commercial" &&
                                            usage->get_ref<const std::string&>() != "personal")) {
                    reject("invalid_usage", itemPath + ".usage", "Uso deve ser commercial ou personal.");
                }
                entry.personal = usage->get_ref<const std::string&>() == "personal";
            }
            // Here null means the same as absent. Any text is taken over as it is, without
            // comparing it with a list of accounts.
            if (const core::Json* category = core::find(item, "category"); category && !category->is_null()) {
                if (!category->is_string()) {
                    reject("invalid_category", itemPath + ".category", "Classificação textual necessária.");
                }
                entry.category = category->get<std::string>();
            }
            // The date of an entry is optional, but once the key is there it must be a real day;
            // null is refused.
            if (const core::Json* date = core::find(item, "date")) {
                entry.date = dateOnly(*date, itemPath + ".date");
            }
            result.entries_.push_back(std::move(entry));
            continue;
        }

        FiscalEvent event;
        event.id = idText;
        event.amount = amount;
        const core::Json* kind = core::find(item, "kind");
        if (!kind || !kind->is_string() ||
            (kind->get_ref<const std::string&>() != "sale" && kind->get_ref<const std::string&>() != "payment")) {
            reject("invalid_event_kind", itemPath + ".kind", "Somente venda e quitação são suportadas.");
        }
        event.kind = kind->get<std::string>();
        const core::Json* settles = core::find(item, "settles");
        // A payment must name what it settles. Only the form of that text is checked here, so a
        // payment may stand before its sale in the list.
        if (event.kind == "payment") {
            if (!settles || !contractText(*settles)) {
                reject("invalid_text", itemPath + ".settles", invalidTextMessage);
            }
            event.settles = settles->get<std::string>();
        } else if (settles) {
            // The presence of the key is enough for the refusal, so a sale with "settles" given as
            // null is refused too.
            reject("invalid_link", itemPath + ".settles", "Venda não pode quitar outra operação.");
        }
        const core::Json* date = core::find(item, "date");
        // Events need a date. A missing one is passed on as JSON null, so dateOnly refuses it with
        // "invalid_date" and the null pointer is never dereferenced.
        event.date = dateOnly(date ? *date : core::Json(), itemPath + ".date");
        result.events_.push_back(std::move(event));
    }
    return result;
}

} // namespace etax
