/*
 * Turns one fiscal input into a result for 2026, in which a figure has a value or null, a state,
 * and issues that explain the gaps. FiscalEngine::evaluate parses the JSON and picks one Way
 * method by input kind; that method reads the amounts and writes into the shared FiscalResult. An
 * unknown amount travels through the sums as an empty optional, so it yields a null figure instead
 * of a zero. Contradictory input is rejected, which abandons the calculation and gives a fresh
 * result holding only the error. Otherwise the issues recorded along the way decide the status.
 */
#include "etax_lab/fiscal_engine.h"

#include <algorithm>
#include <initializer_list>
#include <map>

#include "core/checked_int.h"
#include "core/text.h"

namespace etax {

namespace {

using Amount = std::optional<std::int64_t>;

// Every sum of the engine is exact; a total past 2^53 - 1 refuses the
// calculation instead of losing precision downstream.
std::int64_t guardedSum(std::initializer_list<core::Int128> terms) {
    core::Int128 total = 0;
    for (core::Int128 term : terms) {
        total += term; // terms are at most 64-bit; 128 bits cannot overflow here
    }
    if (total > maxContractMoney || total < -maxContractMoney) {
        reject("arithmetic_limit", "calculation", "Resultado excede limite técnico de inteiros exatos do LAB.");
    }
    return static_cast<std::int64_t>(total);
}

// An accumulator whose total becomes unavailable once a missing term is met.
struct Total {
    bool available = true;
    std::int64_t sum = 0;

    // Losing the total is permanent: later terms are skipped, so 100, unknown, 50 ends with no
    // value rather than 150.
    void add(Amount term) {
        if (!available) {
            return;
        }
        if (!term) {
            available = false;
            return;
        }
        sum = guardedSum({sum, *term});
    }
    // Lets a caller withdraw the total for a reason other than a missing term, such as an unmapped
    // category.
    void lose() { available = false; }
    Amount value() const { return available ? Amount(sum) : std::nullopt; }
};

bool sameYear(const core::CivilDate& date, int year) { return static_cast<int>(date.year()) == year; }

// Holds references only, so the input and the result must outlive it; evaluate declares both
// before it. One method is run per object, matching the input kind.
class Way {
public:
    Way(const FiscalInput& input, FiscalResult& result) : input_(input), result_(result) {}

    // The value of a money key; a missing figure is listed once and is null.
    Amount read(const std::string& key) {
        Amount value = input_.moneyValue(key);
        if (!value) {
            result_.absent(key);
        }
        return value;
    }

