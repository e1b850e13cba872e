/*
 * Reconciles the detail rows of a business statement with its summary figures and throws at the
 * first mismatch. Customer and supplier rows are added up against sales and purchases; then the
 * depreciation sheets are recomputed one by one and their deductible amounts added up against the
 * depreciation figure. A sheet's expected deductible comes from its percentage or its monthly
 * allocation, unless a lifecycle is present, whose periods then supply it. One set of ids runs
 * through partner rows and sheets, so an id may not recur between the lists. Shares stay exact
 * 128-bit fractions until a single final rounding.
 */
#include "etax_lab/combined_business.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/checked_int.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/issue_codes.h"

namespace etax {

namespace {

using core::Int128;
using core::Json;

const char* const rowRefused = "Linha KOA110 duplicada, incompleta ou não conciliada.";
const char* const sheetRefused = "Depreciação exige ficha contábil revisada; vida útil/taxa não serão inventadas.";
const char* const sheetUnreconciled =
    "Ficha de depreciação não reconcilia ou exige arredondamento não implementado.";
const char* const periodsRefused = "Períodos profissionais sobrepostos ou saldo de reingresso inconsistente.";
const char* const conversionsDiffer = "Conversões divergem dos saldos e totais apresentados.";

[[noreturn]] void refuse(const std::string& message) { throw core::FormatException(message); }

// Unwraps a checked 128-bit step. An empty value means overflow and is raised as a StateError,
// apart from the FormatException that refuse uses for input that does not reconcile.
Int128 checked(std::optional<Int128> value) {
    if (!value) {
        throw core::StateError("exact share beyond 128 bits");
    }
    return *value;
}

// Euclid's algorithm on the magnitudes. gcd128(0, n) is n, so a zero fraction reduces to 0/1.
Int128 gcd128(Int128 a, Int128 b) {
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        const Int128 r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// An exact non-negative fraction, kept reduced, with overflow-checked steps.
struct Fraction {
    Int128 numerator = 0;
    Int128 denominator = 1;

    // Build fractions through here: plain aggregate initialization does not reduce, and isWhole
    // depends on reduced terms. The denominator must be positive, which is not tested.
    static Fraction of(Int128 numerator, Int128 denominator) {
        Fraction f{numerator, denominator};
        f.reduce();
        return f;
    }

    void reduce() {
        const Int128 divisor = gcd128(numerator, denominator);
        if (divisor > 1) {
            numerator /= divisor;
            denominator /= divisor;
        }
    }

    // Cancels the common divisor of the denominators before multiplying, to keep the 128-bit
    // products small. For 1/4 + 1/6 the divisor is 2, the numerators become 3 and 2, the
    // denominator 2 * 6 = 12, and the sum 5/12.
    Fraction plus(const Fraction& other) const {
        const Int128 g = gcd128(denominator, other.denominator);
        const Int128 left = checked(core::checkedMul128(numerator, other.denominator / g));
        const Int128 right = checked(core::checkedMul128(other.numerator, denominator / g));
        return of(checked(core::checkedAdd128(left, right)), checked(core::checkedMul128(denominator / g, other.denominator)));
    }

    Fraction times(Int128 factor) const { return of(checked(core::checkedMul128(numerator, factor)), denominator); }

    // Valid on reduced terms alone: an unreduced 4/2 would be taken for a fraction.
    bool isWhole() const { return denominator == 1; }
    Int128 ceil() const { return core::ceilDiv(numerator, denominator); }
};

using core::nullJson;
const auto& at = core::valueAt;

// Needs a JSON boolean; the text "true" or the number 1 does not count as a confirmation.
bool isTrue(const Json& map, std::string_view key) {
    const Json& value = at(map, key);
    return value.is_boolean() && value.get<bool>();
}

bool isMissing(const Json& map, std::string_view key) { return at(map, key).is_null(); }

// Both bounds are inclusive.
bool isWholeNumber(const Json& value, std::int64_t from, std::int64_t to) {
    const auto number = core::asInt64(value);
    return number && *number >= from && *number <= to;
}

bool nonBlankText(const Json& value) {
    return value.is_string() && !core::trim(value.get_ref<const std::string&>()).empty();
}

bool nonEmptyText(const Json& value) { return value.is_string() && !value.get_ref<const std::string&>().empty(); }

bool isYear2026(const Json& map) { return core::asInt64(at(map, "year")) == 2026; }

// Elements of the monthly lists must be whole numbers; anything else is a
// malformed sheet, not a user-facing refusal.
std::int64_t wholeElement(const Json& value) {
    const auto number = core::asInt64(value);
    if (!number) {
        throw core::TypeError("list element is not a whole number");
    }
    return *number;
}

const Json& listValue(const Json& value) {
    if (!value.is_array()) {
        throw core::TypeError("value is not a list");
    }
    return value;
}

// The exact value of a JSON number: integers as they are, reals as the
// decimal that writes them (33.5 is 335/10).
Fraction exactNumber(const Json& value) {
    if (const auto whole = core::asInt64(value)) {
        return Fraction::of(*whole, 1);
    }
    // Reads the serialized digits instead of the double, which avoids binary error: 33.5 gives
    // digits 335 and scale 1. A minus sign is skipped, so the caller must pass a non-negative
    // number; checkSheetHeader has already limited the percentage to 0 to 100.
    const std::string text = value.dump();
    Int128 digits = 0;
    int scale = 0;
    bool afterPoint = false;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            afterPoint = true;
        } else if (text[i] >= '0' && text[i] <= '9') {
            digits = checked(core::checkedAdd128(checked(core::checkedMul128(digits, 10)), text[i] - '0'));
            scale += afterPoint ? 1 : 0;
        }
    }
    // An exponent moves the decimal point: 1.5e-05 has digits 15 and scale 1, the scale becomes 1
    // + 5 = 6, and the value is 15/1000000.
    int exponent = i < text.size() ? std::atoi(text.c_str() + i + 1) : 0;
    scale -= exponent;
    Int128 denominator = 1;
    for (; scale > 0; --scale) {
        denominator = checked(core::checkedMul128(denominator, 10));
    }
    for (; scale < 0; ++scale) {
        digits = checked(core::checkedMul128(digits, 10));
    }
    return Fraction::of(digits, denominator);
}

// value / divisor rounded to two decimal places, an exact half rounding up,
// compared with a JSON number in value (50 and 50.0 alike).
bool equalsRoundedToCents(const Json& number, Int128 value, Int128 divisor) {
    // Adding half a divisor before the floor rounds halves up, without floating point. For 200 / 3
    // this is floor(40003 / 6) = 6667, that is 66.67. The divisor must be positive.
    const Int128 cents = core::floorDiv(value * 200 + divisor, divisor * 2);
    const Int128 magnitude = cents < 0 ? -cents : cents;
    const auto hundredths = static_cast<int>(magnitude % 100);
    // Parsed as the JSON reader parses numbers, whatever the process locale.
    std::string text = cents < 0 ? "-" : "";
    text += core::toDecimalString(magnitude / 100);
    text += '.';
    text += static_cast<char>('0' + hundredths / 10);
    text += static_cast<char>('0' + hundredths % 10);
    double rounded = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rounded);
    // Exact comparison of doubles works here because both sides are the nearest double to the same
    // short decimal text.
    return error == std::errc() && end == text.data() + text.size() && rounded == number.get<double>();
}

