// Deduction totals, taxable incomes, taxes and settlement of the complete
// 2026 return.

#include <algorithm>
#include <optional>

#include "core/checked_int.h"
#include "etax_lab/annual_engine.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/combined_stages.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/koa110_adapter.h"

namespace etax::combined {

namespace {

using core::Int128;
using core::Json;

std::int64_t integerAtCombinedSettlement(const Json& map, const char* key) { return map.at(key).get<std::int64_t>(); }

std::int64_t whole(Int128 value) {
    const std::optional<std::int64_t> narrow = core::narrowToInt64(value);
    if (!narrow) throw MoneyLimitExceeded();
    return *narrow;
}

std::int64_t floorToThousand(std::int64_t value) { return value - value % 1000; }

// Deductions left after the incomes taxed before this one are taken from
// this income; what is left of them goes on to the next. An income of a kind
// that is negative counts as none: a loss of one kind never frees deductions
// for another kind, nor turns into a negative tax.
struct DeductionSpread {
    std::int64_t remaining;

    std::int64_t taxable(std::int64_t income) {
        const std::int64_t base = std::max<std::int64_t>(income, 0);
        const std::int64_t rest = subMoney(base, remaining);
        remaining = remaining > base ? remaining - base : 0;
        return rest > 0 ? floorToThousand(rest) : 0;
    }
};

// The flat rates of the separately taxed incomes, in percent.
constexpr int shortTermRate = 30;
constexpr int longTermRate = 15;
constexpr int shareRate = 15;
constexpr int dividendRate = 15;
// Reconstruction surtax: 21 per thousand of the income tax.
constexpr int surtaxPerThousand = 21;

} // namespace

void taxAndSettlement(ReturnState& s) {
    s.basicDeduction = basicDeduction2026(s.totalIncome < 0 ? 0 : s.totalIncome);
    std::int64_t subtotal = addMoney(s.dependentAmount, s.socialPaid);
    subtotal = addMoney(subtotal, integerAtCombinedSettlement(s.pension, "pension_social"));
    subtotal = addMoney(subtotal, s.payrollSocial);
    subtotal = addMoney(subtotal, s.basicDeduction);
    subtotal = addMoney(subtotal, s.spouseAmount);
    subtotal = addMoney(subtotal, s.specialRelativeAmount);
    subtotal = addMoney(subtotal, s.lifeDeduction);
    subtotal = addMoney(subtotal, s.earthquakeDeduction);
    s.deductionsSubtotal = addMoney(subtotal, s.disabilityAmount);
    s.totalDeductions = addMoney(addMoney(s.casualtyDeduction, s.deductionsSubtotal), s.medicalDeduction);

    DeductionSpread spread{s.totalDeductions};
    s.ordinaryTaxable = spread.taxable(s.ordinaryAfterCarry);
    s.shortTaxable = spread.taxable(s.shortAfterCarry);
    s.longTaxable = spread.taxable(s.longAfterCarry);
    s.dividendTaxable = spread.taxable(s.stockValue("dividend_after_carry"));
    s.shareTaxable = spread.taxable(addMoney(s.stockValue("unlisted_income"), s.stockValue("listed_after_carry")));

    s.separateTax = whole((Int128(s.shortTaxable) * shortTermRate + Int128(s.longTaxable) * longTermRate) / 100);
    s.ordinaryTax = ordinaryIncomeTax(s.ordinaryTaxable);
    s.shareTax = whole(Int128(s.shareTaxable) * shareRate / 100);
    s.dividendTax = whole(Int128(s.dividendTaxable) * dividendRate / 100);
    s.incomeTax = whole(Int128(s.separateTax) + s.shareTax + s.dividendTax + s.ordinaryTax);
    s.reconstructionTax = whole(Int128(s.incomeTax) * surtaxPerThousand / 1000);
    s.combinedTax = addMoney(s.incomeTax, s.reconstructionTax);

    s.prepayments = yen(valueAt(s.callerDetails, "prepayments"));
    const std::int64_t pensionWithholding = integerAtCombinedSettlement(s.pension, "pension_withholding");
    const std::int64_t stockWithholding = s.stockValue("withholding");
    s.withholding = addMoney(addMoney(s.withholdingTotal, pensionWithholding), stockWithholding);
    const std::int64_t due = subMoney(s.combinedTax, s.withholding);
    require(flagAt(s.callerDetails, "prepayment_notified") && s.prepayments % 100 == 0,
            "Antecipação/arredondamento fora do recorte comprovado.");
    s.declarationTax = due > 0 ? due - due % 100 : due;
    const std::int64_t balance = subMoney(s.declarationTax, s.prepayments);
    s.payable = balance > 0 ? balance : 0;
    s.refund = balance < 0 ? -balance : 0;
}

} // namespace etax::combined