    void summary();
    void events();
    void capitalizedAsset();
    void mixedUse();
    void categories();

private:
    const FiscalInput& input_;
    FiscalResult& result_;
};

Amount sum2(Amount a, Amount b) {
    if (!a || !b) {
        return std::nullopt;
    }
    return guardedSum({*a, *b});
}

Amount difference(Amount a, Amount b) {
    if (!a || !b) {
        return std::nullopt;
    }
    // Widened before the sign change, so negating the 64-bit amount cannot overflow.
    return guardedSum({*a, -static_cast<core::Int128>(*b)});
}

// An empty answer lets put derive known or unknown from the value; a text overrides that. Thus a
// null figure can be told apart as missing or as outside the scope.
std::optional<std::string> derivedOr(bool defined, const char* otherwise) {
    if (defined) {
        return std::nullopt;
    }
    return std::string(otherwise);
}

// Works in three groups: revenue, inventory and expenses. A group that is not in use is
// out_of_scope; once in use, a missing amount is reported and leaves the figure null, unless the
// flag waives inventory. Gross profit needs the first two groups and income needs all three.
void Way::summary() {
    result_.addAssumption(
        "Agregados pertencem ao exercício declarado. Campos omitidos fora do grupo em ensaio não equivalem a zero.");
    const auto flag = input_.inventoryApplicable();
    const bool flagFalse = flag.has_value() && !*flag;
    auto isInventoryKey = [](const std::string& key) {
        return key == "opening_inventory" || key == "purchases" || key == "closing_inventory";
    };
    for (const auto& key : FiscalInput::moneyKeys(InputKind::summary)) {
        const core::Json* value = core::find(input_.money(), key);
        // Amounts stated as null are reported even if their group turns out unused. Inventory keys
        // are spared when the input says inventory does not apply.
        if (value && value->is_null() && !(flagFalse && isInventoryKey(key))) {
            result_.absent(key);
        }
    }

    // Sales on its own does not open this group: revenue is then out_of_scope, not the sales
    // amount.
    const bool revenueDefined = input_.hasMoney("other_revenue") || input_.hasMoney("household_consumption");
    Amount revenue;
    if (revenueDefined) {
        const Amount sales = read("sales");
        const Amount other = read("other_revenue");
        const Amount household = read("household_consumption");
        if (sales && other && household) {
            revenue = guardedSum({*sales, *other, *household});
        }
        result_.put("revenue", revenue);
    } else {
        result_.put("revenue", std::nullopt, "out_of_scope");
    }

    // A flag of false also counts as defined, so gross profit can still be worked out with a cost
    // of 0.
    const bool inventoryDefined = flag.has_value() || input_.hasMoney("opening_inventory") ||
                                  input_.hasMoney("purchases") || input_.hasMoney("closing_inventory");
    Amount costOfSales;
    if (flagFalse) {
        for (const char* key : {"opening_inventory", "purchases", "closing_inventory"}) {
            const Amount value = input_.moneyValue(key);
            // Zero and missing amounts agree with the flag; any other value contradicts it.
            if (value && *value != 0) {
                reject("inventory_conflict", "inventory_applicable",
                       "Estoque não aplicável contradiz valores de mercadorias.");
            }
        }
        costOfSales = 0;
        result_.put("cost_of_sales", costOfSales, "not_applicable");
    } else if (inventoryDefined) {
        const Amount opening = read("opening_inventory");
        const Amount purchases = read("purchases");
        const Amount closing = read("closing_inventory");
        if (opening && purchases && closing) {
            // Opening 300 plus purchases 500 minus closing 200 gives 600. With closing 900 the
            // result is -100, which is refused; exactly 0 is accepted.
            costOfSales = guardedSum({*opening, *purchases, -static_cast<core::Int128>(*closing)});
            if (*costOfSales < 0) {
                reject("incoherent_inventory", "closing_inventory",
                       "Estoque final excede estoque inicial mais compras neste contrato.");
            }
        }
        result_.put("cost_of_sales", costOfSales);
    } else {
        result_.put("cost_of_sales", std::nullopt, "out_of_scope");
    }

    const bool expenseDefined = input_.hasMoney("expenses_excluding_depreciation") || input_.hasMoney("depreciation");
    if (!revenueDefined && !inventoryDefined && !expenseDefined) {
        result_.issue("scope_not_defined", "inputs",
                      "Nenhum grupo de fórmula está definido; não foram presumidas parcelas zero.");
    }
    Amount totalExpenses;
    if (expenseDefined) {
        const Amount expenses = read("expenses_excluding_depreciation");
        const Amount depreciation = read("depreciation");
        totalExpenses = sum2(expenses, depreciation);
        result_.put("total_expenses", totalExpenses);
    } else {
        result_.put("total_expenses", std::nullopt, "out_of_scope");
    }

    // An undefined group has left its amount empty, so these differences come out null by
    // themselves; the flags settle whether the state is out_of_scope or derived.
    const Amount grossProfit = difference(revenue, costOfSales);
    const bool grossDefined = revenueDefined && inventoryDefined;
    result_.put("gross_profit", grossDefined ? grossProfit : std::nullopt, derivedOr(grossDefined, "out_of_scope"));
    const bool incomeDefined = grossDefined && expenseDefined;
    const Amount income = difference(grossProfit, totalExpenses);
    result_.put("income_before_family_deduction", incomeDefined ? income : std::nullopt,
                derivedOr(incomeDefined, "out_of_scope"));
}

// Runs in passes over the same events: index the sales, attach payments to them, refuse
// overpayment, then total revenue and receivable. Indexing first means a payment may be listed
// ahead of its sale. Revenue follows the sale date; payments only lower the receivable.
void Way::events() {
    result_.addAssumption("Competência explicitamente assumida apenas para ensaio. Datas civis, sem conversão para "
                          "fuso do computador; quitações não são novas receitas.");
    const auto& events = input_.events();
    // Points into the input's event list, which must stay unchanged while these maps are in use.
    std::map<std::string, const FiscalEvent*> sales;
    for (const auto& event : events) {
        if (event.kind == "sale") {
            sales.emplace(event.id, &event);
        }
    }
    std::map<std::string, std::vector<const FiscalEvent*>> payments;
    bool receivableAvailable = true;
    for (const auto& event : events) {
        if (!event.amount) {
            result_.absent("events." + event.id + ".amount");
        }
        if (event.kind != "payment") {
            continue;
        }
        const auto sale = sales.find(*event.settles);
        // The next test reads through sale, so reject must not return here.
        if (sale == sales.end()) {
            reject("orphan_payment", "events." + event.id + ".settles", "Quitação sem venda correspondente.");
        }
        if (event.date < sale->second->date) {
            reject("payment_before_sale", "events." + event.id + ".date",
                   "Adiantamentos anteriores à venda não são suportados neste contrato.");
        }
        auto& list = payments[sale->first];
        // Compared before the event joins the list, or it would match itself. Two payments with
        // unknown amounts on one date also count as alike, because two empty optionals are equal.
        const bool duplicate = std::any_of(list.begin(), list.end(), [&](const FiscalEvent* earlier) {
            return earlier->date == event.date && earlier->amount == event.amount;
        });
        list.push_back(&event);
        if (duplicate) {
            result_.issue("possible_duplicate_payment", "events." + event.id,
                          "Quitações com mesmo vínculo, data e valor exigem conferência; nenhuma foi descartada "
                          "automaticamente.");
            receivableAvailable = false;
        }
    }

    for (const auto& event : events) {
        if (event.kind != "sale" || !event.amount) {
            continue;
        }
        // All payments of the sale count here, also those after the year end: 600 and 600 against
        // a sale of 1000 is refused. One unknown payment leaves the total empty, and the
        // comparison is not made.
        Total paid;
        for (const FiscalEvent* payment : payments[event.id]) {
            paid.add(payment->amount);
        }
        if (paid.value() && *paid.value() > *event.amount) {
            reject("overpayment", "events." + event.id,
                   "Quitações excedem o valor da venda; recebível negativo não foi ocultado.");
        }
    }

    Total revenue;
    for (const auto& event : events) {
        if (event.kind == "sale" && sameYear(event.date, 2026)) {
            revenue.add(event.amount);
        }
    }
    result_.put("revenue", revenue.value());

    const core::CivilDate yearEnd{std::chrono::year(2026), std::chrono::December, std::chrono::day(31)};
    Total receivable;
    for (const auto& event : events) {
        // Sales from earlier years stay in, as they may still be open at the year end.
        if (event.kind != "sale" || event.date > yearEnd) {
            continue;
        }
        // A sale of 1000 with 300 paid on 2026-12-20 and 700 paid on 2027-01-15 leaves 700 open,
        // since the second payment falls after yearEnd.
        Total open;
        open.add(event.amount);
        for (const FiscalEvent* payment : payments[event.id]) {
            if (payment->date > yearEnd) {
                continue;
            }
            open.add(payment->amount ? Amount(-*payment->amount) : std::nullopt);
        }
        if (!open.value()) {
            receivable.lose();
        } else {
            receivable.add(open.value());
        }
    }
    // With a suspected duplicate the balance could be wrong by that payment, so no figure is
    // given.
    if (!receivableAvailable) {
        receivable.lose();
    }
    result_.put("receivable_at_year_end", receivable.value());
}

// The purchase is shown but not deducted; only the supplied depreciation and other expenses are.
// Sales 1000, purchase 600, depreciation 100 and other 50 give expenses 150 and income 850.
void Way::capitalizedAsset() {
    result_.addAssumption("Ensaio de bem capitalizado: aquisição não é despesa nem compra de mercadorias. Quota "
                          "fornecida, sem cálculo de vida útil legal; demais receitas fora do escopo.");
    const Amount sales = read("sales");
    const Amount purchase = read("asset_purchase");
    const Amount depreciation = read("approved_depreciation_for_test");
    const Amount other = read("other_expenses");
    if (purchase && depreciation && *depreciation > *purchase) {
        reject("depreciation_exceeds_cost", "approved_depreciation_for_test",
               "Quota fornecida excede a aquisição no ensaio.");
    }
    const Amount totalExpenses = sum2(depreciation, other);
    result_.put("revenue", sales);
    result_.put("cost_of_sales", 0, "not_applicable");
    result_.put("gross_profit", sales);
    result_.put("capitalized_purchase", purchase);
    result_.put("total_expenses", totalExpenses);
    result_.put("income_before_family_deduction", difference(sales, totalExpenses));
}

void Way::mixedUse() {
    result_.addAssumption("Rateio fictício fornecido, não valida dedutibilidade. Demais rubricas fora do ensaio; não "
                          "há regra de arredondamento presumida.");
    const Amount sales = read("sales");
    const Amount mixed = read("mixed_expense");
    const Amount percentage = read("business_percentage");
    const Amount personal = read("personal_only");
    Amount business;
    if (mixed && percentage) {
        // Multiplied in 128 bits and accepted only if exact: 1000 at 30 gives 300, while 1001 at
        // 30 leaves a remainder of 30, so business stays empty and an issue is raised.
        const core::Int128 product = static_cast<core::Int128>(*mixed) * *percentage;
        if (product % 100 == 0) {
            business = static_cast<std::int64_t>(product / 100);
        } else {
            result_.issue("rounding_rule_pending", "business_percentage",
                          "Rateio resulta em fração de iene; regra fiscal de arredondamento não definida.");
        }
    }
    result_.put("revenue", sales);
    result_.put("business_expense", business);
    Amount excluded;
    if (mixed && business && personal) {
        // The private part of the mixed expense plus the purely personal amount: 1000 - 300 + 50 =
        // 750.
        excluded = guardedSum({*mixed, -static_cast<core::Int128>(*business), *personal});
    }
    result_.put("excluded_personal", excluded);
    result_.put("income_before_family_deduction", difference(sales, business));
}

void Way::categories() {
    result_.addAssumption("Ensaio de despesas ordinárias; uso comercial quando não informado neste formato. Registros "
                          "sem data são agregados do exercício declarado. Compras/depreciação não são despesas "
                          "ordinárias deste contrato.");
    result_.put("revenue", read("sales"));
    const auto& official = officialExpenseAccounts();
    Total business;
    Total personal;
    for (const auto& entry : input_.entries()) {
        // Entries dated outside 2026 are dropped before the other checks, so they raise no issue.
        // Undated ones are kept.
        if (entry.date && !sameYear(*entry.date, 2026)) {
            continue;
        }
        if (!entry.amount) {
            result_.absent("entries." + entry.id + ".amount");
        }
        // Decided ahead of the category, so a personal entry needs no mapped account.
        if (entry.personal) {
            personal.add(entry.amount);
            continue;
        }
        const bool mapped =
            entry.category && std::find(official.begin(), official.end(), *entry.category) != official.end();
        // An unknown amount makes the expense total null, yet the category totals keep what the
        // known entries add up to.
        if (mapped) {
            business.add(entry.amount);
            if (entry.amount) {
                result_.addCategoryTotal(*entry.category, *entry.amount);
            }
            continue;
        }
        result_.addUnmapped(entry.id, entry.amount ? core::Json(*entry.amount) : core::Json(),
                            entry.category ? core::Json(*entry.category) : core::Json());
        result_.issue("unmapped_category", "entries." + entry.id + ".category",
                      "Classificação não mapeada; valor preservado fora dos totais confirmados.");
        // The whole expense total is withdrawn, since this entry may belong in it; the personal
        // total is unaffected.
        business.lose();
    }
    result_.put("total_expenses", business.value());
    result_.put("excluded_personal", personal.value());
    result_.put("cost_of_sales", std::nullopt, "out_of_scope");
    result_.put("gross_profit", std::nullopt, "out_of_scope");
    result_.put("income_before_family_deduction", std::nullopt, "out_of_scope");
}

// Orders by UTF-16 code units, which differs from UTF-8 byte order for characters beyond U+FFFF:
// their surrogates sort ahead of U+E000 to U+FFFF.
bool utf16Less(const std::string& a, const std::string& b) { return core::toUtf16(a) < core::toUtf16(b); }

} // namespace

// Way::categories compares entry names with these texts exactly, so a changed spelling turns
// matching entries into unmapped ones.
const std::vector<std::string>& officialExpenseAccounts() {
    static const std::vector<std::string> accounts = {
        "給料賃金", "外注工賃", "地代家賃", "利子割引料", "租税公課", "荷造運賃", "水道光熱費", "旅費交通費",
        "通信費", "広告宣伝費", "接待交際費", "損害保険料", "修繕費", "消耗品費", "福利厚生費", "雑費"};
    return accounts;
}

FiscalResult::FiscalResult(std::string inputKind) : inputKind_(std::move(inputKind)) {}

// An explicit state wins over the derived one, as with a cost of 0 marked not_applicable. Without
// it, 0 is known and only an empty value is unknown.
void FiscalResult::put(const std::string& key, std::optional<std::int64_t> value, std::optional<std::string> state) {
    const std::string derived = state ? *state : (value ? "known" : "unknown");
    core::setKeepingPlace(values_, key, value ? core::Json(*value) : core::Json());
    core::setKeepingPlace(fieldStates_, key, derived);
}

void FiscalResult::issue(const std::string& code, const std::string& path, const std::string& message, bool invalid) {
    core::Json entry = core::Json::object();
    entry["code"] = code;
    entry["path"] = path;
    entry["message"] = message;
    entry["severity"] = invalid ? "error" : "pending";
    issues_.push_back(std::move(entry));
}

// Keeps one entry per key, so an amount met by several steps appears once in both the missing list
// and the issues.
void FiscalResult::absent(const std::string& key) {
    if (std::find(missing_.begin(), missing_.end(), key) != missing_.end()) {
        return;
    }
    missing_.push_back(key);
    issue("missing_information", key, "Informação desconhecida; não substituída por zero.");
}

void FiscalResult::addUnmapped(const std::string& id, const core::Json& amount, const core::Json& category) {
    unmapped_.push_back(id);
    core::Json entry = core::Json::object();
    entry["id"] = id;
    entry["amount"] = amount;
    entry["category"] = category;
    unclassified_.push_back(std::move(entry));
}

void FiscalResult::addCategoryTotal(const std::string& category, std::int64_t amount) {
    const core::Json* current = core::find(categoryTotals_, category);
    const std::int64_t before = current ? current->get<std::int64_t>() : 0;
    categoryTotals_[category] = guardedSum({before, amount});
}

// An error outranks pending wherever it stands in the list, so the loop cannot stop at the first
// pending issue.
std::string FiscalResult::status() const {
    bool any = false;
    for (const auto& entry : issues_) {
        if (entry["severity"] == "error") {
            return "invalid";
        }
        any = true;
    }
    return any ? "pending" : "calculated";
}

std::optional<std::int64_t> FiscalResult::value(std::string_view key) const noexcept {
    const core::Json* found = core::find(values_, key);
    return found ? core::asInt64(*found) : std::nullopt;
}

std::optional<std::string> FiscalResult::fieldState(std::string_view key) const {
    return core::stringAt(fieldStates_, key);
}

core::Json FiscalResult::toJson() const {
    core::Json out = core::Json::object();
    out["year"] = 2026;
    out["currency"] = "JPY";
    out["experimental"] = true;
    out["input_kind"] = inputKind_;
    bool anyValue = false;
    for (const auto& item : values_.items()) {
        // Figures sit at the top level beside the fixed keys, so a figure's name must not equal
        // one of them: it would overwrite an earlier key or be overwritten by a later one.
        out[item.key()] = item.value();
        anyValue = anyValue || !item.value().is_null();
    }
    out["field_states"] = fieldStates_;
    const std::string currentStatus = status();
    out["status"] = currentStatus;
    // A result without issues but also without a single non-null figure is not complete.
    out["calculation_complete"] = currentStatus == "calculated" && anyValue;
    out["export_ready"] = false;
    std::vector<std::string> sorted = missing_;
    std::sort(sorted.begin(), sorted.end(), utf16Less);
    out["missing"] = sorted;
    out["unmapped"] = unmapped_;
    out["unclassified_entries"] = unclassified_;
    out["category_totals"] = categoryTotals_;
    out["issues"] = issues_;
    out["assumptions"] = assumptions_;
    return out;
}

FiscalResult FiscalEngine::evaluate(const core::Json& input) const {
    // Declared outside the try so the handler can still name the kind. If parsing itself fails it
    // is empty, and the kind becomes "invalid".
    std::optional<std::string> kindName;
    try {
        const FiscalInput parsed = FiscalInput::parse(input);
        kindName = inputKindName(parsed.kind());
        FiscalResult result(*kindName);
        Way way(parsed, result);
        switch (parsed.kind()) {
        case InputKind::summary: way.summary(); break;
        case InputKind::events: way.events(); break;
        case InputKind::capitalizedAsset: way.capitalizedAsset(); break;
        case InputKind::mixedUse: way.mixedUse(); break;
        case InputKind::categories: way.categories(); break;
        }
        return result;
    } catch (const FiscalInputException& refusal) {
        // Starts over with an empty result, so no figure computed before the refusal is returned.
        FiscalResult invalid(kindName.value_or("invalid"));
        invalid.issue(refusal.code(), refusal.path(), refusal.message(), true);
        return invalid;
    }
}

} // namespace etax
