/*
 * Checks the wage rows of employees, adds up their pay and writes them as an XML block.
 * employeeWageRows does the checking and returns copies of the accepted rows; employeeWageTotal
 * runs it again on the raw details, while employeeWagesXml expects rows that have already passed.
 * The first row that does not fit ends the reading, and its refusal leaves with the wage issue
 * code attached. The summing helpers do not repeat the row checks.
 */
#include "etax_lab/employee_wages_2026.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "core/errors.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/xml_text.h"
#include "etax_lab/issue_codes.h"

namespace etax {
namespace {

using core::Json;

// With two people named one by one, 1001 rows leave 999 for the group of others in the XML.
constexpr std::int64_t maxRows = 1001;
constexpr std::int64_t maxMonthsTotal = 9999;
constexpr std::string_view amountsMessage =
    "Salários de funcionários: confira salário, bônus e imposto retido.";

// Empty for anything that is not a whole number, so a missing year fails the comparison with 2026
// instead of throwing.
std::optional<std::int64_t> integerAt(const Json& row, std::string_view key) {
    return core::asInt64(valueAt(row, key));
}

// The set is shared by all rows of one reading, which is how a repeated id is found. The id is
// added before the remaining checks; this does no harm because a later failure abandons the whole
// reading.
void checkRow(const Json& row, std::set<std::string>& ids) {
    std::optional<std::string> id = textAt(row, "id");
    blueRequire(id.has_value() && !ids.count(*id) && integerAt(row, "year") == 2026,
                "Salários de funcionários: linha duplicada ou de outro ano.");
    ids.insert(*id);
    blueRequire(nonBlankTextAt(row, "name"), "Salários de funcionários: informe o nome de cada pessoa.");
    const std::optional<std::int64_t> age = integerAt(row, "age");
    const std::optional<std::int64_t> months = integerAt(row, "months");
    constexpr std::string_view ageMessage =
        "Salários de funcionários: confira idade e meses trabalhados (1 a 12).";
    // The presence of months is settled here so that the next check can dereference it.
    blueRequire(age.has_value() && *age >= 1 && *age <= 999 && months.has_value(), ageMessage);
    blueRequire(*months >= 1 && *months <= 12, ageMessage);
    const std::int64_t salary = amountAt(row, "salary");
    const std::int64_t bonus = amountAt(row, "bonus");
    const std::int64_t paid = addMoney(salary, bonus);
    // Salary or bonus may be zero, but not both: 0 and 50,000 passes. The tax withheld may equal
    // the pay but not exceed it.
    blueRequire(paid > 0, amountsMessage);
    blueRequire(amountAt(row, "withholding") <= paid, amountsMessage);
    blueRequire(flagAt(row, "not_family_confirmed"),
                "Salários de funcionários: confirme que a pessoa não é familiar que vive com você.");
}

// The sum of an integer key over rows that were checked before.
std::int64_t sumOfEmployeeWages2026(const Json& rows, std::string_view key) {
    std::int64_t total = 0;
    for (const Json& row : rows) total = addMoney(total, core::requireInt(row, key));
    return total;
}

// Used for one person, for the group of others and for the grand total, which differ only in their
// codes. The paid amount is salary plus bonus of the same rows, so the three figures agree.
std::string amountGroup(const Json& rows, const char* salaryCode, const char* bonusCode,
                        const char* paidCode, const char* withholdingCode) {
    const std::int64_t salary = sumOfEmployeeWages2026(rows, "salary");
    const std::int64_t bonus = sumOfEmployeeWages2026(rows, "bonus");
    return field(salaryCode, salary) + field(bonusCode, bonus) + field(paidCode, addMoney(salary, bonus)) +
           field(withholdingCode, sumOfEmployeeWages2026(rows, "withholding"));
}

// Text is returned as it is, because dump would put JSON quotes around it; a number such as 45
// becomes 45.
std::string textOf(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

} // namespace

Json employeeWageRows(const Json& details) {
    const Json& rowsValue = valueAt(details, "wage_rows");
    if (rowsValue.is_null()) return Json::array();
    if (!rowsValue.is_array()) throw core::TypeError("wage_rows: lista esperada");
    Json rows = Json::array();
    std::set<std::string> ids;
    std::int64_t months = 0;
    for (const Json& row : rowsValue) {
        if (!row.is_object()) throw core::TypeError("wage_rows: linha deve ser um mapa");
        try {
            checkRow(row, ids);
        } catch (const CodedRefusal&) {
            // A refusal that already has a code goes on unchanged. This handler must stay ahead of
            // the next one, which would replace its code and path.
            throw;
        } catch (const core::FormatException& refusal) {
            // A wage row's refusal is the wages', wherever the rows are read.
            throw CodedRefusal(IssueCode::employeeWages, "details.wage_rows", refusal.what());
        }
        // Each row adds 1 to 12 months. The limits are tested after the loop, so a faulty row is
        // reported first. For full-year staff the month limit is the tighter one: 833 rows give
        // 9,996, and 834 give 10,008 and are refused.
        months += core::requireInt(row, "months");
        rows.push_back(row);
    }
    if (static_cast<std::int64_t>(rows.size()) > maxRows || months > maxMonthsTotal) {
        throw CodedRefusal(IssueCode::employeeWages, "details.wage_rows",
                           "Salários de funcionários: quantidade acima do limite do formulário.");
    }
    return rows;
}

std::int64_t employeeWageTotal(const Json& details) {
    const Json rows = employeeWageRows(details);
    return addMoney(sumOfEmployeeWages2026(rows, "salary"), sumOfEmployeeWages2026(rows, "bonus"));
}

std::string employeeWagesXml(const Json& rows) {
    if (rows.empty()) return {};
    std::string xml = "<AIH00000>";
    // The first two rows in input order are written in full and the rest are merged. Five rows
    // give two named people, one group of three and a total over all five.
    const std::size_t named = std::min<std::size_t>(rows.size(), 2);
    for (std::size_t i = 0; i < named; ++i) {
        const Json& row = rows[i];
        xml += "<AIH00010>";
        xml += field("AIH00020", textOf(valueAt(row, "name")));
        xml += field("AIH00030", textOf(valueAt(row, "age")));
        xml += field("AIH00040", textOf(valueAt(row, "months")));
        // The row is wrapped in a list of one so that the same summing code serves a single
        // person.
        xml += amountGroup(Json::array({row}), "AIH00050", "AIH00060", "AIH00070", "AIH00080");
        xml += "</AIH00010>";
    }
    if (rows.size() > 2) {
        Json others = Json::array();
        for (std::size_t i = 2; i < rows.size(); ++i) others.push_back(rows[i]);
        xml += "<AIH00090>";
        xml += field("AIH00100", static_cast<std::int64_t>(others.size()));
        xml += field("AIH00110", sumOfEmployeeWages2026(others, "months"));
        xml += amountGroup(others, "AIH00120", "AIH00130", "AIH00140", "AIH00150");
        xml += "</AIH00090>";
    }
    // The total covers the named rows as well as the others, and is written even for a single row.
    xml += "<AIH00160>";
    xml += field("AIH00170", sumOfEmployeeWages2026(rows, "months"));
    xml += amountGroup(rows, "AIH00180", "AIH00190", "AIH00200", "AIH00210");
    xml += "</AIH00160>";
    xml += "</AIH00000>";
    return xml;
}

} // namespace etax
