/*
 * Turns stored bookkeeping records and a reviewer's answers into the 2026 business input: sales,
 * purchases, expenses by rubric and inventory. A first pass over the assets sums how much of each
 * payment was capitalized; a second pass sorts the entries into totals with that knowledge, and a
 * last step checks the inventory and assembles the output. Problems the reviewer can settle become
 * issues and the reading goes on, while contradictions throw and end it. Each treated amount also
 * leaves a trace line.
 */
#include "etax_lab/tolvek_records_adapter.h"

#include <array>
#include <initializer_list>
#include <utility>
#include <map>
#include <unordered_map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/checked_int.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/issue_codes.h"

namespace etax {

namespace {

[[noreturn]] void refuseTolvekRecordsAdapter(const std::string& message) { throw core::FormatException(message); }

// A small map in the given key order (cheaper than a braced Json literal,
// which builds a list per pair first).
core::Json row(std::initializer_list<std::pair<const char*, core::Json>> fields) {
    core::Json out = core::Json::object();
    out.get_ref<core::Json::object_t&>().reserve(fields.size());
    for (const auto& [key, value] : fields) {
        out[key] = value;
    }
    return out;
}

// Only the boolean true counts; a missing key, null, 1 or "true" is false, so confirmations have
// to be explicit.
bool isTrueTolvekRecordsAdapter(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    return value && value->is_boolean() && value->get<bool>();
}

bool presentAndNotNull(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    return value && !value->is_null();
}

core::Json valueOrNull(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    return value ? *value : core::Json();
}

// A map value of the input, read in place: the reader never changes it, so
// the copy that record() makes is only needed for its refusal.
const core::Json& mapIn(const core::Json* value) {
    // The return below dereferences value, so it relies on record() throwing for a null pointer as
    // well as for a value that is not a map.
    if (!value || !value->is_object()) {
        record(value); // throws its "invalid_object" refusal
    }
    return *value;
}

// One stored record, decoded once: text is parsed, a map is read in place.
class Decoded {
public:
    // value (nullptr for a missing record) must outlive this object.
    explicit Decoded(const core::Json* value) {
        if (value && value->is_string()) {
            owned_ = recordFromText(value->get_ref<const std::string&>());
            map_ = &owned_;
        } else {
            map_ = &mapIn(value);
        }
    }
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    // A record parsed from text points at its own owned_, so after a move the pointer must lead to
    // the new object's copy; a record read in place keeps its outside pointer.
    Decoded(Decoded&& other) noexcept
        : owned_(std::move(other.owned_)), map_(other.map_ == &other.owned_ ? &owned_ : other.map_) {}

