/*
 * Nets the year's listed-share sales into one gain or loss, then applies losses in a fixed order.
 * A loss of the year itself goes against the dividends first; after that the lots of earlier
 * years, oldest first, reduce what remains of the gain and then of the dividends. Each step works
 * on the running remainders left by the one before, so the blocks can't be reordered. A row that
 * fails its checks refuses the whole calculation instead of being skipped.
 */
#include "etax_lab/listed_securities_2026.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "etax_lab/calculator_checks.h"
#include "etax_lab/calculator_readers.h"
#include "etax_lab/expanded_annual.h"

namespace etax {

namespace {

using core::Json;

constexpr const char* notEligibleSale =
    "Operação não elegível à compensação de ações cotadas ou duplicada. NISA e negociação privada não "
    "integram este cálculo.";
constexpr const char* unprovenPriorLoss = "Histórico de perda em ações não comprovado ou duplicado.";

} // namespace

Json listedSecurities2026(const Json& sales, std::int64_t dividends, const Json& prior) {
    // The result is dropped; the call is there for the check it makes on the amount.
    yen(Json(dividends));

    std::int64_t grossProceeds = 0;
    std::int64_t costsAndFees = 0;
    std::int64_t gain = 0;
    std::int64_t withholding = 0;
    // Shared by all sale rows so that an id used twice is noticed; earlier losses have a set of
    // their own, and the same id may appear in both lists.
    std::set<std::string> saleIds;
    for (const Json& row : records(sales)) {
        require(claimTextId(row, saleIds) && integerEqualsAt(row, "year", 2026) && flagAt(row, "listed") &&
                    flagAt(row, "through_eligible_broker") && explicitlyFalseAt(row, "nisa") &&
                    flagAt(row, "certificate_confirmed") && explicitlyFalseAt(row, "included_elsewhere"),
                notEligibleSale);
        const std::int64_t proceeds = amountAt(row, "proceeds");
        const std::int64_t cost = amountAt(row, "cost");
        const std::int64_t fees = amountAt(row, "fees");
        const std::int64_t rowWithholding = amountAt(row, "national_withholding");
        grossProceeds = addMoney(grossProceeds, proceeds);
        costsAndFees = addMoney(costsAndFees, addMoney(cost, fees));
        // Rows are netted with their sign, so a loss on one sale reduces the gain on another
        // before any offset is considered.
        gain = addMoney(gain, subMoney(subMoney(proceeds, cost), fees));
        withholding = addMoney(withholding, rowWithholding);
    }

    // A loss of 300000 with dividends of 100000 offsets 100000, leaves no dividends and sends
    // 200000 on to 2027. With a gain all of this is 0 and the dividends stay whole.
    const std::int64_t yearLoss = std::max<std::int64_t>(-gain, 0);
    const std::int64_t dividendOffset = std::min(yearLoss, dividends);
    std::int64_t remainingDividends = dividends - dividendOffset;
    const std::int64_t currentLoss = yearLoss - dividendOffset;

    std::vector<Json> lots;
    std::set<std::string> priorIds;
    for (const Json& row : records(prior)) {
        const std::optional<std::int64_t> year = core::intAt(row, "year");
        // The test that a year is present comes before it is read, and the order of the conditions
        // must keep it so.
        require(claimTextId(row, priorIds) && year && *year <= 2025 && flagAt(row, "continuous_returns_filed") &&
                    flagAt(row, "original_return_filed") && flagAt(row, "listed_eligible_loss") &&
                    explicitlyFalseAt(row, "nisa"),
                unprovenPriorLoss);
        const std::int64_t loss = amountAt(row, "loss");
        const std::int64_t previouslyUsed = amountAt(row, "previously_used");
        require(previouslyUsed <= loss, "Compensação anterior excede a perda de ações.");
        // The result returns the input row with fields added; the caller's list stays unchanged.
        Json lot = row;
        lot["available"] = loss - previouslyUsed;
        // A loss of 2023 can still be used in 2026, one of 2022 ended with 2025.
        lot["expires"] = *year + 3;
        lots.push_back(std::move(lot));
    }
    // The oldest losses expire first, so they are used up first. Lots of the same year keep their
    // input order.
    std::stable_sort(lots.begin(), lots.end(), [](const Json& a, const Json& b) {
        return a.at("year").get<std::int64_t>() < b.at("year").get<std::int64_t>();
    });

    std::int64_t remainingGain = std::max<std::int64_t>(gain, 0);
    std::int64_t priorDeduction = 0;
    Json priorLots = Json::array();
    for (Json& lot : lots) {
        const std::int64_t available = lot.at("available").get<std::int64_t>();
        const std::int64_t expires = lot.at("expires").get<std::int64_t>();
        std::int64_t leftOver = available;
        // An expired lot skips the offset and passes through with nothing used. Otherwise, with a
        // gain of 100, dividends of 50 and a lot of 120, 100 goes against the gain and 20 against
        // the dividends, leaving 30 of them.
        if (expires >= 2026) {
            const std::int64_t againstGain = std::min(remainingGain, available);
            const std::int64_t againstDividends = std::min(remainingDividends, available - againstGain);
            remainingGain -= againstGain;
            remainingDividends -= againstDividends;
            leftOver = available - againstGain - againstDividends;
        }
        const std::int64_t used = available - leftOver;
        lot["used_2026"] = used;
        // What is left goes to exactly one of the two fields. A lot expiring in 2026 is usable
        // this year, but its remainder lapses.
        lot["carry_to_2027"] = expires > 2026 ? leftOver : 0;
        lot["expired"] = expires > 2026 ? 0 : leftOver;
        priorDeduction += used;
        priorLots.push_back(std::move(lot));
    }

    // The expiry of the current loss is a fixed year, three after 2026, and is given even when
    // there is no loss to carry.
    return Json{{"gross_proceeds", grossProceeds},
                {"costs_and_fees", costsAndFees},
                {"gain_before_offset", gain},
                {"dividend_offset", dividendOffset},
                {"prior_loss_deduction", priorDeduction},
                {"taxable_gain_before_personal_deductions", remainingGain},
                {"taxable_separate_dividends_before_personal_deductions", remainingDividends},
                {"current_loss_to_2027", currentLoss},
                {"current_loss_expires", 2029},
                {"national_withholding", withholding},
                {"prior_lots", std::move(priorLots)},
                {"ordinary_income_offset", 0},
                {"export_ready", false}};
}

} // namespace etax
