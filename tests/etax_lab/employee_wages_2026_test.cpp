/*
 * Checks the wage section for employees outside the family: validating the rows, summing them and
 * writing the XML block. employeeWageRows and employeeWageTotal start from the business details
 * and refuse bad rows with the same message, while employeeWagesXml takes the rows themselves.
 * Rows that break a form rule, amounts or characters the output cannot carry, and input of the
 * wrong shape fail with different exceptions, which the tests keep apart.
 */
#include "etax_lab/employee_wages_2026.h"

#include <gtest/gtest.h>

#include "etax_lab/koa110_adapter.h"
#include "etax_lab/calculator_checks.h"
#include "tests/etax_lab/calculator_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace etax {
namespace {

using core::Json;

// Input: the business details; the result holds the rows, the total and the block.
TOLVEK_REGISTER_CASE("employeeWages2026", [](const Json& input) {
    // The block is written from the rows that passed the checks, not from the raw input.
    const Json rows = employeeWageRows(input);
    return Json{{"rows", rows}, {"total", employeeWageTotal(input)}, {"xml", employeeWagesXml(rows)}};
});

using testing::formatRefusal;
using testing::patched;

// A valid row that pays 1000 + 100 = 1100 with 10 withheld; the patch changes single fields of it.
Json wageRow(const std::string& id, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"year", 2026}, {"name", "Sato"}, {"age", 30}, {"months", 12},
                    {"salary", 1000}, {"bonus", 100}, {"withholding", 10}, {"not_family_confirmed", true}},
                   patch);
}

Json details(const Json& rows) { return {{"wage_rows", rows}}; }
// Lets a table row pass its vector directly and makes an array even of a single row. The overload
// above forwards its value unchanged, so a test can put a text where the rows belong.
Json details(const std::vector<Json>& rows) { return {{"wage_rows", Json(rows)}}; }

// The total is salary plus bonus, with withholding not taken off: 1100 for row a and 1 for row b.
// Rows come back unchanged, including keys the rules do not know, such as extra_note. Missing,
// null and empty wage_rows all mean no employees.
TEST(EmployeeWages2026, RowsAreCopiedAndSummed) {
    const Json rows = Json::array({wageRow("a", {{"extra_note", "kept"}}), wageRow("b", {{"salary", 0}, {"bonus", 1}, {"withholding", 0}})});
    const Json input = details(rows);
    EXPECT_EQ(employeeWageRows(input), rows);
    EXPECT_EQ(employeeWageTotal(input), 1101);
    for (const Json& none : {Json::object(), Json{{"wage_rows", nullptr}}, details(Json::array())}) {
        SCOPED_TRACE(none.dump());
        EXPECT_EQ(employeeWageRows(none), Json::array());
        EXPECT_EQ(employeeWageTotal(none), 0);
    }
    EXPECT_EQ(employeeWagesXml(Json::array()), "");
}

// Withholding may equal the pay but not exceed it: with 1100 paid, 1101 is refused and 1100
// passes. A row that pays nothing at all is refused, though a salary of 0 is fine when there is a
// bonus. The blank name includes an ideographic space, so trimming ASCII spaces alone would let it
// through.
TEST(EmployeeWages2026, Refusals) {
    const std::string duplicate = "Salários de funcionários: linha duplicada ou de outro ano.";
    const std::string ageMonths = "Salários de funcionários: confira idade e meses trabalhados (1 a 12).";
    const std::string amounts = "Salários de funcionários: confira salário, bônus e imposto retido.";
    const std::string yenMessage = "Ienes inteiros não negativos explicitamente informados são obrigatórios.";
    struct Case {
        const char* name;
        std::vector<Json> rows;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"duplicate id", {wageRow("a"), wageRow("a")}, duplicate},
        {"row of 2025", {wageRow("a", {{"year", 2025}})}, duplicate},
        {"id not a text", {wageRow("a", {{"id", 7}})}, duplicate},
        {"blank name", {wageRow("a", {{"name", " \u3000"}})}, "Salários de funcionários: informe o nome de cada pessoa."},
        {"age 0", {wageRow("a", {{"age", 0}})}, ageMonths},
        {"age 1000", {wageRow("a", {{"age", 1000}})}, ageMonths},
        {"months as text", {wageRow("a", {{"months", "12"}})}, ageMonths},
        {"months 13", {wageRow("a", {{"months", 13}})}, ageMonths},
        {"months 0", {wageRow("a", {{"months", 0}})}, ageMonths},
        {"salary as real", {wageRow("a", {{"salary", 1000.0}})}, yenMessage},
        {"bonus missing", {wageRow("a", {{"bonus", nullptr}})}, yenMessage},
        {"nothing paid", {wageRow("a", {{"salary", 0}, {"bonus", 0}, {"withholding", 0}})}, amounts},
        {"withholding one yen above", {wageRow("a", {{"withholding", 1101}})}, amounts},
        {"negative withholding", {wageRow("a", {{"withholding", -1}})}, yenMessage},
        {"family not excluded", {wageRow("a", {{"not_family_confirmed", "true"}})},
         "Salários de funcionários: confirme que a pessoa não é familiar que vive com você."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { employeeWageRows(details(c.rows)); }), c.message);
        // The total has to validate as well, since a caller may ask for it without reading the
        // rows first.
        EXPECT_EQ(formatRefusal([&] { employeeWageTotal(details(c.rows)); }), c.message);
    }
    EXPECT_EQ(formatRefusal([&] { employeeWageRows(details(std::vector<Json>{wageRow("a", {{"withholding", 1100}})})); }),
              "<accepted>");
    // This salary has 16 digits, one more than a money field holds, and it raises a
    // Koa110Exception rather than a format refusal.
    EXPECT_THROW(employeeWageRows(details(std::vector<Json>{wageRow("a", {{"salary", 1000000000000000}})})), Koa110Exception);
}