    const core::Json& map() const noexcept { return *map_; }

private:
    core::Json owned_;
    const core::Json* map_ = nullptr;
};

struct Rubric {
    std::string_view category;
    std::string_view key;
    bool extra; // counted among the extra expenses
};

// The categories are matched by their exact text, and the order here is the order in which the
// expense keys are written. Purchases and wages are absent because an entry is tested for them
// before this table is used.
constexpr std::array<Rubric, 16> rubrics{{
    {"地代家賃", "rent", false},
    {"修繕費", "repairs", false},
    {"消耗品費", "supplies", false},
    {"旅費交通費", "travel", false},
    {"水道光熱費", "utilities", false},
    {"雑費", "misc", false},
    {"外注工賃", "outsourcing", true},
    {"貸倒金", "bad_debts", true},
    {"利子割引料", "interest", true},
    {"租税公課", "business_taxes", true},
    {"荷造運賃", "shipping", true},
    {"通信費", "communications", true},
    {"広告宣伝費", "advertising", true},
    {"接待交際費", "entertainment", true},
    {"損害保険料", "property_insurance", true},
    {"福利厚生費", "employee_welfare", true},
}};

constexpr std::string_view purchasesCategory = "仕入金額";
constexpr std::string_view wagesCategory = "給料賃金";

// The pointer leads into the constant table, so it does not expire; null means the category is not
// text or not listed.
const Rubric* rubricOf(const core::Json& category) {
    if (!category.is_string()) {
        return nullptr;
    }
    for (const auto& rubric : rubrics) {
        if (category.get_ref<const std::string&>() == rubric.category) {
            return &rubric;
        }
    }
    return nullptr;
}

// The written calendar day must exist: the ISO reader rolls 2026-12-32 over
// into the next year, which would move an entry across fiscal years.
bool writtenDayExists(const std::string& text) {
    std::string day;
    // Both written forms are brought to YYYY-MM-DD: the dashed one by its first ten characters,
    // and 20261231 by inserting dashes. Text shorter than eight characters leaves the day empty.
    if (text.size() >= 10 && text[4] == '-') {
        day = text.substr(0, 10);
    } else if (text.size() >= 8) {
        day = text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
    }
    return core::parseDateOnly(day).has_value();
}

bool hasZone(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    if (text.back() == 'Z' || text.back() == 'z') {
        return true;
    }
    // An offset follows the time: a sign after the date part.
    return text.find_first_of("+-", 10) != std::string::npos;
}

// The year an entry counts for. A time with a zone is taken as an instant and
// read in Japan time (UTC+9); a date, or a time without a zone, is taken as
// written, whatever the zone of the process.
std::optional<int> entryYear(const core::Json& date) {
    if (!date.is_string() || !writtenDayExists(date.get_ref<const std::string&>())) {
        return std::nullopt;
    }
    const std::string& text = date.get_ref<const std::string&>();
    const bool dateOnly = text.size() == 10 || (text.size() == 8 && core::isAsciiDigits(text));
    if (dateOnly) {
        return std::stoi(text.substr(0, 4)); // the day was checked above
    }
    const bool zoned = hasZone(text);
    // Adding Z to a time without a zone keeps the parser off the process's zone; the year is then
    // read back as written.
    const auto parsed = core::DateTime::tryParse(zoned ? text : text + "Z");
    if (!parsed) {
        return std::nullopt;
    }
    if (!zoned) {
        return parsed->year();
    }
    // Nine hours in microseconds. 2025-12-31T16:00:00Z becomes 01:00 on 1 January 2026 and counts
    // for 2026, while 2026-12-31T15:00:00Z already falls in 2027.
    constexpr std::int64_t nineHours = 9LL * 3600 * 1000000;
    return parsed->toUtc().addMicroseconds(nineHours).year();
}

// Sums of many entries can pass 64 bits; no such total can reach the return.
std::int64_t finalTotal(core::Int128 total) {
    // The limit is tested before narrowing, so the cast cannot cut off a larger total; exactly
    // maxXmlMoney passes.
    if (total > maxXmlMoney) {
        throw MoneyLimitExceeded();
    }
    return static_cast<std::int64_t>(total);
}

// Holds the running state of one reading. collectCapitalized must run over all records before the
// first entry, because entry subtracts what it found; result comes last and only once, since it
// moves the lists out. The codes are not moved and can be read afterwards.
class Reading {
public:
    explicit Reading(const core::Json& review) : review_(review) {}

    void issue(IssueCode code, const std::string& path, const std::string& message) {
        issues_.push_back(row({{"path", path}, {"message", message}}));
        codes_.push_back(code);
    }

    // Keyed by views of the review's own keys, which outlive the reading.
    using Allocations = std::unordered_map<std::string_view, const core::Json*>;
    using DecodedRecords = std::vector<std::optional<Decoded>>;