// Accepts a rate as text with exactly three decimals, from "0.000" to "1.000". "0.25" or a JSON
// number is refused, so the written form stays uniform.
bool rateText(const Json& value) {
    if (!value.is_string()) {
        return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    return text == "1.000" || (text.size() == 5 && core::startsWith(text, "0.") && core::isAsciiDigits(text.substr(2)));
}

// Checks the descriptive part of a sheet before any amount is read. The id goes into the caller's
// set, so a repeat of an earlier sheet or partner row fails here.
void checkSheetHeader(const Json& row, std::set<std::string>& seen) {
    const Json& id = at(row, "id");
    const Json& method = at(row, "method");
    const Json& percent = at(row, "business_percent");
    bool ok = id.is_string() && seen.insert(id.get<std::string>()).second && isYear2026(row) &&
              isTrue(row, "ledger_reviewed") && nonBlankText(at(row, "name")) && nonEmptyText(method);
    // Five-year amortization fixes the method and must carry no rate; the other sheets need a rate
    // in the form rateText accepts.
    if (ok && isTrue(row, "five_year_amortization")) {
        ok = method == "均等償却" && isMissing(row, "rate");
    } else if (ok) {
        ok = rateText(at(row, "rate"));
    }
    // The type test on the percentage has to precede get<double>, and the finite test the range
    // comparison.
    ok = ok && isWholeNumber(at(row, "useful_life"), 2, 100) && isWholeNumber(at(row, "months"), 1, 12) &&
         percent.is_number() && std::isfinite(percent.get<double>()) && percent.get<double>() >= 0 &&
         percent.get<double>() <= 100;
    if (!ok) {
        refuse(sheetRefused);
    }
}

struct Lifecycle {
    // Deductible yen: the exact shares of the business periods added up, then rounded up once.
    Int128 expected;
    // Book value lost during private use. It is no expense, but checkSheet must subtract it to
    // arrive at the closing book.
    Int128 nonbusinessReduction;
};

// Replays the periods in their given order on a running balance that starts at the opening book. A
// private period lowers the balance without creating expense; any other usage is handled as
// business and also adds its weighted share. The balance stated by a period must equal the running
// one, so reordering the periods can break the check.
Lifecycle checkLifecycle(const Json& row, const Json& lifecycle, std::int64_t openingBook, std::int64_t normal,
                         std::int64_t closingBook, std::int64_t deductible) {
    const Json periods = records(at(lifecycle, "periods"));
    const std::int64_t nonbusinessReduction = yen(at(lifecycle, "nonbusiness_reduction"));
    Int128 balance = openingBook;
    Int128 privateTotal = 0;
    Int128 businessTotal = 0;
    Fraction share;
    // Shared by the business periods of the sheet, so a month cannot be claimed twice, even by
    // different periods.
    std::set<std::int64_t> usedMonths;
    for (const Json& period : periods) {
        if (at(period, "usage") == "private") {
            const std::int64_t reduction = yen(at(period, "reduction"));
            balance -= reduction;
            privateTotal += reduction;
        } else {
            const Json& months = listValue(at(period, "months"));
            const Json& weights = listValue(at(period, "weights"));
            bool ok = !months.empty() && months.size() == weights.size();
            Int128 weightSum = 0;
            for (std::size_t i = 0; ok && i < months.size(); ++i) {
                const std::int64_t month = wholeElement(months[i]);
                const std::int64_t weight = wholeElement(weights[i]);
                ok = month >= 1 && month <= 12 && usedMonths.insert(month).second && weight >= 0 && weight <= 100;
                weightSum += weight;
            }
            // A business period must open exactly where the preceding ones, private use included,
            // left the balance.
            const auto opening = core::asInt64(at(period, "opening"));
            ok = ok && opening && Int128{*opening} == balance;
            if (!ok) {
                refuse(periodsRefused);
            }
            const std::int64_t periodNormal = yen(at(period, "normal"));
            // The period's depreciation times its average weight. With 12000 and weights 50 and
            // 100 this is 12000 * 150 / 200 = 9000. The refusal above guarantees at least one
            // month, hence a non-zero denominator.
            share = share.plus(Fraction::of(checked(core::checkedMul128(periodNormal, weightSum)),
                                            100 * static_cast<Int128>(months.size())));
            balance -= periodNormal;
            businessTotal += periodNormal;
        }
        if (yen(at(period, "balance")) != balance) {
            refuse("Saldo cronológico não reconcilia.");
        }
    }
    // The sheet's normal depreciation covers business periods alone; private reductions are
    // compared separately.
    if (normal != businessTotal || nonbusinessReduction != privateTotal || closingBook != balance) {
        refuse(conversionsDiffer);
    }
    // The stated percentage must be the one the yen amounts imply: 9000 deductible of 12000 gives
    // 75.00. Zero depreciation would mean dividing by zero, so there the percentage must itself be
    // 0.
    const bool percentMatches = normal == 0 ? exactNumber(at(row, "business_percent")).numerator == 0
                                            : equalsRoundedToCents(at(row, "business_percent"),
                                                                   Int128{deductible} * 100, normal);
    if (!percentMatches) {
        refuse(conversionsDiffer);
    }
    // Rounding after the sum matters: shares of 100 1/2 and 200 1/2 give 301, while rounding them
    // one by one would give 302.
    return {share.ceil(), nonbusinessReduction};
}

// Recomputes one sheet and returns its deductible amount for the caller's total. Anything that
// does not reconcile throws, so a returned value has passed all the tests below.
Int128 checkSheet(const Json& row, std::set<std::string>& seen) {
    checkSheetHeader(row, seen);
    const auto acquired = dateOnly(at(row, "acquired"), "acquired");
    const std::string acquiredText = core::formatDate(acquired);
    // Year-first date text sorts like the dates themselves, so comparing strings is enough. Both
    // limits are accepted.
    if (acquiredText < "1926-12-25" || acquiredText > "2026-12-31") {
        refuse("Aquisição fora do recorte de datas.");
    }
    const std::int64_t cost = yen(at(row, "cost"));
    const std::int64_t basis = yen(at(row, "basis"));
    const std::int64_t openingBook = yen(at(row, "opening_book"));
    const std::int64_t normal = yen(at(row, "normal"));
    const std::int64_t special = yen(at(row, "special"));
    const std::int64_t closingBook = yen(at(row, "closing_book"));
    const std::int64_t deductible = yen(at(row, "deductible"));
    const Json& percent = at(row, "business_percent");
    const Json& lifecycle = at(row, "lifecycle");
    const Json& allocation = at(row, "allocation_months");
    const bool roundUp = at(row, "allocation_rounding") == "ceil";
    // Widened before the addition so that two large 64-bit amounts cannot overflow.
    const Int128 charged = Int128{normal} + special;

    Fraction product;
    Int128 denominator = 100;
    if (allocation.is_array()) {
        Int128 sum = 0;
        bool ok = !allocation.empty() && allocation.size() <= 12;
        for (const Json& month : allocation) {
            const std::int64_t value = wholeElement(month);
            ok = ok && value >= 0 && value <= 100;
            sum += value;
        }
        if (!ok) {
            refuse("Rateio mensal inválido.");
        }
        // The exact month sum is used, not the rounded percentage. For months 100, 50 and 50 the
        // sheet must state 66.67, yet a charge of 3000 gives 3000 * 200 / 300 = 2000, where 66.67
        // percent would give 2000.1.
        const auto count = static_cast<Int128>(allocation.size());
        if (!equalsRoundedToCents(percent, sum, count)) {
            refuse("O percentual apresentado difere da média mensal documentada.");
        }
        product = Fraction::of(charged * sum, 1);
        denominator = 100 * count;
    } else {
        if (!exactNumber(percent).isWhole() && !lifecycle.is_object()) {
            refuse("Percentual fracionário exige o histórico mensal que fundamenta o rateio.");
        }
        product = exactNumber(percent).times(charged);
    }
    // floor((product + rounding) / denominator), exactly.
    const Fraction rounded = product.plus(Fraction::of(roundUp ? denominator - 1 : 0, 1));
    Int128 expected = core::floorDiv(rounded.numerator, checked(core::checkedMul128(rounded.denominator, denominator)));
    Int128 nonbusinessReduction = 0;
    if (lifecycle.is_object()) {
        const Lifecycle checkedLifecycle = checkLifecycle(row, lifecycle, openingBook, normal, closingBook, deductible);
        expected = checkedLifecycle.expected;
        nonbusinessReduction = checkedLifecycle.nonbusinessReduction;
    }
    // Unless the sheet asks for "ceil", the share must come out in whole yen: 1000 at 33 percent
    // passes with 330, 1010 at 33 percent leaves a remainder and is refused. This applies to
    // lifecycle sheets as well.
    const bool exactProduct = product.numerator % checked(core::checkedMul128(product.denominator, denominator)) == 0;
    const bool reconciled = cost >= basis && cost >= openingBook && openingBook >= charged &&
                            closingBook == openingBook - charged - nonbusinessReduction && (roundUp || exactProduct) &&
                            deductible == expected;
    if (!reconciled) {
        refuse(sheetUnreconciled);
    }
    return deductible;
}

} // namespace