// Each pair isolates one limit. With one month per row the month sum stays near 1000, so 1002 rows
// can fail only by count. With twelve months, 833 rows make 9996 and 834 make 10008, which is too
// many although the row count is below its own limit.
TEST(EmployeeWages2026, FormLimitsCountRowsAndMonths) {
    auto rowsOf = [](int count, int months) {
        Json rows = Json::array();
        // Ids must differ, or the duplicate check would refuse the rows before any limit is
        // reached.
        for (int i = 0; i < count; ++i) rows.push_back(wageRow("r" + std::to_string(i), {{"months", months}}));
        return details(rows);
    };
    const std::string limit = "Salários de funcionários: quantidade acima do limite do formulário.";
    EXPECT_EQ(employeeWageRows(rowsOf(1001, 1)).size(), 1001u);
    EXPECT_EQ(formatRefusal([&] { employeeWageRows(rowsOf(1002, 1)); }), limit);
    EXPECT_EQ(employeeWageRows(rowsOf(833, 12)).size(), 833u);
    EXPECT_EQ(formatRefusal([&] { employeeWageRows(rowsOf(834, 12)); }), limit);
}

TEST(EmployeeWages2026, MalformedRowsAreNotFormatErrors) {
    EXPECT_THROW(employeeWageRows(details(Json("rows"))), core::TypeError);
    EXPECT_THROW(employeeWageRows(details(std::vector<Json>{1})), core::TypeError);
}

// The first two rows are written by name in input order, so B stays ahead of A. The third goes
// into AIH00090 as a count of 1 with its own sums, and AIH00160 totals all three: 6 months, 1 + 2
// + 4 = 7 salary, 200 bonus, 207 together, 20 withheld. With a single row AIH00090 is left out,
// but the totals are still written.
TEST(EmployeeWages2026, BlockNamesTwoRowsAndGroupsTheRest) {
    const Json one = Json::array({wageRow("a", {{"name", "Sato & Filhos"}, {"age", 41}, {"months", 7},
                                                 {"salary", 500}, {"bonus", 20}, {"withholding", 3}})});
    EXPECT_EQ(employeeWagesXml(one),
              "<AIH00000><AIH00010><AIH00020>Sato &amp; Filhos</AIH00020><AIH00030>41</AIH00030>"
              "<AIH00040>7</AIH00040><AIH00050>500</AIH00050><AIH00060>20</AIH00060><AIH00070>520</AIH00070>"
              "<AIH00080>3</AIH00080></AIH00010><AIH00160><AIH00170>7</AIH00170><AIH00180>500</AIH00180>"
              "<AIH00190>20</AIH00190><AIH00200>520</AIH00200><AIH00210>3</AIH00210></AIH00160></AIH00000>");

    const Json three = Json::array({wageRow("a", {{"name", "B"}, {"months", 1}, {"salary", 1}}),
                                    wageRow("b", {{"name", "A"}, {"months", 2}, {"salary", 2}}),
                                    wageRow("c", {{"name", "C"}, {"months", 3}, {"salary", 4}, {"bonus", 0}, {"withholding", 0}})});
    EXPECT_EQ(employeeWagesXml(employeeWageRows(details(three))),
              "<AIH00000>"
              "<AIH00010><AIH00020>B</AIH00020><AIH00030>30</AIH00030><AIH00040>1</AIH00040><AIH00050>1</AIH00050>"
              "<AIH00060>100</AIH00060><AIH00070>101</AIH00070><AIH00080>10</AIH00080></AIH00010>"
              "<AIH00010><AIH00020>A</AIH00020><AIH00030>30</AIH00030><AIH00040>2</AIH00040><AIH00050>2</AIH00050>"
              "<AIH00060>100</AIH00060><AIH00070>102</AIH00070><AIH00080>10</AIH00080></AIH00010>"
              "<AIH00090><AIH00100>1</AIH00100><AIH00110>3</AIH00110><AIH00120>4</AIH00120><AIH00130>0</AIH00130>"
              "<AIH00140>4</AIH00140><AIH00150>0</AIH00150></AIH00090>"
              "<AIH00160><AIH00170>6</AIH00170><AIH00180>7</AIH00180><AIH00190>200</AIH00190>"
              "<AIH00200>207</AIH00200><AIH00210>20</AIH00210></AIH00160>"
              "</AIH00000>");
    // The rows skip employeeWageRows here, so it is the writer itself that rejects the control
    // character.
    EXPECT_THROW(employeeWagesXml(Json::array({wageRow("a", {{"name", "bad\u0001"}})})), Koa110Exception);
}

} // namespace
} // namespace etax
