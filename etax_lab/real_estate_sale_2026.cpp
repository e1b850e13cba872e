/*
 * Computes the taxable gain of land and building sales delivered in 2026, first sale by sale and
 * then for the year. realEstateSale2026 checks one sale, works out its cost from the price paid,
 * the wear and an optional 5 % estimate, and returns the figures; for a building outside business
 * and rental use it takes the wear from nonBusinessBuildingDepreciation2026.
 * realEstateSalesAnnual2026 runs it on each row, sorts the gains by holding term, adds the relief
 * gains and lets a loss in one term reduce a gain in the other. Input that does not fit ends the
 * run with an exception, so no partial result comes back.
 */
#include "etax_lab/real_estate_sale_2026.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/checked_int.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "etax_lab/asset_history_2026.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/exact_quotient.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/koa110_adapter.h"

namespace etax {

namespace {

constexpr std::string_view dateMessage = "Data da venda imobiliária inválida.";

core::CivilDate saleDate(const core::Json& map, std::string_view key) {
    return requireExactDate(core::find(map, key), dateMessage);
}

std::int64_t yenAt(const core::Json& map, std::string_view key) {
    return yen(core::find(map, key));
}

// Divides without choosing a rounding rule: for a quotient that is not whole, the message asks for
// the confirmed yen amount and its reference. The row and key go along to certifiedQuotient for
// that purpose.
std::int64_t exact(core::Int128 numerator, core::Int128 denominator, std::string_view key,
                   const core::Json& row) {
    const std::string message = std::string(key) +
                                " contém fração de iene: informe o valor fiscal confirmado e sua referência; não "
                                "será usada regra de arredondamento presumida.";
    return certifiedQuotient(numerator, denominator, row, key, message, message);
}

// A list of rows that may be left out; absent or null is an empty list.
core::Json optionalRows(const core::Json& sale, std::string_view key) {
    const core::Json& value = valueAt(sale, key);
    return value.is_null() ? core::Json::array() : records(value);
}

// Sums are built in 128 bits and narrowed here, so a total beyond 64 bits throws
// MoneyLimitExceeded instead of wrapping.
std::int64_t wholeYen(core::Int128 value) {
    std::optional<std::int64_t> narrow = core::narrowToInt64(value);
    if (!narrow) throw MoneyLimitExceeded();
    return *narrow;
}

// A dated amount of a transfer expense or a receipt.
std::int64_t datedAmount(const core::Json& row) {
    // Parsed only to refuse a bad date; the date plays no part in the sum.
    saleDate(row, "date");
    return yenAt(row, "amount");
}

std::int64_t transferExpenses(const core::Json& sale) {
    const core::Json rows = optionalRows(sale, "transfer_expense_rows");
    // This limit counts rows of every kind together. The limits per kind belong to the printed
    // statement and are applied in saleExpenses.
    blueRequire(rows.size() <= 4, "No máximo quatro despesas de venda.");
    core::Int128 total = 0;
    for (const core::Json& row : rows) {
        blueRequire(textIsOneOf(row, "kind", {"brokerage", "stamp", "other"}) && nonBlankTextAt(row, "payee_name"),
                    "Despesa de venda sem tipo ou destinatário.");
        total += datedAmount(row);
    }
    return wholeYen(total);
}

std::int64_t receiptsTotal(const core::Json& sale) {
    const core::Json rows = optionalRows(sale, "receipts");
    blueRequire(rows.size() <= 3, "Até três recebimentos no modelo.");
    core::Int128 total = 0;
    for (const core::Json& row : rows) total += datedAmount(row);
    return wholeYen(total);
}

} // namespace

core::Json nonBusinessBuildingDepreciation2026(const core::Json& input) {
    const core::Json sale = record(input);
    const std::int64_t cost = yenAt(sale, "purchase_price") + yenAt(sale, "acquisition_expenses");
    const std::optional<std::int64_t> life = core::intAt(sale, "statutory_life");
    // Checked before the multiplication and the cast below: lives of 2 to 100 give extended lives
    // of 3 to 150, which fit an int.
    blueRequire(life && *life >= 2 && *life <= 100,
                "Informe a vida útil legal do edifício para o cálculo do desgaste não profissional.");
    // Integer division drops the half year of an odd life: 33 gives 99 / 2 = 49, while 22 gives
    // 33.
    const int extendedLife = static_cast<int>(*life * 3 / 2);
    const std::optional<int> rate = oldStraightLineRate(extendedLife);
    blueRequire(rate.has_value(), "Vida útil ampliada fora da tabela oficial local; informe o cálculo confirmado.");

    const core::CivilDate acquired = saleDate(sale, "acquired");
    const core::CivilDate sold = saleDate(sale, "sale_date");
    int months = (static_cast<int>(sold.year()) - static_cast<int>(acquired.year())) * 12 +
                 static_cast<int>(static_cast<unsigned>(sold.month())) -
                 static_cast<int>(static_cast<unsigned>(acquired.month()));
    // A month counts only once its day is reached. From 20 March 2010 to 10 September 2026 the
    // difference is 198 months, cut to 197, which is 16 years and 5 months and so 16 years; a sale
    // on 20 September keeps 198 and counts as 17.
    if (static_cast<unsigned>(sold.day()) < static_cast<unsigned>(acquired.day())) --months;
    blueRequire(months >= 0, "Venda anterior à aquisição.");
    // Six remaining months or more count as a whole year.
    const int years = months / 12 + (months % 12 >= 6 ? 1 : 0);

    // Nine tenths of the cost, times the rate per thousand, times the years. The two divisors are
    // joined as 10000 so that there is one division and one place where a fraction can appear. A
    // cost of 10,000,000 at rate 31 over 10 years gives 2,790,000.
    const std::int64_t wear = exact(checkedProduct({cost, 9, *rate, years}), 10000, "building_depreciation", sale);
    // Wear stops at 95 % of the cost, here truncated: a cost of 1,001 gives 950. Without the cap a
    // long holding could push the wear above the cost.
    const std::int64_t cap = wholeYen(core::truncDiv(checkedProduct({cost, 95}), 100));

    core::Json result = core::Json::object();
    result["building_cost"] = cost;
    result["extended_life"] = extendedLife;
    result["rate_per_thousand"] = *rate;
    result["elapsed_years"] = years;
    result["depreciation"] = std::min(wear, cap);
    return result;
}

core::Json realEstateSale2026(const core::Json& input) {
    const core::Json sale = record(input);
    blueRequire(textIsOneOf(sale, "kind", {"land", "building"}), "Selecione terreno ou edifício.");
    // A home the seller lives in has no value in this list, so it is refused here rather than
    // taxed without its benefits.
    blueRequire(textIsOneOf(sale, "usage", {"business", "rental", "unused", "other"}),
                "Venda da residência própria: benefícios 措法35/31の3/41の5 ainda não implementados; não será "
                "calculada sem eles.");
    blueRequire(!flagAt(sale, "special_deduction_claimed") && flagAt(sale, "not_in_inventory") &&
                    flagAt(sale, "not_in_ordinary_income") && flagAt(sale, "documents_confirmed"),
                "Venda imobiliária comum: sem dedução especial, fora de estoque e fora da receita operacional, com "
                "comprovantes.");
    for (std::string_view key : {"property_address", "counterparty_name", "counterparty_address", "category"}) {
        blueRequire(nonBlankTextAt(sale, key), "Complete a identificação da venda: " + std::string(key) + ".");
    }

    const core::CivilDate sold = saleDate(sale, "sale_date");
    const core::CivilDate acquired = saleDate(sale, "acquired");
    // Only checked to be a date; it does not enter the calculation, but the sale statement prints
    // it.
    saleDate(sale, "contract_date");
    // The comparison is strict, so a sale on the day of acquisition is refused. The term test
    // below relies on the year being 2026.
    blueRequire(static_cast<int>(sold.year()) == 2026 && acquired < sold,
                "A entrega deve ocorrer em2026 e após a aquisição.");

    const std::int64_t proceeds = yenAt(sale, "proceeds");
    blueRequire(proceeds > 0, "Informe o preço de venda.");
    const std::int64_t purchasePrice = yenAt(sale, "purchase_price");
    const std::int64_t acquisitionExpenses = yenAt(sale, "acquisition_expenses");

    const bool building = valueAt(sale, "kind") == "building";
    const bool businessUse = textIsOneOf(sale, "usage", {"business", "rental"});
    std::int64_t depreciation = 0;
    std::optional<core::Json> wear;
    // There are three cases: a business or rented building brings its accumulated depreciation and
    // must name its asset, another building has its wear computed here, and land keeps 0.
    if (building && businessUse) {
        depreciation = yenAt(sale, "accumulated_depreciation");
        blueRequire(nonBlankTextAt(sale, "asset_id"), "Vincule o edifício profissional/locado à ficha do bem.");
    } else if (building) {
        wear = nonBusinessBuildingDepreciation2026(sale);
        depreciation = wear->at("depreciation").get<std::int64_t>();
    }
    // A price of 20,000,000 with expenses of 1,000,000 and depreciation of 6,000,000 leaves
    // 15,000,000. The check that follows keeps a negative cost from raising the gain.
    std::int64_t acquisitionCost = purchasePrice + acquisitionExpenses - depreciation;
    blueRequire(acquisitionCost >= 0, "Depreciação acumulada superior ao custo.");

    // The 5 % estimate is part of every result, so a fractional one needs a
    // certified amount even when the real cost is kept.
    const std::int64_t estimate = exact(checkedProduct({proceeds, 5}), 100, "estimated_cost", sale);
    // The estimate replaces the real cost only on request and only when it is higher. With
    // proceeds of 30,000,000 it is 1,500,000, so a cost of 900,000 is replaced and one of
    // 1,500,000 or more is kept. It comes out whole only for proceeds divisible by 20.
    const bool estimateUsed = flagAt(sale, "use_estimated_cost") && acquisitionCost < estimate;
    if (estimateUsed) acquisitionCost = estimate;

    const std::int64_t expenses = transferExpenses(sale);
    // Long term means that more than five years had passed on 1 January 2026, whatever the day of
    // the sale. An acquisition on 31 December 2020 reaches 31 December 2025 and is long; one on 1
    // January 2021 reaches 1 January 2026, which is not earlier, and is short.
    const bool longTerm = core::addMonthsClamped(acquired, 60) <
                          core::CivilDate{std::chrono::year(2026), std::chrono::January, std::chrono::day(1)};

    const std::int64_t received = receiptsTotal(sale);
    const core::Json& receivable = valueAt(sale, "receivable");
    // An absent balance counts as 0, so without one the receipts alone must equal the price. The
    // sum is made in 128 bits.
    blueRequire(static_cast<core::Int128>(receivable.is_null() ? 0 : yen(receivable)) + received == proceeds,
                "Recebimentos e saldo a receber devem somar o preço de venda.");

    core::Json result = core::Json::object();
    result["id"] = valueAt(sale, "id");
    result["kind"] = valueAt(sale, "kind");
    result["long_term"] = longTerm;
    result["proceeds"] = proceeds;
    result["purchase_price"] = purchasePrice;
    result["acquisition_expenses"] = acquisitionExpenses;
    result["depreciation"] = depreciation;
    // Present only for a building whose wear was computed here; the statement reads the rate and
    // the years from it.
    if (wear) result["non_business_depreciation"] = *wear;
    result["estimated_cost"] = estimate;
    result["estimated_cost_used"] = estimateUsed;
    result["acquisition_cost"] = acquisitionCost;
    result["transfer_expenses"] = expenses;
    result["costs"] = acquisitionCost + expenses;
    // A loss stays negative, because the yearly offset needs its sign.
    result["gain"] = proceeds - acquisitionCost - expenses;
    result["special_deduction"] = 0;
    result["required_form"] = "KOC050";
    result["export_ready"] = false;
    return result;
}

core::Json realEstateSalesAnnual2026(const core::Json& input, std::int64_t reliefShort, std::int64_t reliefLong) {
    const core::Json sales = records(input);
    // The totals start from the relief gains so that these take part in the offset, while
    // shortGain and longGain count the sales alone.
    core::Int128 shortTotal = reliefShort;
    core::Int128 longTotal = reliefLong;
    core::Int128 shortGain = 0;
    core::Int128 longGain = 0;
    core::Int128 shortRevenue = 0;
    core::Int128 longRevenue = 0;
    std::set<std::string> ids;
    core::Json items = core::Json::array();

    for (const core::Json& sale : sales) {
        const core::Json& id = valueAt(sale, "id");
        // The insertion doubles as the duplicate test: it reports false for an id already seen. A
        // missing or non-text id is refused with the same message.
        blueRequire(id.is_string() && ids.insert(id.get<std::string>()).second, "Venda imobiliária duplicada.");
        const core::Json result = realEstateSale2026(sale);
        const std::int64_t gain = result.at("gain").get<std::int64_t>();
        const std::int64_t proceeds = result.at("proceeds").get<std::int64_t>();
        if (result.at("long_term").get<bool>()) {
            longGain += gain;
            longRevenue += proceeds;
            longTotal += gain;
        } else {
            shortGain += gain;
            shortRevenue += proceeds;
            shortTotal += gain;
        }
        // The item keeps the fields of the input, such as addresses and receipts, and the computed
        // figures are laid over them.
        core::Json item = sale;
        for (const auto& [key, value] : result.items()) core::setKeepingPlace(item, key, value);
        items.push_back(std::move(item));
    }

    // Copied before the offset changes the totals, so that the result can show both states.
    const core::Int128 shortBefore = shortTotal;
    const core::Int128 longBefore = longTotal;
    // The smaller of the loss and the gain moves across, so neither total changes sign. Short
    // -3,000,000 and long 5,000,000 become 0 and 2,000,000; short -5,000,000 and long 3,000,000
    // become -2,000,000 and 0. Two gains or two losses are left alone.
    if (shortTotal < 0 && longTotal > 0) {
        const core::Int128 moved = std::min(-shortTotal, longTotal);
        longTotal -= moved;
        shortTotal += moved;
    } else if (longTotal < 0 && shortTotal > 0) {
        const core::Int128 moved = std::min(-longTotal, shortTotal);
        shortTotal -= moved;
        longTotal += moved;
    }

    core::Json result = core::Json::object();
    result["items"] = std::move(items);
    result["sales_short_gain"] = wholeYen(shortGain);
    result["sales_long_gain"] = wholeYen(longGain);
    result["sales_short_revenue"] = wholeYen(shortRevenue);
    result["sales_long_revenue"] = wholeYen(longRevenue);
    result["short_before_offset"] = wholeYen(shortBefore);
    result["long_before_offset"] = wholeYen(longBefore);
    result["short_net"] = wholeYen(std::max<core::Int128>(shortTotal, 0));
    result["long_net"] = wholeYen(std::max<core::Int128>(longTotal, 0));
    // What is still negative after the offset is reported as a positive amount: -1,000,000 and
    // -2,000,000 give 3,000,000, while both net figures are 0.
    result["loss_not_offsettable"] =
        wholeYen(std::max<core::Int128>(-shortTotal, 0) + std::max<core::Int128>(-longTotal, 0));
    return result;
}

} // namespace etax