void validateBusinessDetail(const Json& business, const Json& businessDetails) {
    static constexpr std::array<std::string_view, 5> detailKeys{"revenue_rows", "purchase_rows", "asset_rows",
                                                                "asset_use_history", "wage_rows"};
    // The three main lists must be present as keys, though they may be null; the other two known
    // keys are optional, and an unknown key is refused.
    bool contract = businessDetails.is_object() && core::find(businessDetails, "revenue_rows") &&
                    core::find(businessDetails, "purchase_rows") && core::find(businessDetails, "asset_rows");
    for (auto it = businessDetails.begin(); contract && it != businessDetails.end(); ++it) {
        contract = std::find(detailKeys.begin(), detailKeys.end(), it.key()) != detailKeys.end();
    }
    if (!contract) {
        refuse("Contrato de detalhes KOA110 incompleto.");
    }

    // Outlives the loops, so a customer, a supplier and a depreciation sheet cannot share an id.
    std::set<std::string> seen;
    for (const auto& [rowsKey, figureKey] : {std::pair<const char*, const char*>{"revenue_rows", "sales"},
                                             std::pair<const char*, const char*>{"purchase_rows", "purchases"}}) {
        const Json& value = at(businessDetails, rowsKey);
        // Null skips the comparison. An empty list does not: its total of 0 must then equal the
        // summary figure.
        if (value.is_null()) {
            continue;
        }
        // Purchases may be reduced below 0 by a stock vehicle moved to the
        // business's own assets.
        const bool purchases = std::string_view(figureKey) == "purchases";
        Int128 total = 0;
        for (const Json& row : records(value)) {
            const Json& id = at(row, "id");
            const bool ok = nonEmptyText(id) && seen.insert(id.get<std::string>()).second && isYear2026(row) &&
                            isTrue(row, "included_in_summary") && nonBlankText(at(row, "name")) &&
                            nonBlankText(at(row, "address"));
            if (!ok) {
                throw CodedRefusal(IssueCode::counterpartyRow, {}, rowRefused);
            }
            total += purchases ? signedYen(at(row, "amount")) : yen(at(row, "amount"));
        }
        if ((purchases ? signedYen(at(business, figureKey)) : yen(at(business, figureKey))) != total) {
            refuse(std::string("Detalhe KOA110 difere do resumo: ") + rowsKey + ".");
        }
    }

    const Json& assetRows = at(businessDetails, "asset_rows");
    // Without sheets the depreciation figure is left uncompared; an empty list would require it to
    // be 0.
    if (assetRows.is_null()) {
        return;
    }
    Int128 depreciation = 0;
    for (const Json& row : records(assetRows)) {
        depreciation += checkSheet(row, seen);
    }
    if (yen(at(business, "depreciation")) != depreciation) {
        refuse("Depreciação detalhada difere do motor; não será deduzida novamente.");
    }
}

} // namespace etax
