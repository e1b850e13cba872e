/*
 * Works out the deduction for the 2026 casualties to personal belongings from a list of rows and
 * the total income. Each row is checked field by field, figuresOf turns its amounts into losses,
 * and a copy of the row takes the results. The deduction comes only after the loop, because the
 * income threshold and the expense floor apply once to the totals and not to each row. The checks
 * run in a fixed order, so the first unmet one decides which field is reported, and later steps
 * rely on the earlier ones having passed.
 */
#include "etax_lab/personal_casualty_2026.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/text.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"

namespace etax {
namespace {

using core::Json;
using C = IssueCode;

// Where a refused value of a loss sits in the return's input.
std::string casualtyField(std::size_t index, std::string_view key) {
    // The index counts from zero: the id of the first row is reported as
    // extra.extensions2026.personal_casualties.0.id.
    return "extra.extensions2026.personal_casualties." + std::to_string(index) + "." + std::string(key);
}

// Compared with a length in UTF-16 units, so a character outside the basic plane uses up two.
constexpr std::size_t maxDescriptionUnits = 24;
// Inclusive: a relative with exactly 620000 still qualifies, one with 620001 does not.
constexpr std::int64_t maxRelativeIncome = 620000;
constexpr std::int64_t disasterExpenseFloor = 50000;

struct RowFigures {
    std::int64_t damage = 0;
    std::int64_t netLoss = 0;
    // Already contained in netLoss as a part of it, so the two must not be added together.
    std::int64_t netDisasterExpenses = 0;
};

// Expects a recoverable value no higher than the value before, which the caller checks. With
// 100000 before, 40000 recoverable, 30000 expenses and 70000 insurance, the damage is 60000, the
// surplus of 10000 cuts the expenses to 20000, and the net loss is 20000. With 50000 insurance
// there is no surplus, and the net loss is 10000 plus 30000, so 40000.
RowFigures figuresOf(std::int64_t valueBefore, std::int64_t recoverable, std::int64_t expenses,
                     std::int64_t insurance, bool disasterExpenses) {
    RowFigures out;
    out.damage = valueBefore - recoverable;
    // Insurance beyond the damage first covers the related expenses.
    const std::int64_t surplusInsurance = std::max<std::int64_t>(insurance - out.damage, 0);
    const std::int64_t netExpenses = std::max<std::int64_t>(expenses - surplusInsurance, 0);
    // Each part is held at zero by itself, so insurance above both damage and expenses gives a net
    // loss of 0 and not a gain that would reduce other rows.
    out.netLoss = addMoney(std::max<std::int64_t>(out.damage - insurance, 0), netExpenses);
    out.netDisasterExpenses = disasterExpenses ? netExpenses : 0;
    return out;
}

} // namespace

// A negative total income is accepted and counts as zero for the threshold. An empty list gives
// zero totals and a zero deduction.
Json personalCasualty2026(const Json& rowsValue, std::int64_t totalIncome) {
    const Json rows = records(rowsValue);
    Json copies = Json::array();
    std::set<std::string> ids;
    std::int64_t damageTotal = 0, insuranceTotal = 0, expensesTotal = 0, netLossTotal = 0,
                 disasterTotal = 0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Json& row = rows[index];
        const auto at = [index](std::string_view key) { return casualtyField(index, key); };
        const Json& description = valueAt(row, "asset_description");
        // The text test must come first: the length is read through a string reference, which
        // fails on a value of another type.
        blueRequire(isNonBlankText(&description) &&
                        core::utf16Length(description.get_ref<const std::string&>()) <= maxDescriptionUnits,
                    C::casualtyDescription, at("asset_description"), "Descreva o bem atingido em até24 caracteres.");
        const std::optional<std::string> id = textAt(row, "id");
        const std::optional<core::CivilDate> date = exactDate(core::find(row, "date"));
        constexpr std::string_view rowMessage = "Sinistro pessoal duplicado ou data inválida.";
        // The set holds the ids of the rows before this one, so of two equal ids the later row is
        // the one refused.
        blueRequire(id.has_value() && !ids.count(*id), C::casualtyId, at("id"), rowMessage);
        blueRequire(date.has_value() && static_cast<int>(date->year()) == 2026, C::casualtyDate, at("date"),
                    rowMessage);
        ids.insert(*id);
        const bool kinds = textIsOneOf(row, "cause", {"disaster", "theft", "embezzlement"}) &&
                           textIsOneOf(row, "asset_kind", {"home", "household", "car", "ordinary_personal"});
        // Picks the first condition that fails, in the same order as the check below, so that the
        // refusal points at one field. A new condition has to be added in both places.
        std::string_view unmet = !textIsOneOf(row, "cause", {"disaster", "theft", "embezzlement"}) ? "cause"
                                 : !kinds                                                             ? "asset_kind"
                                 : !flagAt(row, "not_business_or_stock")                             ? "not_business_or_stock"
                                 : !flagAt(row, "ordinary_living_asset")                             ? "ordinary_living_asset"
                                                                                                      : "documents_confirmed";
        blueRequire(kinds && flagAt(row, "not_business_or_stock") && flagAt(row, "ordinary_living_asset") &&
                        flagAt(row, "documents_confirmed"),
                    C::casualtyEligibility, at(unmet),
                    "O sinistro deve atingir bem de vida cotidiana, sem dupla despesa profissional. "
                    "Fraude/extorsão não são elegíveis.");
        constexpr std::string_view ownerMessage =
            "Confira o proprietário e a renda do familiar para a dedução pessoal.";
        const Json& owner = valueAt(row, "owner");
        // For the taxpayer's own belongings neither the household flag nor the owner's income is
        // looked at, so such a row may leave them out.
        if (owner != "self") {
            blueRequire(owner == "relative" && flagAt(row, "same_household"), C::casualtyOwner,
                        at(owner == "relative" ? "same_household" : "owner"), ownerMessage);
            blueRequire(amountAt(row, "owner_income", at("owner_income")) <= maxRelativeIncome, C::casualtyOwner,
                        at("owner_income"), ownerMessage);
        }
        const std::int64_t valueBefore = amountAt(row, "value_before", at("value_before"));
        const std::int64_t recoverable = amountAt(row, "recoverable_value", at("recoverable_value"));
        const std::int64_t expenses = amountAt(row, "related_expenses", at("related_expenses"));
        const std::int64_t insurance = amountAt(row, "insurance", at("insurance"));
        // Keeps the damage from going negative in figuresOf. Equal values pass and give a damage
        // of 0.
        blueRequire(recoverable <= valueBefore, C::casualtyRecoverable, at("recoverable_value"), "Valor recuperável superior ao valor anterior ao sinistro.");
        const bool disaster = valueAt(row, "cause") == "disaster";
        // The removal flag counts only together with the cause "disaster". After a theft the
        // expenses still enter the net loss, but not the disaster expenses.
        const RowFigures figures =
            figuresOf(valueBefore, recoverable, expenses, insurance,
                      disaster && flagAt(row, "disaster_removal_expenses"));
        const bool fiveYear = flagAt(row, "five_year");
        if (fiveYear) {
            const std::optional<std::string> reference = textAt(row, "designation_reference");
            // The special period needs all of these conditions at once. The last choice of field
            // covers a reference that is absent as well as one that is empty.
            blueRequire(disaster && flagAt(row, "specified_disaster_confirmed") && reference.has_value() &&
                            !reference->empty(),
                        C::casualtyFiveYear,
                        at(!disaster                                          ? "cause"
                           : !flagAt(row, "specified_disaster_confirmed") ? "specified_disaster_confirmed"
                                                                          : "designation_reference"),
                        "O prazo especial exige desastre legalmente designado e referência documental.");
        }
        // The results go onto a copy, so the caller's rows stay as they were.
        Json copy = row;
        core::setKeepingPlace(copy, "damage", figures.damage);
        core::setKeepingPlace(copy, "net_loss", figures.netLoss);
        core::setKeepingPlace(copy, "net_disaster_expenses", figures.netDisasterExpenses);
        core::setKeepingPlace(copy, "carry_years", fiveYear ? 5 : 3);
        copies.push_back(std::move(copy));
        // Insurance and expenses are summed as entered, before any set-off; only the net figures
        // reflect the set-off within each row.
        damageTotal = addMoney(damageTotal, figures.damage);
        insuranceTotal = addMoney(insuranceTotal, insurance);
        expensesTotal = addMoney(expensesTotal, expenses);
        netLossTotal = addMoney(netLossTotal, figures.netLoss);
        disasterTotal = addMoney(disasterTotal, figures.netDisasterExpenses);
    }
    // One tenth of the income, with the fraction dropped: 1234567 gives 123456.
    const std::int64_t threshold = std::max<std::int64_t>(totalIncome, 0) / 10;
    // The better of two ways, but at least zero. With an income of 3000000, a net loss of 400000
    // and disaster expenses of 180000, the first way gives 400000 less 300000, so 100000, the
    // second 180000 less 50000, so 130000, and the deduction is 130000.
    const std::int64_t deduction =
        std::max({netLossTotal - threshold, disasterTotal - disasterExpenseFloor, std::int64_t{0}});

    Json result = Json::object();
    result["damage"] = damageTotal;
    result["insurance"] = insuranceTotal;
    result["expenses"] = expensesTotal;
    result["net_loss"] = netLossTotal;
    result["disaster_expenses"] = disasterTotal;
    result["deduction"] = deduction;
    result["rows"] = std::move(copies);
    // Set to false whatever the rows contain; no check in this function turns it on.
    result["export_ready"] = false;
    return result;
}

} // namespace etax