    void collectCapitalized(const core::Json& recordsMap, DecodedRecords& decoded);
    void asset(const core::Json& stored) { assets_.push_back(stored); }
    void vehicle(const core::Json& stored) { vehicles_.push_back(stored); }
    void entry(const std::string& name, const core::Json& entry, const Allocations& allocations);
    core::Json result(const core::Json& recordsMap, const std::string& company);

private:
    const core::Json& review_;
    core::Json issues_ = core::Json::array();
    std::vector<IssueCode> codes_; // one per issue, in order

public:
    const std::vector<IssueCode>& codes() const noexcept { return codes_; }

private:
    core::Json trace_ = core::Json::array();
    core::Json assets_ = core::Json::array();
    core::Json vehicles_ = core::Json::array();
    std::map<std::string, core::Int128> capitalized_;
    std::map<std::string, core::Int128> rubricTotals_;
    core::Int128 sales_ = 0;
    core::Int128 purchases_ = 0;
};

// For each asset that is not deleted, the listed payment ids and the allocated amounts must name
// the same entries; the amounts are then summed by entry name. The decoded assets stay in their
// slots so the second pass does not parse them again.
void Reading::collectCapitalized(const core::Json& recordsMap, DecodedRecords& decoded) {
    std::size_t index = 0;
    for (const auto& item : recordsMap.items()) {
        // The position advances for skipped records too, so that slot and record stay paired with
        // the count kept in read().
        const std::size_t position = index++;
        if (!core::startsWith(item.key(), "bem-")) {
            continue;
        }
        const core::Json& asset = decoded[position].emplace(&item.value()).map();
        if (isTrueTolvekRecordsAdapter(asset, "wifiDeleted")) {
            continue;
        }
        const core::Json allocations = objectMap(valueOrNull(asset, "purchaseAllocations"), "expanded");
        const core::Json* ids = core::find(asset, "purchaseEntryIds");
        // A missing id list refuses even when there are no allocations, while an empty list with
        // empty allocations is accepted.
        bool linked = ids && ids->is_array();
        if (linked) {
            std::set<std::string> listed;
            for (const auto& id : *ids) {
                if (!id.is_string() || !core::find(allocations, id.get_ref<const std::string&>())) {
                    linked = false;
                    break;
                }
                listed.insert(id.get<std::string>());
            }
            // The loop above proved that each id has an amount; this one proves the reverse. With
            // ids [A] and allocations for A and B, B is not listed and the asset refuses.
            for (const auto& allocation : allocations.items()) {
                linked = linked && listed.count(allocation.key());
            }
        }
        if (!linked) {
            refuseTolvekRecordsAdapter("Vínculos/valores capitalizados do bem estão incompletos.");
        }
        for (const auto& allocation : allocations.items()) {
            if (!core::find(recordsMap, allocation.key())) {
                refuseTolvekRecordsAdapter("Pagamento vinculado ao bem não encontrado.");
            }
            // Amounts are added because several assets may have been bought with one payment.
            capitalized_[allocation.key()] += yen(allocation.value());
        }
    }
}

// Takes an entry through a fixed chain of tests, and the first that applies settles it. The order
// matters: capitalized amounts come off before anything reaches a total, and the vehicle test
// comes before income and expense are told apart.
void Reading::entry(const std::string& name, const core::Json& entry, const Allocations& allocations) {
    const auto year = entryYear(core::valueAt(entry, "date"));
    // The date is checked before the usage, so an unreadable date refuses the reading even on a
    // personal entry.
    if (!year) {
        refuseTolvekRecordsAdapter("Data ausente: " + name);
    }
    // Entries of other years are passed over without an issue or a trace line.
    if (*year != 2026) {
        return;
    }
    const auto usage = core::stringAt(entry, "usage");
    // A missing usage is an empty optional and equals neither word, so it becomes an issue instead
    // of being taken for personal.
    if (usage == std::optional<std::string>("personal")) {
        return;
    }
    if (usage != std::optional<std::string>("commercial")) {
        issue(IssueCode::recordsUsage, name, "Defina o uso comercial/pessoal.");
        return;
    }
    const std::int64_t amount = yen(core::find(entry, "amount"));
    const auto found = capitalized_.find(name);
    const core::Int128 capitalized = found == capitalized_.end() ? 0 : found->second;
    // Assets cannot take more than was paid, and neither income nor a vehicle's stock cost can be
    // capitalized as well. Two assets claiming 60,000 each from a payment of 100,000 refuse here.
    if (capitalized > amount ||
        (capitalized > 0 && (isTrueTolvekRecordsAdapter(entry, "isIncome") || isTrueTolvekRecordsAdapter(entry, "vehicleStockCost")))) {
        refuseTolvekRecordsAdapter("Capitalização incompatível com o lançamento/estoque.");
    }
    // A payment marked as made for an asset stays out of the expenses with its full amount,
    // whatever the allocations come to.
    if (presentAndNotNull(entry, "assetPaymentFor")) {
        trace_.push_back(row({{"id", name}, {"amount", amount}, {"treatment", "capitalized_not_expense"}}));
        return;
    }
    // The cast fits because capitalized was just shown not to exceed amount. A payment of 100,000
    // with 60,000 capitalized goes on with 40,000; one capitalized in full ends after its trace
    // line.
    const std::int64_t remaining = amount - static_cast<std::int64_t>(capitalized);
    if (capitalized > 0) {
        trace_.push_back(row({
            {"id", name}, {"capitalized", static_cast<std::int64_t>(capitalized)}, {"remaining_expense", remaining}}));
        if (remaining == 0) {
            return;
        }
    }
    // Until the vehicle lifecycle is confirmed, the entry enters no total, though a trace line for
    // its capitalized part may already be written.
    if (presentAndNotNull(entry, "vehicleId") && !isTrueTolvekRecordsAdapter(review_, "vehicle_lifecycle_reviewed")) {
        issue(IssueCode::recordsVehicleLifecycle, name, "Concilie estoque, troca ou uso próprio na ficha do veículo.");
        return;
    }
    const core::Json* income = core::find(entry, "isIncome");
    // Without a clear boolean the amount could belong to either side of the result, so this
    // refuses instead of raising an issue.
    if (!income || !income->is_boolean()) {
        refuseTolvekRecordsAdapter("Natureza do lançamento desconhecida.");
    }
    if (income->get<bool>()) {
        // Income counts in full; the business share applies only to the expense rubrics.
        sales_ += remaining;
        trace_.push_back(row({{"id", name}, {"amount", remaining}, {"field", "sales"}}));
        return;
    }
    const core::Json& category = core::valueAt(entry, "category");
    // The stock cost flag wins over the category, so such an entry is a purchase even when it is
    // filed under an expense rubric.
    if ((category.is_string() && category.get_ref<const std::string&>() == purchasesCategory) ||
        isTrueTolvekRecordsAdapter(entry, "vehicleStockCost")) {
        purchases_ += remaining;
        trace_.push_back(row({{"id", name}, {"amount", remaining}, {"field", "purchases"}}));
        return;
    }
    // The amount enters no total here; the issue points to the wage rows instead.
    if (category.is_string() && category.get_ref<const std::string&>() == wagesCategory) {
        issue(IssueCode::recordsWages, name, std::string(wagesThroughWageRowsMessage));
        return;
    }
    const Rubric* rubric = rubricOf(category);
    const auto share = allocations.find(name);
    const auto percent = share == allocations.end() ? std::nullopt : core::asInt64(*share->second);
    // The product is formed before the percentage is checked, so 128 bits keep even an absurd
    // percentage from overflowing.
    const core::Int128 product = percent ? static_cast<core::Int128>(remaining) * *percent : 0;
    // The share must come out in whole yen, as nothing is rounded: 1,000 at 33 percent gives 330,
    // but 1,001 at 50 percent gives 500.5 and becomes an issue. A missing share is not taken as
    // 100.
    if (!rubric || !percent || *percent < 0 || *percent > 100 || product % 100 != 0) {
        // A known rubric means the share was at fault; otherwise the category is reported first,
        // even if the share is wrong too.
        if (rubric) {
            issue(IssueCode::recordsBusinessShare, name, "Informe o rateio profissional exato (0 a 100%).");
        } else {
            issue(IssueCode::recordsClassification, name, "Selecione a classificação fiscal.");
        }
        return;
    }
    const std::int64_t deductible = static_cast<std::int64_t>(product / 100);
    rubricTotals_[std::string(rubric->key)] += deductible;
    trace_.push_back(row({{"id", name},
                                {"amount", remaining},
                                {"business_percent", *percent},
                                {"deductible", deductible},
                                {"field", std::string(rubric->key)}}));
}

core::Json Reading::result(const core::Json& recordsMap, const std::string& company) {
    const core::Json inventory = record(core::find(review_, "inventory"));
    const core::Json* applicable = core::find(inventory, "applicable");
    if (!applicable || !applicable->is_boolean()) {
        refuseTolvekRecordsAdapter("Confirme se a atividade possui mercadorias/estoque.");
    }
    // Saying there is no inventory contradicts purchases or a nonzero balance, and which of the
    // two is wrong cannot be told here.
    if (!applicable->get<bool>() && (purchases_ != 0 || core::intAt(inventory, "opening") != 0 ||
                                     core::intAt(inventory, "closing") != 0)) {
        refuseTolvekRecordsAdapter("Estoque não aplicável contradiz compras ou saldos de mercadorias.");
    }
    // A missing balance raises an issue and stays null in the business input, so it is not
    // mistaken for a confirmed zero. A present one goes through yen() only for its refusal.
    for (const char* key : {"opening", "closing"}) {
        if (!presentAndNotNull(inventory, key)) {
            issue(IssueCode::recordsInventory, std::string("inventory.") + key, "Informe o estoque; zero somente se confirmado.");
        } else {
            yen(core::find(inventory, key));
        }
    }
    if (!assets_.empty() && !isTrueTolvekRecordsAdapter(review_, "assets_reconciled")) {
        issue(IssueCode::recordsAssets, "assets", "Concilie as fichas de bens e a depreciação anual.");
    }

    core::Json expenses = core::Json::object();
    core::Json extraExpenses = core::Json::object();
    core::Int128 expenseTotal = 0;
    for (const auto& rubric : rubrics) {
        // Indexing the map creates a zero for a rubric without entries, so each rubric of the
        // table appears in the output.
        const core::Int128 total = rubricTotals_[std::string(rubric.key)];
        // Both groups are summed, so the extra expenses are already inside
        // expenses_excluding_depreciation and must not be added to it again.
        expenseTotal += total;
        (rubric.extra ? extraExpenses : expenses)[std::string(rubric.key)] = finalTotal(total);
    }

    core::Json business = core::Json::object();
    business["year"] = 2026;
    business["sales"] = finalTotal(sales_);
    // Figures from the review are passed on as given, with null for a missing key; they are not
    // checked at this point.
    business["other_revenue"] = valueOrNull(review_, "other_revenue");
    business["household_consumption"] = valueOrNull(review_, "household_consumption");
    business["inventory_applicable"] = *applicable;
    business["opening_inventory"] = valueOrNull(inventory, "opening");
    business["purchases"] = finalTotal(purchases_);
    business["closing_inventory"] = valueOrNull(inventory, "closing");
    business["expenses_excluding_depreciation"] = finalTotal(expenseTotal);
    business["depreciation"] = valueOrNull(review_, "depreciation");

    core::Json out = core::Json::object();
    out["company"] = company;
    out["issues"] = std::move(issues_);
    out["trace"] = std::move(trace_);
    out["assets"] = std::move(assets_);
    out["vehicles"] = std::move(vehicles_);
    out["fiscal_summary_record"] = valueOrNull(recordsMap, "fiscal-2026.json");
    out["business_input"] = std::move(business);
    out["expenses"] = std::move(expenses);
    out["extra_expenses"] = std::move(extraExpenses);
    return out;
}

} // namespace

core::Json recordFromText(std::string_view text) { return record(core::parseJson(text)); }

core::Json TolvekRecordsAdapter::read(const core::Json& source, const core::Json& review,
                                      std::vector<IssueCode>* codes) const {
    if (!isTrueTolvekRecordsAdapter(source, "synthetic")) {
        refuseTolvekRecordsAdapter("Somente registros Reiwa 8.");
    }
    if (!isTrueTolvekRecordsAdapter(review, "ledger_complete") || !isTrueTolvekRecordsAdapter(review, "recognition_reviewed")) {
        refuseTolvekRecordsAdapter("Confirme a integralidade do livro e o reconhecimento das receitas/despesas do exercício.");
    }
    const core::Json& recordsMap = mapIn(core::find(source, "records"));
    const core::Json* businessValue = core::find(recordsMap, "empresa.json");
    // A missing empresa.json refuses here, because Decoded does not accept a null pointer.
    const Decoded business(businessValue);
    const core::Json name = valueOrNull(business.map(), "name");
    if (!acceptedIdentity(name)) {
        refuseTolvekRecordsAdapter("Nome da empresa não identificado no cadastro.");
    }
    Reading::Allocations allocations;
    // The allocations map itself is required: a review without any shares still has to give an
    // empty one.
    for (const auto& item : mapIn(core::find(review, "allocations")).items()) {
        allocations.emplace(item.key(), &item.value());
    }

    Reading reading(review);
    // One slot per record, sized up front and filled in the order of the map.
    Reading::DecodedRecords decoded(recordsMap.size());
    // Must finish before the loop below, since an entry may come before the asset that capitalizes
    // it.
    reading.collectCapitalized(recordsMap, decoded);
    std::size_t index = 0;
    for (const auto& item : recordsMap.items()) {
        auto& slot = decoded[index++];
        // Assets are reused from the first pass and the rest are decoded now. This happens before
        // the name is looked at, so a malformed record refuses whatever its prefix.
        const core::Json& stored = slot ? slot->map() : slot.emplace(&item.value()).map();
        if (isTrueTolvekRecordsAdapter(stored, "wifiDeleted")) {
            continue;
        }
        const std::string& fileName = item.key();
        // The prefix of the name decides the kind of record; names with none of the three, such as
        // empresa.json, are passed over.
        if (core::startsWith(fileName, "bem-")) {
            reading.asset(stored);
        } else if (core::startsWith(fileName, "veiculo-")) {
            reading.vehicle(stored);
        } else if (core::startsWith(fileName, "lancamento-")) {
            reading.entry(fileName, stored, allocations);
        }
    }
    core::Json out = reading.result(recordsMap, name.get<std::string>());
    // Read after result(), which can still add issues for the inventory and the assets; taken
    // earlier, the codes would no longer line up with the issues.
    if (codes) *codes = reading.codes();
    return out;
}

} // namespace etax
