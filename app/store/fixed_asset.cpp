/*
 * Reads, validates, writes and answers questions about the record of a business asset and its
 * depreciation settings. fromJson fills the fields through typed readers and ends in validate(),
 * so a record that breaks a rule is thrown out instead of returned; toJson writes the fields back.
 * Wrong JSON types raise core errors, while broken business rules raise a Refusal worded for the
 * user. Tax cost and holding date are not stored: they are recalculated from the relief chain when
 * one leads to a replacement. Two constant tables supply the method and asset kind vocabularies
 * behind the lookups and labels.
 */
#include "app/store/fixed_asset.h"
#include "app/store/record_names.h"

#include <algorithm>
#include <array>
#include <set>

#include "app/store/asset_lifecycle.h"
#include "etax_lab/asset_relief_2026.h"
#include "etax_lab/legacy_depreciation.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {

namespace {

// Bounds the walk in replacementLink, so a record with an overlong "previous" chain is refused
// instead of followed to its end.
constexpr std::size_t maxReliefLinks = 16;

constexpr const char* badOrder =
    "Conversões devem alternar usos, em datas crescentes e anteriores à baixa. / "
    "転用は用途を交互にし、除却前の日付順で登録してください。";

// The default branch makes a method ordinary unless it is listed, and that includes none. Assets
// with an ordinary method may carry usage events; see validateAssetUseHistory.
bool isOrdinarilyDepreciated(DepreciationMethod method) {
    switch (method) {
    case DepreciationMethod::immediate:
    case DepreciationMethod::blueImmediate:
    case DepreciationMethod::pooled:
    case DepreciationMethod::manual:
        return false;
    default:
        return true;
    }
}

struct MethodRow {
    DepreciationMethod method;
    // Stored in records under "method" and matched exactly by methodFromName, so changing a name
    // makes existing records unreadable.
    std::string_view name;
    std::string_view bilingual;
};

// Rows must stand in the enum's numeric order, starting at zero, because rowOf uses the enum value
// as the index. An enumerator added elsewhere than its row would silently shift names and labels.
constexpr std::array<MethodRow, 10> methodRows = {{
    {DepreciationMethod::linear, "linear", "定額法 · Linear"},
    {DepreciationMethod::oldLinear, "oldLinear", "旧定額法 · Linear antigo"},
    {DepreciationMethod::oldDeclining, "oldDeclining", "旧定率法 · Decrescente antigo"},
    {DepreciationMethod::declining200, "declining200", "定率法200% · Saldo decrescente"},
    {DepreciationMethod::declining250, "declining250", "定率法250% · Aquisições de 2007 a março de 2012"},
    {DepreciationMethod::immediate, "immediate", "必要経費 · Despesa imediata de pequeno valor"},
    {DepreciationMethod::pooled, "pooled", "一括償却 · Três anos"},
    {DepreciationMethod::blueImmediate, "blueImmediate", "少額特例 · Despesa integral no 青色申告"},
    {DepreciationMethod::manual, "manual", "確認済み · Cálculo anual informado"},
    {DepreciationMethod::none, "none", "償却対象外 · Bem sem depreciação"},
}};

const MethodRow& rowOf(DepreciationMethod method) {
    return methodRows[static_cast<std::size_t>(method)];
}

int yearOf(const core::CivilDate& date) { return static_cast<int>(date.year()); }

// --- Reading -----------------------------------------------------------------

[[noreturn]] void wrongType(std::string_view key, const char* expected) {
    throw core::TypeError("Asset field \"" + std::string(key) + "\" is not " + expected + ".");
}

// Absent and null read as "not given"; any other value must have the type.
const core::Json* given(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    return value && !value->is_null() ? value : nullptr;
}

// For required fields: absent, null and wrongly typed values all end in the same TypeError.
std::string text(const core::Json& map, std::string_view key) {
    const core::Json* value = given(map, key);
    if (!value || !value->is_string()) wrongType(key, "text");
    return value->get<std::string>();
}

// The fallback covers absence and null; a value of another type still throws.
std::string textOr(const core::Json& map, std::string_view key, std::string fallback) {
    const core::Json* value = given(map, key);
    if (!value) return fallback;
    if (!value->is_string()) wrongType(key, "text");
    return value->get<std::string>();
}

// Takes a value already looked up, such as a list element or a year's entry; the key serves the
// error message.
std::int64_t integer(const core::Json& value, std::string_view key) {
    const auto number = core::asInt64(value);
    if (!number) wrongType(key, "an integer");
    return *number;
}

// Without a fallback the field is required. An absent "quantity" reads as 1, for example, while an
// absent "cost" throws.
std::int64_t integer(const core::Json& map, std::string_view key, std::optional<std::int64_t> fallback) {
    const core::Json* value = given(map, key);
    if (!value) {
        if (!fallback) wrongType(key, "an integer");
        return *fallback;
    }
    return integer(*value, key);
}

std::optional<std::int64_t> optionalInteger(const core::Json& map, std::string_view key) {
    const core::Json* value = given(map, key);
    if (!value) return std::nullopt;
    return integer(*value, key);
}

bool flag(const core::Json& map, std::string_view key) {
    const core::Json* value = given(map, key);
    if (!value) return false;
    if (!value->is_boolean()) wrongType(key, "a boolean");
    return value->get<bool>();
}

// The time of day is parsed and then dropped, so "2026-04-01T00:00:00.000" gives 2026-04-01.
core::CivilDate dateFrom(const std::string& text) {
    return core::DateTime::parse(text).date();
}

// Lenient, unlike objectOrNone: a value that is not an object reads as absent instead of raising
// an error. The result is a copy.
std::optional<core::Json> mapOrNone(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    if (value && value->is_object()) return *value;
    return std::nullopt;
}

// The returned pointer borrows from map; null means the field was not given.
const core::Json* objectOrNone(const core::Json& map, std::string_view key) {
    const core::Json* value = given(map, key);
    if (value && !value->is_object()) wrongType(key, "a map");
    return value;
}

// A year key: an optional sign and decimal digits.
std::int64_t yearKey(const std::string& key) {
    std::string_view digits = key;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // Eighteen digits at most keep the number below 10^18, which fits in 64 bits, so stoll cannot
    // overflow. Whether the year makes sense is left to validate().
    if (digits.empty() || digits.size() > 18 || !core::isAsciiDigits(digits)) {
        throw core::FormatException("Invalid year key: " + key);
    }
    const std::int64_t value = std::stoll(std::string(digits));
    return negative ? -value : value;
}

// Keeps one entry per year. The keys "2026" and "+2026" both mean 2026: the one read later
// replaces the value but keeps the first one's place.
template <typename T>
void putYear(YearMap<T>& map, std::int64_t year, T value) {
    for (auto& entry : map) {
        if (entry.first == year) {
            entry.second = std::move(value);
            return;
        }
    }
    map.emplace_back(year, std::move(value));
}

// An absent field gives an empty map. The read callback converts each value and throws if its type
// is wrong.
template <typename T, typename Read>
YearMap<T> yearMap(const core::Json& map, std::string_view key, Read read) {
    YearMap<T> result;
    if (const core::Json* object = objectOrNone(map, key)) {
        for (const auto& [yearText, value] : object->items()) {
            putYear(result, yearKey(yearText), read(value));
        }
    }
    return result;
}

// Keys are written as plain decimal numbers, so a year read from "+2026" is stored as "2026".
template <typename T, typename Write>
core::Json yearMapJson(const YearMap<T>& map, Write write) {
    core::Json object = core::Json::object();
    for (const auto& [year, value] : map) {
        object[std::to_string(year)] = write(value);
    }
    return object;
}

// --- Validation helpers ------------------------------------------------------

[[noreturn]] void refuseReliefLink() {
    throw Refusal::worded("Vínculo de diferimento patrimonial inválido.");
}

// Absent matches only absent or null. A present date is compared as text, so the fact must be
// written just as formatDate writes it; the same day in another notation does not match.
bool sameDateText(const std::optional<core::CivilDate>& date, const core::Json* factText) {
    if (!date) return !factText || factText->is_null();
    return factText && factText->is_string() && factText->get<std::string>() == core::formatDate(*date);
}

// A fact that is present but not an integer matches neither a number nor an absent value.
bool sameInteger(const std::optional<std::int64_t>& value, const core::Json* fact) {
    const auto factValue = fact ? core::asInt64(*fact) : std::nullopt;
    if (!value) return !fact || fact->is_null();
    return factValue && *factValue == *value;
}

// Requires fiscalRelief to be set. The link ties this asset to another one by role, and the checks
// make sure that the record still agrees with the facts the relief was calculated from, so editing
// either side alone is refused.
void validateRelief(const FixedAsset& asset) {
    const core::Json& link = *asset.fiscalRelief;
    const auto role = core::stringAt(link, "role");
    const auto otherId = core::stringAt(link, "other_id");
    const core::Json* facts = core::find(link, "facts");
    // An asset cannot be its own counterpart. The shape is settled here so that the code below can
    // use role and facts directly.
    if (!role || (*role != "source" && *role != "replacement") || !otherId || *otherId == asset.id ||
        !isRecordName(*otherId, RecordKind::asset) || !facts || !facts->is_object()) {
        refuseReliefLink();
    }
    const core::Json result = etax::assetRelief2026(*facts);
    if (*role == "replacement") {
        const auto incoming = core::intAt(*facts, "incoming_value");
        const auto capitalized = core::intAt(result, "acquisition_costs_capitalized");
        // The recorded cost must be the incoming value plus the capitalized acquisition costs:
        // 300,000 and 20,000 require a cost of 320,000.
        const bool costMatches =
            incoming && capitalized && core::Yen(*incoming).plus(core::Yen(*capitalized)) == core::Yen(asset.cost);
        if (!costMatches || !sameDateText(asset.purchaseDate, core::find(*facts, "replacement_acquired")) ||
            !sameDateText(asset.useDate, core::find(*facts, "replacement_use_date"))) {
            throw Refusal("Aquisição vinculada ao benefício: atualize os dois bens pelo formulário de troca/substituição.");
        }
    } else {
        const core::Json* saleDate = given(*facts, "sale_date");
        // An asset leaves either by sale or by exchange. A sale date takes precedence, and a null
        // one falls back to the exchange date.
        const core::Json* leftOn = saleDate ? saleDate : core::find(*facts, "exchange_date");
        if (!sameDateText(asset.disposalDate, leftOn) ||
            !sameInteger(asset.saleValue, core::find(*facts, "outgoing_value"))) {
            throw Refusal("Baixa vinculada ao benefício: confira os dois bens no formulário de troca/substituição.");
        }
    }
    // The calculation follows "previous" links, so a source that was itself once a replacement is
    // checked as well. A source without such a link gets its own cost back.
    const std::int64_t basis = asset.fiscalAcquisitionCost();
    if (basis < 1 || basis > asset.cost) {
        throw Refusal("Base fiscal transferida incompatível com o custo original.");
    }
}

void validateMonthlyPercents(const FixedAsset& asset) {
    for (const auto& [year, months] : asset.monthlyBusinessPercents) {
        // A year's entry needs exactly twelve whole percentages, and an empty list fails too.
        // Years run from the year of first use to 2100.
        const bool inRange = year >= yearOf(asset.useDate) && year <= 2100 && months.size() == 12 &&
                             std::all_of(months.begin(), months.end(),
                                         [](std::int64_t p) { return p >= 0 && p <= 100; });
        if (!inRange) {
            throw Refusal("Informe os12 percentuais mensais entre0 e100.");
        }
    }
    // Just the two full-deduction methods are barred; pooled and manual assets may carry monthly
    // percentages.
    if (!asset.monthlyBusinessPercents.empty() &&
        (asset.method == DepreciationMethod::immediate || asset.method == DepreciationMethod::blueImmediate)) {
        throw Refusal("A dedução imediata utiliza o percentual na aquisição; não use a média mensal.");
    }
}

// Recalculates the simplified life from the saved inputs and compares it with the record. Changing
// life or elapsedMonths alone therefore makes the record fail until the inputs agree again.
void validateUsedLife(const FixedAsset& asset) {
    const core::Json& info = *asset.usedLifeInfo;
    const auto statutory = core::intAt(info, "statutory_life");
    const auto acquisition = core::intAt(info, "acquisition_cost");
    const auto spending = core::intAt(info, "capital_spending");
    // The presence tests stand before the dereferences and rely on short-circuit evaluation. An
    // absent "confirmed" does not equal true and fails.
    const bool holds = asset.used && core::boolAt(info, "confirmed") == true && statutory && acquisition &&
                       spending && *acquisition <= asset.cost &&
                       asset.life == etax::simplifiedUsedLife(*acquisition, *spending, asset.elapsedMonths, *statutory);
    if (!holds) {
        throw Refusal("Confira os dados e as condições da vida útil simplificada do bem usado.");
    }
}

// Gives a bare yes or no, because validate() reports one common message for whatever fails here.
bool passesGeneralChecks(const FixedAsset& a) {
    const auto between = [](std::int64_t v, std::int64_t low, std::int64_t high) { return v >= low && v <= high; };
    const std::int64_t useYear = yearOf(a.useDate);
    // Manual charges may start only in this year, which is the year of use unless the record sets
    // a later first calculation year.
    const std::int64_t firstYear = a.firstCalculationYear.value_or(useYear);

    // The order matters: quantity is known to be at least 1 before the remainder is taken, which
    // avoids a division by zero. Cost must split evenly over the units, so 300,000 for 3 passes
    // and 100,000 for 3, with remainder 1, does not. Text lengths count UTF-16 units.
    if (!isRecordName(a.id, RecordKind::asset) || core::trim(a.name).empty() || core::utf16Length(a.name) > 100 ||
        !findAssetKind(a.kind) || !between(a.cost, 1, core::Yen::recordLimit) || !between(a.quantity, 1, 10'000) ||
        a.cost % a.quantity != 0 || !between(a.life, 1, 100) || !between(a.businessPercent, 0, 100) ||
        !between(a.priorDepreciation, 0, a.cost) || core::utf16Length(a.notes) > 500 ||
        core::utf16Length(a.disposalReason) > 100 || !between(a.elapsedMonths, 0, 2400) ||
        a.purchaseEntryIds.size() > 20 || a.purchaseAllocations.size() > 20) {
        return false;
    }
    // A share must belong to an entry listed in purchaseEntryIds and be at least 1; an entry
    // without a share is allowed and handled by allocation().
    for (const auto& [entryId, share] : a.purchaseAllocations) {
        if (std::find(a.purchaseEntryIds.begin(), a.purchaseEntryIds.end(), entryId) == a.purchaseEntryIds.end() ||
            !between(share, 1, core::Yen::recordLimit)) {
            return false;
        }
    }
    std::set<std::string> seen;
    for (const auto& entryId : a.purchaseEntryIds) {
        // insert reports false for an id already seen, so an entry can be linked to the asset
        // once.
        if (!seen.insert(entryId).second || !isRecordName(entryId, RecordKind::entry)) return false;
    }
    // Equal dates pass: an asset may be used on its purchase day and disposed of on its first day
    // of use.
    if (a.useDate < a.purchaseDate || yearOf(a.purchaseDate) < 1900 || useYear > 2100 ||
        !between(firstYear, useYear, 2100) || (a.disposalDate && *a.disposalDate < a.useDate) ||
        (a.revisedBasis && !between(*a.revisedBasis, 1, a.cost)) || (a.saleValue && *a.saleValue < 0) ||
        a.percentChanges.size() > 150 || a.manualCharges.size() > 150) {
        return false;
    }
    for (const auto& [year, percent] : a.percentChanges) {
        if (!between(year, useYear, 2100) || !between(percent, 0, 100)) return false;
    }
    // The lower bound is firstYear here, not the year of use as for percentages. With use in 2020
    // and calculation from 2024, a charge for 2022 is refused while a percentage for 2022 is
    // accepted.
    for (const auto& [year, charge] : a.manualCharges) {
        if (!between(year, firstYear, 2100) || !between(charge, 0, a.cost)) return false;
    }
    return true;
}

// The replacement link of a relief chain, if any: walks "previous" links.
const core::Json* replacementLink(const std::optional<core::Json>& relief, const char* overLimit) {
    // Returns the first link with the role "replacement", starting at the newest. The pointer
    // borrows from relief, so the record must outlive it.
    const core::Json* link = relief ? &*relief : nullptr;
    for (std::size_t examined = 0; link; ++examined) {
        // Tested before the link is looked at: sixteen links may be examined, and the presence of
        // a seventeenth throws with the caller's message.
        if (examined == maxReliefLinks) {
            throw Refusal(overLimit);
        }
        if (core::stringAt(*link, "role") == "replacement") {
            return link;
        }
        const core::Json* previous = core::find(*link, "previous");
        link = previous && previous->is_object() ? previous : nullptr;
    }
    return nullptr;
}

const core::Json& factsOf(const core::Json& link) {
    // A shared null value lets the function return a reference even when the link has no facts.
    static const core::Json none;
    const core::Json* facts = core::find(link, "facts");
    return facts ? *facts : none;
}

} // namespace

// --- Vocabularies ------------------------------------------------------------

const std::vector<DepreciationMethod>& depreciationMethods() {
    // Built once, on the first call, in the table's order.
    static const std::vector<DepreciationMethod> methods = [] {
        std::vector<DepreciationMethod> all;
        for (const auto& row : methodRows) all.push_back(row.method);
        return all;
    }();
    return methods;
}

std::string_view methodName(DepreciationMethod method) noexcept { return rowOf(method).name; }

DepreciationMethod methodFromName(std::string_view name) {
    for (const auto& row : methodRows) {
        if (row.name == name) return row.method;
    }
    // fromJson comes through here, so an unknown method name stops the reading before any
    // validation.
    throw core::ArgumentError("Unknown depreciation method", std::string(name));
}

std::string_view methodBilingual(DepreciationMethod method) noexcept { return rowOf(method).bilingual; }

std::string methodLabel(DepreciationMethod method) { return localizedJapaneseLabel(rowOf(method).bilingual); }

std::string AssetKind::label() const { return localizedJapaneseLabel(bilingual); }

const std::vector<AssetKind>& assetKinds() {
    // Records store the id in the first column, so renaming or removing one makes existing records
    // fail validation. The third column stays empty for kinds without a fixed value.
    static const std::vector<AssetKind> kinds = {
        {"computer", "パソコン · Computador pessoal", 4, "tools"},
        {"server", "サーバー · Servidor", 5, "tools"},
        {"copier", "複写機 · Copiadora e caixa registradora", 5, "tools"},
        {"metalFurniture", "金属製事務家具 · Mesa, cadeira ou armário de metal", 15, "tools"},
        {"otherFurniture", "その他の事務家具 · Mesa, cadeira ou armário de outros materiais", 8, "tools"},
        {"beauty", "理容・美容機器 · Equipamento de barbearia ou beleza", 5, "tools"},
        {"airConditioner", "冷暖房用機器 · Aparelho de ar-condicionado", 6, "tools"},
        {"refrigerator", "電気冷蔵庫 · Geladeira", 6, "tools"},
        {"camera", "カメラ · Câmera fotográfica", 5, "tools"},
        {"car", "普通乗用車 · Automóvel de passeio de uso geral", 6, "vehicles"},
        {"kei", "軽自動車 · Veículo até 660 cc de uso geral", 4, "vehicles"},
        {"truck", "貨物自動車 · Caminhão de uso geral, exceto basculante", 5, "vehicles"},
        {"dumpTruck", "貨物自動車（ダンプ式） · Caminhão basculante de uso geral", 4, "vehicles"},
        {"motorcycle", "二輪自動車 · Motocicleta de uso geral", 3, "vehicles"},
        {"bicycle", "自転車 · Bicicleta de uso geral", 2, "vehicles"},
        {"autoWorkshop", "自動車整備業用設備 · Instalação de oficina mecânica", 15, "machines"},
        {"foodFactory", "食料品製造業用設備 · Instalação de fabricação de alimentos", 10, "machines"},
        {"restaurant", "飲食店業用設備 · Instalação de restaurante", 8, "machines"},
        {"machine", "機械装置 · Outra máquina, conforme a atividade", std::nullopt, "machines"},
        {"building", "建物 · Edificação, conforme estrutura e uso", std::nullopt, "buildings"},
        {"fixture", "建物附属設備 · Instalação predial", std::nullopt, "fixtures"},
        {"land", "土地 · Terreno", std::nullopt, "land"},
        {"other", "その他 · Outro equipamento ou bem", std::nullopt, "tools"},
    };
    return kinds;
}

// The pointer refers to the static table and stays valid until the program ends. The match is
// exact, and an unknown id gives null.
const AssetKind* findAssetKind(std::string_view id) noexcept {
    for (const auto& kind : assetKinds()) {
        if (kind.id == id) return &kind;
    }
    return nullptr;
}

// Writes a date as midnight of that day: 2026-04-01 becomes "2026-04-01T00:00:00.000", which
// dateFrom reads back to the same date.
std::string assetDateText(const core::CivilDate& date) { return core::formatDate(date) + "T00:00:00.000"; }

// --- FixedAsset --------------------------------------------------------------

FixedAsset FixedAsset::fromJson(const core::Json& map) {
    if (!map.is_object()) throw core::TypeError("An asset record is not an object.");
    FixedAsset a;
    a.id = text(map, "id");
    a.name = text(map, "name");
    a.kind = text(map, "kind");
    a.cost = integer(map, "cost", std::nullopt);
    a.purchaseDate = dateFrom(text(map, "purchaseDate"));
    a.useDate = dateFrom(text(map, "useDate"));
    a.life = integer(map, "life", std::nullopt);
    a.method = methodFromName(text(map, "method"));
    // Records that lack these two fields read as one unit used fully for business.
    a.quantity = integer(map, "quantity", 1);
    a.businessPercent = integer(map, "businessPercent", 100);
    a.percentChanges = yearMap<std::int64_t>(map, "percentChanges",
                                             [](const core::Json& v) { return integer(v, "percentChanges"); });
    a.monthlyBusinessPercents = yearMap<std::vector<std::int64_t>>(
        map, "monthlyBusinessPercents", [](const core::Json& v) {
            if (!v.is_array()) wrongType("monthlyBusinessPercents", "a list");
            std::vector<std::int64_t> months;
            for (const auto& p : v) months.push_back(integer(p, "monthlyBusinessPercents"));
            return months;
        });
    a.manualCharges = yearMap<std::int64_t>(map, "manualCharges",
                                            [](const core::Json& v) { return integer(v, "manualCharges"); });
    a.firstCalculationYear = optionalInteger(map, "firstCalculationYear");
    a.priorDepreciation = integer(map, "priorDepreciation", 0);
    a.revisedBasis = optionalInteger(map, "revisedBasis");
    // Presence is tested first because text() treats an absent field as an error.
    if (given(map, "disposalDate")) a.disposalDate = dateFrom(text(map, "disposalDate"));
    a.disposalReason = textOr(map, "disposalReason", "");
    a.saleValue = optionalInteger(map, "saleValue");
    if (const core::Json* ids = given(map, "purchaseEntryIds")) {
        if (!ids->is_array()) wrongType("purchaseEntryIds", "a list");
        for (const auto& id : *ids) {
            if (!id.is_string()) wrongType("purchaseEntryIds", "a list of texts");
            a.purchaseEntryIds.push_back(id.get<std::string>());
        }
    }
    if (const core::Json* allocations = objectOrNone(map, "purchaseAllocations")) {
        for (const auto& [entryId, share] : allocations->items()) {
            a.purchaseAllocations.emplace_back(entryId, integer(share, "purchaseAllocations"));
        }
    }
    a.confirmed = flag(map, "confirmed");
    a.used = flag(map, "used");
    a.elapsedMonths = integer(map, "elapsedMonths", 0);
    a.shortLife = flag(map, "shortLife");
    a.specialEligible = flag(map, "specialEligible");
    a.rental = flag(map, "rental");
    a.mainRentalBusiness = flag(map, "mainRentalBusiness");
    a.notes = textOr(map, "notes", "");
    // A value of the wrong type in these maps is read as absent, whereas the year maps above
    // refuse it.
    a.privateConversion = mapOrNone(map, "privateConversion");
    a.fiscalRelief = mapOrNone(map, "fiscalRelief");
    // Events are kept as raw objects; their dates, uses and reasons are judged by
    // validateAssetUseHistory.
    if (const core::Json* events = given(map, "usageEvents")) {
        if (!events->is_array()) wrongType("usageEvents", "a list");
        for (const auto& event : *events) {
            if (!event.is_object()) wrongType("usageEvents", "a list of maps");
            a.usageEvents.push_back(event);
        }
    }
    a.usedLifeInfo = mapOrNone(map, "usedLifeInfo");
    // Must stay last, since the checks compare fields with one another and need the record
    // complete.
    a.validate();
    return a;
}

// Optional fields without a value are left out, and so is an empty event list, while empty year
// maps and allocations are written as empty objects.
core::Json FixedAsset::toJson() const {
    const auto same = [](const auto& v) { return core::Json(v); };
    core::Json map = core::Json::object();
    map["id"] = id;
    map["name"] = name;
    map["kind"] = kind;
    map["cost"] = cost;
    map["purchaseDate"] = assetDateText(purchaseDate);
    map["useDate"] = assetDateText(useDate);
    map["life"] = life;
    map["method"] = std::string(methodName(method));
    map["quantity"] = quantity;
    map["businessPercent"] = businessPercent;
    map["monthlyBusinessPercents"] = yearMapJson(monthlyBusinessPercents, same);
    map["percentChanges"] = yearMapJson(percentChanges, same);
    map["manualCharges"] = yearMapJson(manualCharges, same);
    if (firstCalculationYear) map["firstCalculationYear"] = *firstCalculationYear;
    map["priorDepreciation"] = priorDepreciation;
    if (revisedBasis) map["revisedBasis"] = *revisedBasis;
    if (disposalDate) map["disposalDate"] = assetDateText(*disposalDate);
    map["disposalReason"] = disposalReason;
    if (saleValue) map["saleValue"] = *saleValue;
    map["purchaseEntryIds"] = purchaseEntryIds;
    core::Json allocations = core::Json::object();
    for (const auto& [entryId, share] : purchaseAllocations) allocations[entryId] = share;
    map["purchaseAllocations"] = std::move(allocations);
    map["confirmed"] = confirmed;
    map["used"] = used;
    map["elapsedMonths"] = elapsedMonths;
    map["shortLife"] = shortLife;
    map["specialEligible"] = specialEligible;
    map["rental"] = rental;
    map["mainRentalBusiness"] = mainRentalBusiness;
    map["notes"] = notes;
    // A constant that fromJson does not read back.
    map["usage"] = "commercial";
    if (!usageEvents.empty()) map["usageEvents"] = usageEvents;
    if (fiscalRelief) map["fiscalRelief"] = *fiscalRelief;
    if (privateConversion) map["privateConversion"] = *privateConversion;
    if (usedLifeInfo) map["usedLifeInfo"] = *usedLifeInfo;
    return map;
}

// Walks the events as a two-state sequence that starts as "business" on the day of first use, so
// the first event has to be "private". With use from 2024-04-01, private on 2025-01-10 and then
// business on 2025-06-01 passes; swapping the two uses is refused.
void validateAssetUseHistory(const FixedAsset& asset) {
    const core::Json null;
    core::CivilDate previousDate = asset.useDate;
    std::string previousUse = "business";
    for (const core::Json& event : asset.usageEvents) {
        const core::Json* dateValue = core::find(event, "date");
        const core::CivilDate date = conversionEventDate(dateValue ? *dateValue : null);
        // Dates must strictly increase, so two events on one day, or one on the day of first use,
        // are refused.
        if (date <= previousDate) {
            throw Refusal(badOrder);
        }
        const auto usage = core::stringAt(event, "usage");
        if (!usage || (*usage != "business" && *usage != "private")) {
            throw Refusal(badOrder);
        }
        // A conversion on the disposal day itself is already too late.
        if (*usage == previousUse || (asset.disposalDate && date >= *asset.disposalDate)) {
            throw Refusal(badOrder);
        }
        const auto reason = core::stringAt(event, "reason");
        if (!reason || core::trim(*reason).empty()) {
            throw Refusal("Informe o motivo da conversão / 転用理由を入力してください。");
        }
        // The state advances only after the event has passed its checks, so the next one is
        // compared with an accepted event.
        previousDate = date;
        previousUse = *usage;
    }
    // The method matters only when there are events; an asset without any may use any method.
    if (!asset.usageEvents.empty() && !isOrdinarilyDepreciated(asset.method)) {
        throw Refusal(
            "Este histórico automático exige depreciação ordinária; não substitui regras de bens já "
            "deduzidos integralmente ou agrupados. / 通常の減価償却資産を選択してください。");
    }
}

void FixedAsset::validate() const {
    // The first failing check decides the message. The general ranges come last, so the checks
    // before them must not assume that cost, dates or quantity are already within bounds.
    validateAssetUseHistory(*this);
    if (fiscalRelief) validateRelief(*this);
    validateMonthlyPercents(*this);
    if (usedLifeInfo) validateUsedLife(*this);
    if (!passesGeneralChecks(*this)) {
        throw Refusal("Confira os dados do bem, as datas e os valores.");
    }
}

const AssetKind& FixedAsset::assetKind() const {
    if (const AssetKind* row = findAssetKind(kind)) return *row;
    // A validated record does not get here, because the general checks require a known kind; a
    // record built or changed by hand can.
    throw core::StateError("Unknown asset kind: " + kind);
}

// An explicit share wins. Otherwise the entry covers the asset up to the smaller amount: a cost of
// 120,000 against an entry of 150,000 gives 120,000.
std::int64_t FixedAsset::allocation(std::string_view entryId, std::int64_t entryAmount) const {
    for (const auto& [allocatedId, share] : purchaseAllocations) {
        if (allocatedId == entryId) return share;
    }
    return std::min(cost, entryAmount);
}

DepreciationMethod FixedAsset::effectiveMethod() const {
    using namespace std::chrono;
    // A purchase on 2007-03-31 moves from linear to oldLinear, and one on 2007-04-01 stays linear.
    // The stored method is left alone, and the declining methods are returned as recorded.
    if (method == DepreciationMethod::linear && purchaseDate < year_month_day{year{2007}, month{4}, day{1}}) {
        return DepreciationMethod::oldLinear;
    }
    return method;
}

// Without a replacement link this is the recorded cost. With one, the basis is recalculated from
// the saved facts on each call, so it follows any change to them. validateRelief uses the result
// to keep the basis between 1 and the cost.
std::int64_t FixedAsset::fiscalAcquisitionCost() const {
    const core::Json* link = replacementLink(
        fiscalRelief, "Histórico de benefícios excede o limite verificável; preserve os dados para conferência.");
    if (!link) return cost;
    const core::Json result = etax::assetRelief2026(factsOf(*link));
    const auto basis = core::intAt(result, "replacement_tax_basis");
    if (!basis) throw core::StateError("The relief calculation gave no replacement_tax_basis.");
    return *basis;
}

// The counterpart for dates: a replacement takes its holding date from the relief calculation, and
// other assets use their purchase date. A chain over the limit throws here too.
core::CivilDate FixedAsset::fiscalHoldingDate() const {
    const core::Json* link = replacementLink(fiscalRelief, "Histórico de benefícios excede o limite verificável.");
    if (!link) return purchaseDate;
    const core::Json result = etax::assetRelief2026(factsOf(*link));
    const auto held = core::stringAt(result, "holding_acquired");
    if (!held) throw core::StateError("The relief calculation gave no holding_acquired.");
    return dateFrom(*held);
}

// The pointer borrows from this record and is invalidated when the monthly percentages change.
// Null means that the year has no entry.
const std::vector<std::int64_t>* FixedAsset::monthlyPercentsOf(std::int64_t year) const noexcept {
    for (const auto& [y, months] : monthlyBusinessPercents) {
        if (y == year) return &months;
    }
    return nullptr;
}

// Matches the exact year and carries nothing forward: with a change recorded for 2024 alone,
// asking for 2025 gives no value.
std::optional<std::int64_t> FixedAsset::percentChangeOf(std::int64_t year) const noexcept {
    for (const auto& [y, percent] : percentChanges) {
        if (y == year) return percent;
    }
    return std::nullopt;
}

// No value means that no charge was entered for the year, which differs from an entered charge of
// 0.
std::optional<std::int64_t> FixedAsset::manualChargeOf(std::int64_t year) const noexcept {
    for (const auto& [y, charge] : manualCharges) {
        if (y == year) return charge;
    }
    return std::nullopt;
}

} // namespace app
