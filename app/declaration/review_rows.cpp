/*
 * Turns the projected statement and the engine's result into labelled amounts for a review, and
 * picks which rows show and in what tone. reviewGroups takes the business figures from the
 * projection's summary, adds engine values for the blue layout, and fills the other groups from
 * key tables. Lookups go through member, which passes a null along, so a missing branch ends as an
 * empty amount and not as a failure. An empty amount and 0 stay distinct: shownRows can hide a 0
 * but keeps an empty one. reviewableResult tests whether the result has the needed shape.
 */
#include "app/declaration/review_rows.h"

#include "app/declaration/declaration_page_rules.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/i18n/app_language.h"
#include "app/reports/report_data.h"
#include "core/yen.h"

namespace app {

namespace {

struct KeyLabel {
    std::string_view key;
    std::string_view portuguese;
    std::string_view japanese;
};

constexpr KeyLabel kSalary[] = {
    {"salary_gross", "Salário bruto anual", "支払金額合計"},
    {"salary_deduction", "Dedução salarial anual", "給与所得控除"},
    {"salary_family_adjustment", "Ajuste do rendimento salarial", "所得金額調整控除"}, // kSalaryAdjustmentRow
    {"salary_income", "Rendimento salarial", "給与所得金額"},
};
// Must stay the position of salary_family_adjustment in kSalary: reviewGroups overwrites the row
// at this index with the sum of the adjustment's two parts.
constexpr std::size_t kSalaryAdjustmentRow = 2;
constexpr KeyLabel kOtherIncomes[] = {
    {"pension_gross", "Aposentadorias e pensões recebidas", "公的年金等の収入金額"},
    {"pension_income", "Rendimento de aposentadorias e pensões", "公的年金等の雑所得"},
    {"rental_revenue", "Aluguéis recebidos", "不動産収入"},
    {"rental_expenses", "Despesas da locação", "不動産の必要経費"},
    {"rental_income", "Rendimento de aluguéis", "不動産所得"},
    {"stock_listed_income", "Ganho na venda de ações", "上場株式等の譲渡所得等"},
    {"stock_dividend_revenue", "Dividendos recebidos", "配当所得"},
};
constexpr KeyLabel kDeductions[] = {
    {"basic_deduction", "Dedução básica", "基礎控除"},
    {"social_deduction", "Contribuições sociais", "社会保険料控除"},
    {"spouse_deduction", "Cônjuge", "配偶者控除"},
    {"dependent_deduction", "Dependentes", "扶養控除"},
    {"life_deduction", "Seguro de vida", "生命保険料控除"},
    {"earthquake_deduction", "Terremoto", "地震保険料控除"},
    {"casualty_deduction", "Sinistros pessoais", "雑損控除"},
    {"medical_deduction", "Médicos", "医療費控除"},
    {"total_deductions", "Total das deduções", "所得控除合計"},
};
constexpr KeyLabel kTax[] = {
    {"total_income", "Rendimento total", "合計所得"},
    {"taxable_income", "Rendimento tributável", "課税所得"},
    {"withholding", "Imposto retido", "源泉徴収税額"},
    {"prepayments", "Antecipações", "予定納税額"},
    {"payable", "Imposto a pagar", "納付見込額"},
    {"refund", "Restituição", "還付見込額"},
};

// Accepts a null or non-map parent, so calls can be nested without checks between them. A key that
// holds a JSON null still gives a pointer, which is why callers test the type of what they get.
const core::Json* member(const core::Json* map, std::string_view key) {
    if (!map || !map->is_object()) return nullptr;
    auto it = map->find(key);
    return it == map->end() ? nullptr : &*it;
}

// Gives exactly one row per table line, in table order, so an index into the table is also an
// index into the rows. A missing value, or one that is not a whole number, leaves the amount
// empty.
template <std::size_t N>
ReviewGroup valueGroup(std::string key, std::string title, const KeyLabel (&table)[N], const core::Json* values) {
    ReviewGroup group{std::move(key), std::move(title), {}};
    for (const auto& row : table) {
        const core::Json* value = member(values, row.key);
        std::optional<std::int64_t> amount;
        if (value && value->is_number_integer()) amount = value->get<std::int64_t>();
        group.rows.push_back({AppLanguage::pick(row.portuguese, row.japanese), amount});
    }
    return group;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool startsWith(std::string_view text, std::string_view part) {
    // substr cuts at the end of the text, so a text shorter than the part compares unequal and
    // does not throw.
    return text.substr(0, part.size()) == part;
}

std::string textAt(const core::Json* map, std::string_view key) {
    const core::Json* value = member(map, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

} // namespace

// 給料賃金の内訳: each employee's row of the year with its pay (salary and
// bonus), as the statement's page lists them.
static ReviewGroup employeeRows(const EtaxLedgerProjection& projection) {
    ReviewGroup group{"wage-rows", tr("Salários por funcionário (給料賃金の内訳)"), {}};
    const core::Json* input = projection.input() ? &*projection.input() : nullptr;
    const core::Json* rows = member(member(member(input, "extra"), "business_details"), "wage_rows");
    if (!rows || !rows->is_array()) return group;
    for (const core::Json& row : *rows) {
        // A row without a year yields a null here, which differs from the number, so it is left
        // out like a row of another year.
        if (!row.is_object() || row.value("year", core::Json()) != 2026) continue;
        const core::Json* salary = member(&row, "salary");
        const core::Json* bonus = member(&row, "bonus");
        std::optional<std::int64_t> pay;
        // A missing bonus counts as 0, but one that is present and not a whole number leaves the
        // pay empty: a salary of 300,000 alone gives 300,000, with a bonus of text it gives none.
        if (salary && salary->is_number_integer() && (!bonus || bonus->is_number_integer()))
            pay = (core::Yen(salary->get<std::int64_t>()) +
                   core::Yen(bonus ? bonus->get<std::int64_t>() : 0)).value();
        group.rows.push_back({textAt(&row, "name"), pay});
    }
    return group;
}

// A statement line's label; the form's two "小計" lines told apart by their marks.
static std::string statementLabel(DeclarationLine line) {
    std::string label = lineLabel(line);
    if (AppLanguage::isJapanese() &&
        (line == DeclarationLine::purchaseSubtotal || line == DeclarationLine::otherExpenseTotal))
        label += "（" + std::string(lineInfo(line).marker) + "）";
    return label;
}

// Builds the groups in display order. The business part follows one of two layouts, blue or white,
// and the later groups depend only on the result's tax values and the kind of declaration.
std::vector<ReviewGroup> reviewGroups(const EtaxLedgerProjection& projection, const core::Json& result) {
    std::vector<ReviewGroup> groups;
    if (!salaryDeclaration(projection)) {
        const DeclarationSummary& summary = projection.summary();
        ReviewGroup revenue{"business-revenue", tr("Receitas da atividade"), {}};
        for (auto line : {DeclarationLine::sales, DeclarationLine::ownUse, DeclarationLine::otherIncome,
                          DeclarationLine::revenueTotal})
            revenue.rows.push_back({statementLabel(line), summary.value(line)});
        ReviewGroup costs{"business-costs", tr("Custos e despesas da atividade"), {}};
        ReviewGroup employees;
        const core::Json* engineValues = member(member(&result, "tax"), "values");
        auto engineAmount = [&](std::string_view key) -> std::optional<std::int64_t> {
            const core::Json* value = member(engineValues, key);
            if (value && value->is_number_integer()) return value->get<std::int64_t>();
            return std::nullopt;
        };
        // The optional is tested, not its amount, so an income of 0 before the deduction still
        // selects the blue layout.
        if (engineAmount("aoiro_business_before_deduction")) {
            // The blue statement: the employees on 給料賃金, the family workers'
            // pay on 専従者給与, then the special deduction, as the paper has them.
            const core::Yen familyOnWages =
                core::Yen(projection.familyWagesLinked()) - core::Yen(projection.familySalaryBooked());
            // Takes the family pay booked as 給料賃金 out of a total, since the blue layout shows
            // family pay on a line of its own. With 1,500,000 linked and 500,000 of it booked as
            // 専従者給与, 1,000,000 is taken off, so expenses of 5,000,000 show as 4,000,000. An empty
            // total stays empty.
            auto less = [&](std::optional<std::int64_t> value) -> std::optional<std::int64_t> {
                if (!value) return value;
                return (core::Yen(*value) - familyOnWages).value();
            };
            for (auto line : declarationLines()) {
                // Relies on the order of the DeclarationLine enumerators: those before
                // openingInventory are left to the revenue group.
                if (line < DeclarationLine::openingInventory) continue;
                if (line == DeclarationLine::wages) {
                    costs.rows.push_back({statementLabel(line), projection.employeeWagesRecorded()});
                } else if (line == DeclarationLine::expenseTotal) {
                    costs.rows.push_back({statementLabel(line), less(summary.value(line))});
                    // The statement's own lines stop at the expense total; the engine's blue lines
                    // below take over from there.
                    break;
                } else {
                    costs.rows.push_back({statementLabel(line), summary.value(line)});
                }
            }
            const KeyLabel blueLines[] = {
                {"aoiro_family_deductible", "Salários de familiares dedicados", "専従者給与"},
                {"aoiro_business_before_deduction", "Rendimento antes da dedução especial do Aoiro",
                 "青色申告特別控除前の所得金額"},
                {"aoiro_business_deduction", "Dedução especial do Aoiro", "青色申告特別控除額"},
                {"business_income", "Rendimento da atividade", "所得金額"},
            };
            for (const KeyLabel& row : blueLines)
                costs.rows.push_back({AppLanguage::pick(row.portuguese, row.japanese), engineAmount(row.key)});
            employees = employeeRows(projection);
        } else {
            bool inside = false;
            // The white layout runs from openingInventory to incomeResult, both included, in the
            // order declarationLines gives. The flag is raised before the row is added and the
            // loop is left after it, which keeps both ends.
            for (auto line : declarationLines()) {
                if (line == DeclarationLine::openingInventory) inside = true;
                if (inside) costs.rows.push_back({statementLabel(line), summary.value(line)});
                if (line == DeclarationLine::incomeResult) break;
            }
        }
        groups.push_back(std::move(revenue));
        groups.push_back(std::move(costs));
        if (!employees.rows.empty()) groups.push_back(std::move(employees));
    }
    const core::Json* values = member(member(&result, "tax"), "values");
    // A group only for what the return holds: no salary header without a salary.
    auto holds = [&](std::string_view key) {
        const core::Json* value = member(values, key);
        return value && value->is_number_integer() && value->get<std::int64_t>() != 0;
    };
    // A salary declaration gets this group even when its gross is 0 or missing.
    if (salaryDeclaration(projection) || holds("salary_gross")) {
        ReviewGroup salary = valueGroup("salary", tr("Rendimentos salariais"), kSalary, values);
        // The engine gives the adjustment in its two parts: for a family
        // member who brings it, and for a pension beside the salary.
        const core::Json* family = member(values, "salary_family_adjustment");
        const core::Json* pension = member(values, "salary_pension_adjustment");
        // Both parts must be whole numbers to be added, for example 80,000 + 20,000 = 100,000;
        // otherwise the row keeps the family part that valueGroup read.
        if (family && family->is_number_integer() && pension && pension->is_number_integer())
            salary.rows[kSalaryAdjustmentRow].value =
                (core::Yen(family->get<std::int64_t>()) + core::Yen(pension->get<std::int64_t>())).value();
        groups.push_back(std::move(salary));
    }
    bool otherIncomes = false;
    for (const KeyLabel& row : kOtherIncomes) otherIncomes = otherIncomes || holds(row.key);
    if (otherIncomes) {
        ReviewGroup other =
            valueGroup("other-incomes", tr("Outros rendimentos"), kOtherIncomes, values);
        // One income held brings in the whole table, so rows without a value are dropped here.
        // Rows of 0 stay, as hiding them is for shownRows to decide.
        std::erase_if(other.rows, [](const ReviewRow& row) { return !row.value; });
        groups.push_back(std::move(other));
    }
    groups.push_back(valueGroup("deductions", tr("Deduções pessoais"), kDeductions, values));
    groups.push_back(valueGroup("tax", tr("Apuração do imposto"), kTax, values));
    return groups;
}

// The comparison is with an optional holding 0, so a row without a value differs from it and stays
// in either mode.
std::vector<ReviewRow> shownRows(const ReviewGroup& group, bool showZero) {
    std::vector<ReviewRow> rows;
    for (const auto& row : group.rows)
        if (showZero || row.value != std::optional<std::int64_t>(0)) rows.push_back(row);
    return rows;
}

// The order of the tests sets the tone: sign and 0 come before the wording, so a refund of 0 is a
// hint and a negative income is negative. Only a positive amount is judged by its label, income
// words before payable ones. The labels are matched as text, so a reworded label can lose its
// tone.
ReviewTone reviewAmountColor(std::string_view label, const std::optional<std::int64_t>& value) {
    if (!value) return ReviewTone::plain;
    if (*value == 0) return ReviewTone::hint;
    if (*value < 0) return ReviewTone::negative;
    for (std::string_view part : {"Restituição", "還付", "Devolución", "Refund", "所得金額"})
        if (contains(label, part)) return ReviewTone::income;
    for (std::string_view part : {"Rendimento", "Rendimiento", "Income"})
        if (startsWith(label, part)) return ReviewTone::income;
    for (std::string_view part : {"納付", "Imposto a pagar", "Impuesto a pagar", "Tax payable"})
        if (contains(label, part)) return ReviewTone::payable;
    return ReviewTone::plain;
}

std::string reviewIdentity(const EtaxLedgerProjection& projection, const core::Json& result) {
    const core::Json* identity = member(member(&result, "normalized_input"), "identity");
    // The identity in the engine's normalized input wins; the projection's input stands in when
    // that is missing or not a map.
    if (!identity || !identity->is_object())
        identity = projection.input() ? member(&*projection.input(), "identity") : nullptr;
    std::string kind;
    if (salaryDeclaration(projection)) {
        kind = "給与所得";
    } else {
        // The presence of the key decides, whatever its value, because member returns a pointer
        // even for a null.
        kind = member(member(member(&result, "tax"), "values"), "aoiro_level") ? "青色申告" : "白色申告";
    }
    return textAt(identity, "name") + "\n" + textAt(identity, "address") + "\n" + std::to_string(projection.year()) +
           " — " + kind;
}

// An explicit null under normalized_input is neither absent nor a map, so it makes the result
// unreviewable.
bool reviewableResult(const core::Json& result) {
    const core::Json* values = member(member(&result, "tax"), "values");
    if (!values || !values->is_object()) return false;
    const core::Json* normalized = member(&result, "normalized_input");
    return !normalized || normalized->is_object();
}

} // namespace app
