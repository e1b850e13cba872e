/*
 * Calculates the depreciation of one asset for one calendar year. calculatePlain() asks
 * assetIssue() whether the record can be used, sets the opening value from the cost and earlier
 * depreciation, then walks from firstYear() to the year asked, because each year opens with what
 * the one before left. yearFigures() does a single year, and YearState carries the opening and the
 * revised basis of the declining methods to the next. Charges divided here round up to whole yen,
 * with products taken in 128 bits. The percent functions at the end tell which business share
 * applies to a year and how it is shown.
 */
#include "app/assets/depreciation.h"

#include <algorithm>
#include <array>

#include "app/i18n/app_language.h"
#include "core/checked_int.h"
#include "core/errors.h"
#include "core/yen.h"
#include "etax_lab/asset_history_2026.h"
#include "etax_lab/legacy_depreciation.h"

namespace app {

namespace depreciation_detail {

int yearOf(const core::CivilDate& date) noexcept { return static_cast<int>(date.year()); }
unsigned monthOf(const core::CivilDate& date) noexcept { return static_cast<unsigned>(date.month()); }

// The year the walk in calculatePlain() starts with. When firstCalculationYear is set, the years
// before it are not calculated again; priorDepreciation stands for them.
std::int64_t firstYear(const FixedAsset& asset) noexcept {
    return asset.firstCalculationYear.value_or(yearOf(asset.useDate));
}

} // namespace depreciation_detail

namespace {

using namespace depreciation_detail;
using core::Int128;

constexpr core::CivilDate day(int y, unsigned m, unsigned d) {
    return core::CivilDate{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

// Published rate tables, lives 2 to 50: rate / revised rate (thousandths),
// guarantee rate (hundred-thousandths).
constexpr std::array<DecliningRates, 49> declining200Table = {{
    {1000, 1000, 0},   {667, 1000, 11089}, {500, 1000, 12499}, {400, 500, 10800}, {333, 334, 9911},
    {286, 334, 8680},  {250, 334, 7909},   {222, 250, 7126},   {200, 250, 6552},  {182, 200, 5992},
    {167, 200, 5566},  {154, 167, 5180},   {143, 167, 4854},   {133, 143, 4565},  {125, 143, 4294},
    {118, 125, 4038},  {111, 112, 3884},   {105, 112, 3693},   {100, 112, 3486},  {95, 100, 3335},
    {91, 100, 3147},   {87, 91, 3052},     {83, 84, 2969},     {80, 84, 2841},    {77, 84, 2716},
    {74, 77, 2624},    {71, 72, 2568},     {69, 72, 2463},     {67, 72, 2366},    {65, 67, 2286},
    {63, 67, 2216},    {61, 63, 2161},     {59, 63, 2097},     {57, 59, 2051},    {56, 59, 1974},
    {54, 56, 1950},    {53, 56, 1882},     {51, 53, 1860},     {50, 53, 1791},    {49, 50, 1741},
    {48, 50, 1694},    {47, 48, 1664},     {45, 46, 1664},     {44, 46, 1654},    {43, 44, 1601},
    {43, 44, 1532},    {42, 44, 1499},     {41, 42, 1475},     {40, 42, 1440},
}};

// The index is the life minus 2, as in the table above. Life 5 is index 3, {500, 1000, 6249}: a
// rate of 0.5, a revised rate of 1.0 and a guarantee rate of 0.06249.
constexpr std::array<DecliningRates, 49> declining250Table = {{
    {1000, 1000, 0},  {833, 1000, 2789}, {625, 1000, 5274}, {500, 1000, 6249}, {417, 500, 5776},
    {357, 500, 5496}, {313, 334, 5111},  {278, 334, 4473},  {250, 334, 4448},  {227, 250, 4123},
    {208, 250, 3870}, {192, 200, 3633},  {179, 200, 3389},  {167, 200, 3217},  {156, 167, 3063},
    {147, 167, 2905}, {139, 143, 2757},  {132, 143, 2616},  {125, 143, 2517},  {119, 125, 2408},
    {114, 125, 2276}, {109, 112, 2296},  {104, 112, 2157},  {100, 112, 2058},  {96, 100, 1989},
    {93, 100, 1902},  {89, 91, 1866},    {86, 91, 1803},    {83, 84, 1766},    {81, 84, 1688},
    {78, 84, 1655},   {76, 77, 1585},    {74, 77, 1532},    {71, 72, 1532},    {69, 72, 1494},
    {68, 72, 1425},   {66, 67, 1393},    {64, 67, 1370},    {63, 67, 1317},    {61, 63, 1306},
    {60, 63, 1261},   {58, 59, 1248},    {57, 59, 1210},    {56, 59, 1175},    {54, 56, 1175},
    {53, 56, 1153},   {52, 53, 1124},    {51, 53, 1102},    {50, 53, 1072},
}};

// Rounds up, so 100,000 / 3 gives 33,334. A result that does not fit 64 bits throws YenOverflow
// instead of wrapping.
std::int64_t ceilQuotient(Int128 numerator, Int128 denominator) {
    const auto value = core::narrowToInt64(core::ceilDiv(numerator, denominator));
    if (!value) throw core::YenOverflow();
    return *value;
}

bool isOld(DepreciationMethod method) noexcept {
    return method == DepreciationMethod::oldLinear || method == DepreciationMethod::oldDeclining;
}

bool isDeclining(DepreciationMethod method) noexcept {
    return method == DepreciationMethod::declining200 || method == DepreciationMethod::declining250;
}

bool expensedAtOnce(DepreciationMethod method) noexcept {
    return method == DepreciationMethod::immediate || method == DepreciationMethod::blueImmediate;
}

// cost < quantity × limit, i.e. the unit cost is below the limit.
bool unitCostBelow(const FixedAsset& asset, std::int64_t limit) {
    // Multiplying instead of dividing keeps rounding from moving a unit cost across the limit:
    // against 100,000, three units for 299,999 are below it and three for 300,000 are not. Both
    // sides are widened first, so the product cannot overflow.
    return static_cast<Int128>(asset.cost) < static_cast<Int128>(asset.quantity) * limit;
}

// The business charge B spread over the counted months by cumulative
// weights, so the months add up to B exactly and earlier months carry the
// remainder.
void spread(std::array<std::int64_t, 12>& monthly, std::int64_t businessCharge, unsigned startMonth,
            const std::vector<std::int64_t>& weights) {
    Int128 total = 0;
    for (std::int64_t w : weights) total += w;
    // Prevents a division by zero and leaves the months as they are. yearFigures() replaces
    // weights that are all zero with equal ones before it calls.
    if (total == 0) return;
    Int128 running = 0;
    std::int64_t before = 0;
    for (std::size_t k = 0; k < weights.size(); ++k) {
        running += weights[k];
        // Each month gets the difference of two rounded running totals. 100 over three equal
        // months runs 34, 67, 100 and gives 34, 33 and 33; a month of weight 0 gets nothing.
        const std::int64_t upTo = ceilQuotient(static_cast<Int128>(businessCharge) * running, total);
        monthly[startMonth - 1 + k] = upTo - before;
        before = upTo;
    }
}

// What one year hands to the next. Once revisedBasis is set it stays for the rest of the walk,
// because the revised rate applies to that same amount each year.
struct YearState {
    std::int64_t opening = 0;
    std::optional<std::int64_t> revisedBasis;
};

// One year of the walk; the result carries a problem when the year cannot be
// calculated.
// A year's figures without the record (the caller attaches it once).
AssetYear blank(std::int64_t y, std::optional<std::string> problem = std::nullopt) {
    AssetYear out;
    out.year = y;
    out.problem = std::move(problem);
    return out;
}

// Calculates year y from state.opening and leaves the remaining value there for y + 1, so the
// years must come in order and without gaps. A blank result leaves the state unchanged.
AssetYear yearFigures(const FixedAsset& asset, std::int64_t y, YearState& state) {
    const DepreciationMethod method = asset.effectiveMethod();
    const int useYear = yearOf(asset.useDate);
    const bool pooled = asset.method == DepreciationMethod::pooled;
    const unsigned startMonth = y == useYear ? monthOf(asset.useDate) : 1;
    unsigned endMonth = 12;
    if (!pooled && asset.disposalDate) {
        const int disposalYear = yearOf(*asset.disposalDate);
        if (y > disposalYear) return blank(y);
        if (y == disposalYear) endMonth = monthOf(*asset.disposalDate);
    }
    // The first and the last month both count: October to December gives 3. A disposal month
    // before the month of use gives 0, not a negative count.
    const std::int64_t calendarMonths = std::max<std::int64_t>(0, std::int64_t(endMonth) - startMonth + 1);
    std::int64_t months = calendarMonths;
    // The old methods take their months from legacyUseMonths(), which gets exact dates.
    // calendarMonths still decides how the charge is spread over the year.
    if (isOld(method)) {
        const core::CivilDate from = y == useYear ? asset.useDate : day(int(y), 1, 1);
        const core::CivilDate to =
            (!pooled && asset.disposalDate && yearOf(*asset.disposalDate) == y) ? *asset.disposalDate
                                                                                   : day(int(y), 12, 31);
        months = etax::legacyUseMonths(from, to);
    }

    AssetYear out = blank(y);
    const std::int64_t opening = state.opening;
    // Keeps one yen per unit on the books: three units opening at 50,000 can be charged 49,997 at
    // most. The immediate and pooled branches do not use this cap and can go down to 0.
    const std::int64_t cap = std::max<std::int64_t>(0, opening - asset.quantity);
    std::int64_t charge = 0;
    std::int64_t rate = 0;
    std::int64_t basis = asset.cost;
    switch (method) {
    case DepreciationMethod::linear:
        // The rate is 1 / life in thousandths, rounded up, so life 6 gives 167. The divisor 12000
        // removes the thousandths and the twelve months: a cost of 600,000 used for 6 months is
        // charged 600,000 × 167 × 6 / 12,000 = 50,100.
        rate = (1000 + asset.life - 1) / asset.life;
        charge = std::min(ceilQuotient(Int128(asset.cost) * rate * months, 12000), cap);
        break;
    case DepreciationMethod::declining200:
    case DepreciationMethod::declining250: {
        // decliningRates() has no row for a life outside 2 to 50; for the declining methods
        // assetIssue() refuses such a life before the walk begins.
        const DecliningRates row = *decliningRates(method, asset.life);
        // Compares opening × rate / 1000 with cost × guarantee / 100000, multiplied out to stay in
        // whole numbers; the months in use play no part. A cost of 1,000,000 with life 5 under
        // declining200, in full years, opens at 1,000,000, 600,000, 360,000 and 216,000. There
        // 86,400 falls below 108,000, and 216,000 becomes the fixed basis.
        if (!state.revisedBasis &&
            Int128(opening) * row.rate * 100 < Int128(asset.cost) * row.guarantee) {
            const bool historyStartsLater =
                asset.firstCalculationYear && *asset.firstCalculationYear > useYear;
            // A walk that begins after the year of use cannot tell whether the switch came in its
            // first year or earlier, and so not from which amount. The basis has to come from the
            // record.
            if (y == firstYear(asset) && historyStartsLater) {
                return blank(y, tr("Informe a base revisada do histórico ou use o cálculo anual confirmado."));
            }
            state.revisedBasis = opening;
        }
        rate = state.revisedBasis ? row.revised : row.rate;
        basis = state.revisedBasis.value_or(opening);
        // In the example above the fourth year charges 216,000 × 0.5 = 108,000. The fifth would
        // charge the same again, but the cap makes it 107,999 and leaves 1 yen.
        charge = std::min(ceilQuotient(Int128(basis) * rate * months, 12000), cap);
        break;
    }
    case DepreciationMethod::oldLinear:
    case DepreciationMethod::oldDeclining: {
        const core::Json result =
            etax::legacyAnnualCharge(asset.cost, method == DepreciationMethod::oldDeclining, asset.life, months,
                                     opening, asset.quantity, y);
        charge = core::intAt(result, "charge").value_or(0);
        basis = core::intAt(result, "basis").value_or(asset.cost);
        rate = core::intAt(result, "rate").value_or(0);
        out.fiveYear = core::intAt(result, "five_year").value_or(0) == 1;
        break;
    }
    case DepreciationMethod::immediate:
    case DepreciationMethod::blueImmediate:
        // Takes the opening rather than the cost, so depreciation already recorded is not charged
        // twice. The months in use do not reduce it.
        charge = y == useYear ? opening : 0;
        break;
    case DepreciationMethod::pooled:
        // A cost of 100,000 gives 33,334, 33,334 and 33,332, the opening limiting the last year.
        // Neither the months in use nor a disposal changes these amounts.
        charge = y <= useYear + 2 ? std::min(opening, ceilQuotient(asset.cost, 3)) : 0;
        break;
    case DepreciationMethod::manual:
        // A confirmed amount above the cap is cut down to it. A year without an amount stops the
        // walk while there is still value to charge, since the later openings depend on it; at one
        // yen per unit or less it simply charges 0.
        if (const auto entry = asset.manualChargeOf(y)) {
            charge = std::min(*entry, cap);
        } else if (opening > asset.quantity) {
            return blank(y, tr("Informe o valor anual confirmado de {0}.", {std::to_string(y)}));
        }
        break;
    case DepreciationMethod::none:
        break;
    }

    // Business share, and its spread over the months.
    const std::vector<std::int64_t>* list = asset.monthlyPercentsOf(y);
    std::vector<std::int64_t> weights;
    std::int64_t businessCharge = 0;
    if (list && calendarMonths > 0) {
        // Only the months in use count towards the share. A charge of 120,000 with October to
        // December at 100, 50 and 50 percent gives 120,000 × 200 / 300 = 80,000.
        weights.assign(list->begin() + (startMonth - 1), list->begin() + endMonth);
        Int128 sum = 0;
        for (std::int64_t w : weights) sum += w;
        businessCharge = ceilQuotient(Int128(charge) * sum, Int128(std::max<std::int64_t>(calendarMonths, 1)) * 100);
    } else if (list) {
        businessCharge = 0;
    } else {
        businessCharge = ceilQuotient(Int128(charge) * assetPercent(asset, y), 100);
    }
    if (charge > 0 && calendarMonths > 0) {
        if (expensedAtOnce(method)) {
            // The whole expense falls in the month of use, so the months still add up to
            // businessCharge.
            out.monthly[startMonth - 1] = businessCharge;
        } else {
            std::int64_t sum = 0;
            for (std::int64_t w : weights) sum += w;
            // Equal weights when there is no monthly list. They also replace a list of zeros,
            // where businessCharge is 0 and so is each month.
            if (!list || sum == 0) weights.assign(std::size_t(calendarMonths), 1);
            spread(out.monthly, businessCharge, startMonth, weights);
        }
    }

    out.opening = opening;
    out.charge = charge;
    out.businessCharge = businessCharge;
    out.months = months;
    out.rate = rate;
    out.basis = basis;
    out.remaining = std::max<std::int64_t>(0, opening - charge);
    const bool disposedThisYear = asset.disposalDate && yearOf(*asset.disposalDate) == y;
    // A disposal empties the closing value, while remaining still tells what was left
    // undepreciated. A pooled asset keeps its balance, because its charge goes on.
    out.closing = disposedThisYear && !pooled ? 0 : out.remaining;
    state.opening = out.remaining;
    return out;
}

} // namespace

// The figures keep their defaults. The record is attached so that a row without a calculation
// still tells which asset it belongs to.
AssetYear AssetYear::empty(const FixedAsset& asset, std::int64_t year, std::optional<std::string> problem) {
    AssetYear out;
    out.asset = asset;
    out.year = year;
    out.problem = std::move(problem);
    return out;
}

std::string AssetYear::fiscalMethod() const {
    // Set from the result of the old methods, and asked first because it replaces their usual
    // name.
    if (fiveYear) return "均等償却";
    switch (asset.effectiveMethod()) {
    case DepreciationMethod::oldLinear: return "旧定額法";
    case DepreciationMethod::oldDeclining: return "旧定率法";
    case DepreciationMethod::linear: return "定額法";
    case DepreciationMethod::declining200: return "定率法200%";
    case DepreciationMethod::declining250: return "定率法250%";
    case DepreciationMethod::pooled: return "一括償却";
    case DepreciationMethod::manual: return "確認済";
    case DepreciationMethod::immediate:
    case DepreciationMethod::blueImmediate:
    case DepreciationMethod::none: return "対象外";
    }
    return "対象外";
}

std::optional<DecliningRates> decliningRates(DepreciationMethod method, std::int64_t life) noexcept {
    if (life < 2 || life > 50) return std::nullopt;
    if (method == DepreciationMethod::declining200) return declining200Table[std::size_t(life - 2)];
    if (method == DepreciationMethod::declining250) return declining250Table[std::size_t(life - 2)];
    return std::nullopt;
}

// Returns the first rule broken, so the order matters: an incomplete record is refused before its
// kind, dates or cost are judged. The date limits name the first day of a period, with < for
// before it and >= for from that day on.
std::optional<std::string> assetIssue(const FixedAsset& asset, std::int64_t year, bool blueReturn) {
    using M = DepreciationMethod;
    const int useYear = yearOf(asset.useDate);
    if (!asset.confirmed) return tr("Cadastro incompleto. Complete os campos para incluí-lo no cálculo.");
    // Also what lets the walk in calculatePlain() end: it starts at firstYear() and counts
    // upwards, so it would never meet an earlier year.
    if (year >= useYear && year < firstYear(asset)) {
        return tr("Informe os dados do histórico desse ano ou ajuste o início do cálculo.");
    }
    // Has to come before the check on land, as this is the one method land may have.
    if (asset.method == M::none) return std::nullopt;
    if (asset.kind == "land") return tr("Terrenos não sofrem depreciação. Selecione Bem sem depreciação.");
    // An unknown kind gets an empty category, so the rules for buildings and fixtures do not apply
    // to it.
    const std::string_view category = findAssetKind(asset.kind) ? findAssetKind(asset.kind)->category : "";
    const core::CivilDate bought = asset.purchaseDate;
    const M effective = asset.effectiveMethod();
    if (isOld(effective)) {
        if (bought >= day(2007, 4, 1)) {
            return trIn("depreciation", "Os métodos antigos exigem aquisição até31/03/2007.");
        }
        if (asset.life > 100 || !etax::oldStraightLineRate(int(asset.life))) {
            return trIn("depreciation", "Confira a vida útil na tabela oficial antiga.");
        }
        if (effective == M::oldDeclining && category == "buildings" && bought >= day(1998, 4, 1)) {
            return trIn("depreciation", "Edifícios adquiridos desde01/04/1998 exigem o método linear antigo.");
        }
    }
    const M m = asset.method;
    if (!isOld(effective) && isDeclining(m) && bought < day(2007, 4, 1)) {
        return tr("Aquisição anterior a abril de 2007: use o cálculo anual confirmado para o método antigo.");
    }
    if (m == M::declining200 && bought < day(2012, 4, 1)) {
        return tr("Confira o método aplicável à aquisição anterior a abril de 2012.");
    }
    if (m == M::declining250 && (bought < day(2007, 4, 1) || bought >= day(2012, 4, 1))) {
        return tr("O método de 250% corresponde às aquisições de abril de 2007 a março de 2012.");
    }
    if (isDeclining(m) && (category == "buildings" || (category == "fixtures" && bought >= day(2016, 4, 1)))) {
        return tr("Confira o método linear aplicável a esta edificação ou instalação predial.");
    }
    if (isDeclining(m) && !decliningRates(m, asset.life)) {
        return tr("Confira a taxa oficial para esta vida útil e use o cálculo anual confirmado.");
    }
    // Exactly 100,000 per unit is already too much, unless shortLife is set.
    if (m == M::immediate && !unitCostBelow(asset, 100'000) && !asset.shortLife) {
        return tr("A despesa imediata exige custo unitário inferior a ¥100.000 ou vida útil inferior a um ano "
                  "confirmada.");
    }
    if (m == M::pooled && !unitCostBelow(asset, 200'000)) {
        return tr("O agrupamento em três anos exige custo unitário inferior a ¥200.000.");
    }
    if ((m == M::immediate || m == M::pooled || m == M::blueImmediate) && asset.rental &&
        !asset.mainRentalBusiness && bought >= day(2022, 4, 1)) {
        return tr("Confira as restrições para bens destinados à locação fora da atividade principal.");
    }
    // Tested only for the year of use, the one that carries the charge. An asset expensed earlier
    // stays valid in a later year without blueReturn.
    if (m == M::blueImmediate && year == useYear) {
        if (!blueReturn) return tr("A regra especial de despesa integral exige 青色申告.");
        if (!asset.specialEligible) return tr("Confirme os requisitos da regra especial do 青色申告.");
        // The purchase date picks the limit, not the date of use: a unit cost of 350,000 is too
        // high when bought on 31 March 2026 and within the limit from 1 April.
        const std::int64_t limit = bought < day(2026, 4, 1) ? 300'000 : 400'000;
        const bool passes = unitCostBelow(asset, limit) && bought >= day(2006, 4, 1) && bought < day(2029, 4, 1) &&
                            asset.useDate < day(2029, 4, 1);
        if (!passes) {
            return tr("Confira valor unitário e data para a regra especial: limite inferior a ¥300.000 até março "
                      "de 2026 ou ¥400.000 desde abril de 2026, no período verificado.");
        }
    }
    return std::nullopt;
}

namespace depreciation_detail {

// revisedBasisFrom wins over the basis in the record. revisedBasisOut receives the basis in force
// after the year asked, and is left untouched when the result is empty or a problem.
AssetYear calculatePlain(const FixedAsset& asset, std::int64_t year, bool blueReturn,
                         std::optional<std::int64_t> revisedBasisFrom, std::optional<std::int64_t>* revisedBasisOut) {
    const std::optional<std::string> issue = assetIssue(asset, year, blueReturn);
    // Comes before the issue is used, so a year before the asset's use gives an empty row without
    // a problem, even for an incomplete record.
    if (year < yearOf(asset.useDate)) return AssetYear::empty(asset, year);
    if (issue) return AssetYear::empty(asset, year, issue);

    YearState state;
    state.opening = asset.cost - asset.priorDepreciation;
    if (asset.privateConversion) {
        core::Json input = *asset.privateConversion;
        // Cost and dates are taken from the asset and replace what the stored conversion holds for
        // them, so the two cannot disagree.
        input["cost"] = asset.cost;
        input["acquired"] = core::formatDate(asset.purchaseDate);
        input["business_from"] = core::formatDate(asset.useDate);
        std::int64_t privateDepreciation = 0;
        try {
            privateDepreciation = core::intAt(etax::privateToBusiness2026(input), "private_depreciation").value_or(0);
        } catch (const core::FormatException& e) {
            return AssetYear::empty(asset, year,
                                    AppLanguage::isJapanese()
                                        ? std::string("個人使用期間の日付、法定耐用年数と残高を確認してください。"
                                                      "端数や対応表外の年数は確認済の年間計算が必要です。")
                                        : std::string(e.what()));
        }
        // Without a set start the private period's depreciation comes off here: 1,000,000 less
        // 200,000 opens at 800,000. With one, priorDepreciation must already contain it, so it is
        // only checked and not taken off again.
        if (!asset.firstCalculationYear) {
            state.opening -= privateDepreciation;
        } else if (asset.priorDepreciation < privateDepreciation) {
            return AssetYear::empty(asset, year,
                                    trIn("depreciation", "O histórico acumulado não pode ser menor que a depreciação do "
                                                      "período pessoal."));
        }
    }
    if (asset.revisedBasis) state.revisedBasis = asset.revisedBasis;
    if (revisedBasisFrom) state.revisedBasis = revisedBasisFrom;
    if (asset.method != DepreciationMethod::pooled && asset.disposalDate && year > yearOf(*asset.disposalDate)) {
        return AssetYear::empty(asset, year);
    }

    for (std::int64_t y = firstYear(asset);; ++y) {
        AssetYear figures = yearFigures(asset, y, state);
        // A problem in an earlier year ends the walk, since the later openings would rest on it.
        // It is reported under the year asked, not the year it arose in.
        if (figures.problem) return AssetYear::empty(asset, year, figures.problem);
        if (y == year) {
            if (revisedBasisOut) *revisedBasisOut = state.revisedBasis;
            figures.asset = asset;
            return figures;
        }
    }
}

} // namespace depreciation_detail

// The share of a year without a monthly list of its own. The latest change up to that year
// competes with the last month of the latest earlier list, and the newer one applies; in the same
// year the list wins. With a 2023 list ending at 60, a change to 80 in 2024 gives 80 for 2024, but
// a change in 2023 gives way to the 60. With neither, businessPercent applies.
std::int64_t assetPercent(const FixedAsset& asset, std::int64_t year) {
    std::optional<std::int64_t> change;
    for (const auto& [y, percent] : asset.percentChanges) {
        if (y <= year && (!change || y > *change)) change = y;
    }
    std::optional<std::int64_t> monthlyYear;
    for (const auto& [y, months] : asset.monthlyBusinessPercents) {
        if (y < year && (!monthlyYear || y > *monthlyYear)) monthlyYear = y;
    }
    if (monthlyYear && (!change || *monthlyYear >= *change)) {
        const auto* list = asset.monthlyPercentsOf(*monthlyYear);
        if (list && !list->empty()) return list->back();
    }
    if (change) return *asset.percentChangeOf(*change);
    return asset.businessPercent;
}

// Nothing means the year has no monthly list, so a single percent applies. An empty vector means
// there is a list but it yields no month in use, which displayedPercentHundredths() shows as 0.
std::optional<std::vector<std::int64_t>> assetAllocationPercents(const FixedAsset& asset, std::int64_t year) {
    const std::vector<std::int64_t>* list = asset.monthlyPercentsOf(year);
    if (!list) return std::nullopt;
    const int useYear = yearOf(asset.useDate);
    if (year < useYear || (asset.disposalDate && year > yearOf(*asset.disposalDate))) {
        return std::vector<std::int64_t>{};
    }
    const unsigned from = year == useYear ? monthOf(asset.useDate) : 1;
    const unsigned to = asset.disposalDate && yearOf(*asset.disposalDate) == year ? monthOf(*asset.disposalDate) : 12;
    if (list->size() < 12 || to < from) return std::vector<std::int64_t>{};
    return std::vector<std::int64_t>(list->begin() + (from - 1), list->begin() + to);
}

// Averages only the months in use: 100, 100 and 50 give 250 × 100 / 3, rounded to 8,333, which is
// 83.33 percent.
std::int64_t displayedPercentHundredths(const FixedAsset& asset, std::int64_t year) {
    const auto percents = assetAllocationPercents(asset, year);
    if (!percents) return assetPercent(asset, year) * 100;
    if (percents->empty()) return 0;
    Int128 sum = 0;
    for (std::int64_t p : *percents) sum += p;
    return static_cast<std::int64_t>(core::roundHalfUpDiv(sum * 100, Int128(percents->size())));
}

// Drops zeros at the end but keeps one right after the point: 7,500 gives "75", 5,050 gives "50.5"
// and 5,005 gives "50.05".
std::string displayedPercentText(const FixedAsset& asset, std::int64_t year) {
    const std::int64_t h = displayedPercentHundredths(asset, year);
    std::string text = std::to_string(h / 100);
    const std::int64_t cents = h % 100;
    if (cents == 0) return text;
    text += '.';
    text += char('0' + cents / 10);
    if (cents % 10 != 0) text += char('0' + cents % 10);
    return text;
}

} // namespace app
