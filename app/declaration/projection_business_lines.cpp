/*
 * Turns the statement's lines into figures of the engine input. One step builds the business map;
 * the other fills the expense maps under details and extra and, when family pay is given, also
 * raises a figure of the business map. With family pay the input must therefore already hold the
 * business map, and the step must run only once per input, because it adds to the stored figure.
 */
#include "app/declaration/projection_business_lines.h"

#include <string>
#include <string_view>
#include <utility>

#include "core/errors.h"
#include "core/yen.h"

namespace app::projection {

using core::Json;
using L = DeclarationLine;

namespace {

// A line without a value becomes null, not 0, so the input keeps blank and zero apart.
Json valueOfLine(const DeclarationSummary& summary, L line) {
    const auto value = summary.value(line);
    return value ? Json(*value) : Json();
}

// The map under key, created when missing or null.
Json& expenseMapAt(Json& parent, std::string_view key) {
    Json& value = parent[std::string(key)];
    if (value.is_null()) value = Json::object();
    // A value of another type is refused rather than overwritten.
    if (!value.is_object()) throw core::TypeError(std::string(key) + " is not a map");
    return value;
}

} // namespace

Json businessFigures(const DeclarationSummary& lines, std::optional<std::int64_t> depreciation) {
    const std::int64_t expenseTotal = lines.value(L::expenseTotal).value_or(0);
    // The depreciation inside the expense total is the line's own value: the
    // report's figure only when the report is complete, else what was saved.
    const std::int64_t depreciationLine = lines.value(L::depreciation).value_or(0);
    // With an expense total of 500,000 and a depreciation line of 120,000, the figure excluding
    // depreciation is 380,000, even when the depreciation passed in is none and is written as
    // null.
    return Json{{"sales", valueOfLine(lines, L::sales)},
                {"other_revenue", valueOfLine(lines, L::otherIncome)},
                {"household_consumption", valueOfLine(lines, L::ownUse)},
                {"opening_inventory", valueOfLine(lines, L::openingInventory)},
                {"purchases", valueOfLine(lines, L::purchases)},
                {"closing_inventory", valueOfLine(lines, L::closingInventory)},
                {"expenses_excluding_depreciation", (core::Yen(expenseTotal) - core::Yen(depreciationLine)).value()},
                {"depreciation", depreciation ? Json(*depreciation) : Json()}};
}

void addExpenseLines(Json& input, const DeclarationSummary& lines, std::optional<FamilyPay> familyPay) {
    auto line0 = [&](L line) { return lines.value(line).value_or(0); };
    Json& expenses = expenseMapAt(input["details"], "expenses");
    std::int64_t misc = line0(L::miscellaneous);
    if (familyPay) {
        // The two amounts go to different places: linked raises misc, booked raises the business
        // figure. With misc 10,000, linked 50,000 and booked 40,000, misc becomes 60,000 and the
        // business figure grows by 40,000.
        misc = (core::Yen(misc) + core::Yen(familyPay->linked)).value();
        Json& business = input["business"];
        business["expenses_excluding_depreciation"] =
            (core::Yen(business["expenses_excluding_depreciation"].get<std::int64_t>()) + core::Yen(familyPay->booked))
                .value();
    }
    expenses["rent"] = line0(L::rent);
    expenses["repairs"] = line0(L::repairs);
    expenses["supplies"] = line0(L::supplies);
    expenses["travel"] = line0(L::travel);
    expenses["utilities"] = line0(L::utilities);
    expenses["misc"] = misc;
    Json& extraExpenses = expenseMapAt(input["extra"], "extra_expenses");
    // Unlike the details above, where a missing line counts as 0, these keep it as null.
    for (const auto& [key, line] :
         {std::pair{"outsourcing", L::outsourcing}, std::pair{"bad_debts", L::badDebt}, std::pair{"interest", L::interest},
          std::pair{"business_taxes", L::taxes}, std::pair{"shipping", L::shipping},
          std::pair{"communications", L::communications}, std::pair{"advertising", L::advertising},
          std::pair{"entertainment", L::representation}, std::pair{"property_insurance", L::insurance},
          std::pair{"employee_welfare", L::benefits}})
        extraExpenses[key] = valueOfLine(lines, line);
}

} // namespace app::projection
