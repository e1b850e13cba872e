/*
 * Calculates an asset whose use switches between business and private. calculateAssetUseHistory
 * validates the events, and calculateYears then walks from the first calculation year to the
 * requested one, cutting each year at the events. Business periods are charged through
 * calculatePlain and private ones reduce the balance through the conversion calculation; both
 * write to the same Calculation, whose balance carries over periods and years. For that reason
 * years cannot be skipped or reordered, and the events must be in date order. Refusals raised on
 * the way become an empty year with a problem.
 */
#include "app/assets/asset_lifecycle.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <vector>

#include "app/i18n/refusal.h"
#include "app/store/asset_lifecycle.h"
#include "core/checked_int.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/yen.h"
#include "etax_lab/asset_history_2026.h"

namespace app {

namespace {

using namespace depreciation_detail;
using core::Int128;

const char* const kOpeningPrivate =
    "O saldo inicial certificado precisa discriminar a redução particular anterior ao exercício de início. / "
    "期首残高の家事使用減価額を確認してください。";
const char* const kFractionalRuns =
    "Períodos particulares descontínuos com frações de ano: informe redução particular certificada e sua "
    "referência; a agregação não será presumida. / 非連続の家事使用期間の端数は確認済み減価額と根拠が必要です。";
const char* const kBadReduction = "Redução particular certificada inválida / 確認済み減価額が不正です。";
const char* const kMultipleReentries =
    "Múltiplos reingressos no mesmo ano pelo método decrescente exigem cálculo fiscal confirmado; não reiniciar a "
    "base anual. / 同一年の複数回再転用・定率法は確認済み計算が必要です。";

// The business share of periods of 1 to 12 months is summed exactly over a
// common denominator: lcm(1..12) × 100.
constexpr std::int64_t kMonthsLcm = 27'720;
constexpr std::int64_t kShareDenominator = kMonthsLcm * 100;

core::CivilDate firstOfYear(std::int64_t y) {
    return core::CivilDate{std::chrono::year{int(y)}, std::chrono::month{1}, std::chrono::day{1}};
}

core::CivilDate firstOfMonth(std::int64_t y, unsigned m) {
    return core::CivilDate{std::chrono::year{int(y)}, std::chrono::month{m}, std::chrono::day{1}};
}

core::CivilDate lastOfMonth(std::int64_t y, unsigned m) {
    return core::CivilDate{std::chrono::year{int(y)}, std::chrono::month{m},
                           std::chrono::day{unsigned(core::daysInMonth(int(y), m))}};
}

std::int64_t ceilQuotient(Int128 numerator, Int128 denominator) {
    const std::optional<core::Yen> value = core::Yen::quotient(numerator, denominator, core::YenRounding::up);
    if (!value) throw core::YenOverflow();
    return value->value();
}

// True unless the span is whole years with the same day of the month: 1 April 2024 to 1 April 2026
// is whole; ending on 2 April, or on 1 October after 30 months, it is fractional.
bool fractional(const core::CivilDate& from, const core::CivilDate& to) {
    const int months = (yearOf(to) - yearOf(from)) * 12 + int(monthOf(to)) - int(monthOf(from));
    return months % 12 != 0 || static_cast<unsigned>(from.day()) != static_cast<unsigned>(to.day());
}

std::optional<std::int64_t> lifeValue(const core::Json* map, std::string_view key) {
    if (!map || !map->is_object()) return std::nullopt;
    const core::Json* value = core::find(*map, key);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_string()) {
        std::int64_t parsed = 0;
        const std::string& text = value->get_ref<const std::string&>();
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (!text.empty() && error == std::errc() && end == text.data() + text.size()) return parsed;
    }
    return std::nullopt;
}

// map points into the asset's own usage events, so the asset must outlive the calculation and its
// events must not change meanwhile.
struct Event {
    core::CivilDate date;
    bool business;
    const core::Json* map;
};

// The running state of one asset. startYear resets the per-year part; balance, the open private
// run and the revised basis pass from year to year.
struct Calculation {
    const FixedAsset& asset;
    bool blueReturn;
    std::vector<Event> events;
    DepreciationMethod effective;
    // 5% of the cost, rounded up; private use does not reduce the balance below it.
    std::int64_t floor;

    std::int64_t balance = 0;
    bool business = true;
    // Private runs with a fraction of a year that have ended so far; fractional private use before
    // business counts as the first.
    int fractionalRuns = 0;
    std::optional<core::CivilDate> runStart{};
    // What the run was already reckoned at by the end of an earlier year, so a later year takes
    // just the rest.
    std::int64_t takenInRun = 0;
    std::int64_t basis = 0;
    std::int64_t rate = 0;
    bool fiveYear = false;
    std::optional<std::int64_t> revisedBasis{};

    // Per year.
    std::int64_t yearCharge = 0;
    Int128 businessExact = 0;  // over kShareDenominator
    std::int64_t deductibleTotal = 0;
    std::int64_t yearMonths = 0;
    std::int64_t yearReduction = 0;
    int reentries = 0;
    Int128 linearSum = 0;
    std::set<unsigned> counted{};
    std::array<std::int64_t, 12> monthly{};
    core::Json periods = core::Json::array();

    // Reckons the reduction for the whole run from its first day, then takes off what earlier
    // years already had. A run that does not end with a business event in this year is reckoned to
    // 1 January of the next and stays open.
    void privatePeriod(std::int64_t y, const core::CivilDate& from, const core::CivilDate& until) {
        const core::CivilDate start = runStart.value_or(from);
        const Event* reentry = nullptr;
        for (const Event& e : events) {
            if (e.business && e.date == until && yearOf(e.date) == y) {
                reentry = &e;
                break;
            }
        }
        const core::CivilDate runEnd = reentry ? reentry->date : firstOfYear(y + 1);
        std::optional<std::int64_t> life = reentry ? lifeValue(reentry->map, "statutory_life") : std::nullopt;
        if (!life && asset.privateConversion) life = lifeValue(&*asset.privateConversion, "statutory_life");
        if (!life && asset.usedLifeInfo) life = lifeValue(&*asset.usedLifeInfo, "statutory_life");
        if (!life) life = asset.life;

        const bool isFractional = fractional(start, runEnd);
        // The first fractional run may be calculated. From the second on, the re-entry event must
        // carry a reference; a run still open has no such event and is refused.
        if (isFractional && fractionalRuns >= 1) {
            const core::Json* reference = reentry ? core::find(*reentry->map, "private_reduction_reference") : nullptr;
            if (!reference || reference->is_null()) throw Refusal::worded(kFractionalRuns);
        }

        std::int64_t cumulative = 0;
        const core::Json* certified = reentry ? core::find(*reentry->map, "confirmed_private_reduction") : nullptr;
        const core::Json* reference = reentry ? core::find(*reentry->map, "private_reduction_reference") : nullptr;
        // A certified figure counts when it is an integer and its reference is not blank;
        // otherwise the reduction is calculated, or is 0 under none.
        if (certified && certified->is_number_integer() && reference && reference->is_string() &&
            !core::trim(reference->get_ref<const std::string&>()).empty()) {
            cumulative = certified->get<std::int64_t>();
        } else if (asset.method == DepreciationMethod::none) {
            cumulative = 0;
        } else {
            core::Json input = asset.privateConversion ? *asset.privateConversion : core::Json::object();
            input["confirmed"] = true;
            input["statutory_life"] = *life;
            input["cost"] = asset.cost;
            input["acquired"] = core::formatDate(start);
            input["business_from"] = core::formatDate(runEnd);
            cumulative = core::intAt(etax::privateToBusiness2026(input, yearOf(runEnd)), "private_depreciation")
                             .value_or(0);
        }
        if (cumulative < takenInRun || cumulative < 0 || cumulative > asset.cost) {
            throw Refusal::worded(kBadReduction);
        }
        // With 300,000 for the run and 200,000 taken before, this year takes 100,000; at a balance
        // of 120,000 and a floor of 50,000 just 70,000 is left to take.
        const std::int64_t reduction = std::min(std::max<std::int64_t>(0, balance - floor), cumulative - takenInRun);
        balance -= reduction;
        yearReduction += reduction;
        periods.push_back(core::Json{{"from", core::formatDate(from)},
                                     {"until", core::formatDate(until)},
                                     {"usage", "private"},
                                     {"reduction", reduction},
                                     {"balance", balance}});
        if (reentry) {
            if (isFractional) ++fractionalRuns;
            runStart.reset();
            takenInRun = 0;
        } else {
            runStart = start;
            takenInRun = cumulative;
        }
    }

    // Charges the months of one business period, from inclusive and until exclusive; until may be
    // 1 January of the year after y. The plain calculation gives the charge, which is then limited
    // by the year's rounding, the old methods' floor and the final yen per unit.
    void businessPeriod(std::int64_t y, const core::CivilDate& from, const core::CivilDate& until,
                        std::int64_t yearStartBalance) {
        using M = DepreciationMethod;
        if ((effective == M::oldDeclining || effective == M::declining200 || effective == M::declining250) &&
            reentries >= 2) {
            throw Refusal::worded(kMultipleReentries);
        }
        const core::CivilDate lastDay = core::addDays(until, -1);
        std::vector<unsigned> months;
        for (unsigned m = monthOf(from); m <= monthOf(lastDay); ++m) {
            // Business until 10 March and again from 20 March charges March in the first period;
            // the second begins with April.
            if (!counted.count(m)) months.push_back(m);
        }
        if (months.empty()) return;

        // The period as a record of its own, without what only the whole
        // record may carry: the relief link (its dates are the record's), the
        // conversions, the monthly list and percentage changes of other years,
        // and manual charges before the period.
        // Built from the validated record field by field: every changed field
        // stays within what validation accepts.
        FixedAsset periodAsset = asset;
        periodAsset.usageEvents.clear();
        periodAsset.privateConversion.reset();
        periodAsset.usedLifeInfo.reset();
        periodAsset.fiscalRelief.reset();
        // A month counts from its first day, but the use date may not fall before the purchase
        // when that was mid-month.
        periodAsset.useDate = std::max(firstOfMonth(y, months.front()), asset.purchaseDate);
        periodAsset.firstCalculationYear = y;
        // Makes the period open at the current balance: a cost of 1,000,000 and a balance of
        // 640,000 give 360,000 as already depreciated.
        periodAsset.priorDepreciation = asset.cost - balance;
        periodAsset.disposalDate = lastOfMonth(y, months.back());
        periodAsset.monthlyBusinessPercents.clear();
        periodAsset.percentChanges.clear();
        std::erase_if(periodAsset.manualCharges, [y](const auto& charge) { return charge.first < y; });
        // A declining-balance asset keeps the revised basis fixed once it
        // applies, across periods and years.
        if (revisedBasis) periodAsset.revisedBasis = *revisedBasis;
        std::optional<std::int64_t> revisedAfter;
        const AssetYear row = calculatePlain(periodAsset, y, blueReturn, revisedBasis, &revisedAfter);
        if (row.problem) throw Refusal::worded(*row.problem);
        std::int64_t candidate = row.charge;

        // Under the old methods, a balance that reaches the 5% floor during this year takes no
        // more charge in it; one that was already there at the start of the year keeps what the
        // plain calculation gave.
        if ((effective == M::oldLinear || effective == M::oldDeclining) && floor < yearStartBalance &&
            floor >= balance) {
            candidate = 0;
        }
        if ((effective == M::linear || effective == M::oldLinear) && !row.fiveYear) {
            const bool old = effective == M::oldLinear;
            const Int128 divisor = old ? 120'000 : 12'000;
            // Rounds the year's running total, not each period, so splitting the year adds no yen.
            // At a cost of 100,000 and a rate of 250, one month under linear gives 2,084; a second
            // brings the total to 4,167 and is charged 2,083, where rounded on its own it would be
            // 2,084 again.
            const std::int64_t before = ceilQuotient(linearSum, divisor);
            linearSum += Int128(asset.cost) * row.rate * Int128(months.size()) * (old ? 9 : 1);
            candidate = std::min(candidate, ceilQuotient(linearSum, divisor) - before);
        }
        // One yen per unit stays on the books: 3 units with a balance of 10,000 can be charged
        // 9,997 at the most.
        const std::int64_t normal =
            std::max<std::int64_t>(0, std::min(candidate, balance - asset.quantity));

        const std::vector<std::int64_t>* list = asset.monthlyPercentsOf(y);
        std::vector<std::int64_t> weights;
        std::int64_t weightSum = 0;
        for (unsigned m : months) {
            const std::int64_t w = list ? (*list)[m - 1] : assetPercent(asset, y);
            weights.push_back(w);
            weightSum += w;
        }
        // The division is exact, since 1 to 12 months divide the common multiple. A charge of
        // 10,000 over 4 months at 50% is 10,000 × 200 × 6,930, which over the denominator gives
        // 5,000.
        businessExact += Int128(normal) * weightSum * (kMonthsLcm / std::int64_t(months.size()));
        const std::int64_t deductibleSoFar = ceilQuotient(businessExact, kShareDenominator);
        // The period gets the growth of the rounded total, so the year's deductible is rounded up
        // once.
        const std::int64_t deductible = deductibleSoFar - deductibleTotal;
        deductibleTotal = deductibleSoFar;

        if (weightSum > 0) {
            std::int64_t running = 0;
            std::int64_t given = 0;
            for (std::size_t k = 0; k < months.size(); ++k) {
                running += weights[k];
                // Cumulative rounding again: 100 over three equal months gives 34, 33 and 33, and
                // the last month closes on the exact deductible.
                const std::int64_t upTo = k + 1 == months.size()
                                              ? deductible
                                              : ceilQuotient(Int128(running) * deductible, weightSum);
                monthly[months[k] - 1] += upTo - given;
                given = upTo;
            }
        }
        for (unsigned m : months) counted.insert(m);

        const std::int64_t periodOpening = balance;
        balance -= normal;
        yearMonths += std::int64_t(months.size());
        yearCharge += normal;
        // The year reports the basis, rate and five-year state of its last charged period; a year
        // without one keeps the values it found.
        basis = row.basis;
        rate = row.rate;
        fiveYear = row.fiveYear;
        revisedBasis = revisedAfter;
        core::Json monthList = core::Json::array();
        for (unsigned m : months) monthList.push_back(m);
        core::Json weightList = core::Json::array();
        for (std::int64_t w : weights) weightList.push_back(w);
        periods.push_back(core::Json{{"from", core::formatDate(from)},
                                     {"until", core::formatDate(until)},
                                     {"usage", "business"},
                                     {"months", monthList},
                                     {"opening", periodOpening},
                                     {"basis", row.basis},
                                     {"rate", row.rate},
                                     {"five_year", row.fiveYear},
                                     {"weights", weightList},
                                     {"normal", normal},
                                     {"deductible", deductible},
                                     {"balance", balance}});
    }

    void startYear() {
        yearCharge = 0;
        businessExact = 0;
        deductibleTotal = 0;
        yearMonths = 0;
        yearReduction = 0;
        reentries = 0;
        linearSum = 0;
        counted.clear();
        monthly.fill(0);
        periods = core::Json::array();
    }
};

AssetYear calculateYears(const FixedAsset& asset, std::int64_t year, bool blueReturn) {
    FixedAsset withoutEvents = asset;
    withoutEvents.usageEvents.clear();
    if (auto issue = assetIssue(withoutEvents, year, blueReturn)) {
        return AssetYear::empty(asset, year, issue);
    }

    // The floor is rounded up in integers: a cost of 1,010 has 5% at 50.5 and gives 51.
    Calculation c{asset, blueReturn, {}, asset.effectiveMethod(), (asset.cost * 5 + 99) / 100};
    for (const core::Json& e : asset.usageEvents) {
        c.events.push_back({conversionEventDate(core::find(e, "date") ? *core::find(e, "date") : core::Json()),
                            core::stringAt(e, "usage").value_or("") == "business", &e});
    }
    c.basis = asset.cost;
    c.balance = asset.cost - asset.priorDepreciation;
    if (asset.privateConversion) {
        core::Json input = *asset.privateConversion;
        input["cost"] = asset.cost;
        input["acquired"] = core::formatDate(asset.purchaseDate);
        input["business_from"] = core::formatDate(asset.useDate);
        const std::int64_t privateDepreciation =
            core::intAt(etax::privateToBusiness2026(input), "private_depreciation").value_or(0);
        // With a first calculation year given, the opening balance rests on priorDepreciation
        // alone and the private part is not taken off again.
        if (!asset.firstCalculationYear) c.balance -= privateDepreciation;
        if (fractional(asset.purchaseDate, asset.useDate)) c.fractionalRuns = 1;
    }
    const std::int64_t first = firstYear(asset);
    for (const Event& e : c.events) {
        // Events before the first year just set the state it opens in; the last one read wins, so
        // it must be the latest in date.
        if (yearOf(e.date) < first) c.business = e.business;
    }
    if (!c.business) throw Refusal::worded(kOpeningPrivate);

    const int useYear = yearOf(asset.useDate);
    for (std::int64_t y = first; y <= year; ++y) {
        if (asset.disposalDate && yearOf(*asset.disposalDate) < y) return AssetYear::empty(asset, year);
        const core::CivilDate windowStart = y == useYear ? asset.useDate : firstOfYear(y);
        // Exclusive end: a disposal on 30 June gives 1 July, so the day of disposal still belongs
        // to the period.
        const core::CivilDate windowEnd = asset.disposalDate && yearOf(*asset.disposalDate) == y
                                              ? core::addDays(*asset.disposalDate, 1)
                                              : firstOfYear(y + 1);
        for (const Event& e : c.events) {
            // An event on the window's first day is no cut, as it would leave an empty period. It
            // also closes a run left open by the year before when business resumes on 1 January.
            if (e.date != windowStart) continue;
            c.business = e.business;
            if (e.business) {
                c.runStart.reset();
            } else {
                c.runStart = windowStart;
            }
            c.takenInRun = 0;
        }
        std::vector<const Event*> cuts;
        for (const Event& e : c.events) {
            if (e.date > windowStart && e.date < windowEnd) cuts.push_back(&e);
        }
        c.startYear();
        const std::int64_t yearStartBalance = c.balance;
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            const core::CivilDate from = i == 0 ? windowStart : cuts[i - 1]->date;
            const core::CivilDate until = i == cuts.size() ? windowEnd : cuts[i]->date;
            if (i > 0) {
                c.business = cuts[i - 1]->business;
                if (c.business) {
                    ++c.reentries;
                } else {
                    c.takenInRun = 0;
                    c.runStart = from;
                }
            }
            if (!(from < until)) continue;
            if (c.business) {
                c.businessPeriod(y, from, until, yearStartBalance);
            } else {
                c.privatePeriod(y, from, until);
            }
        }
        if (y == year) {
            AssetYear out = AssetYear::empty(asset, year);
            const bool disposed = asset.disposalDate && yearOf(*asset.disposalDate) == year;
            out.opening = yearStartBalance;
            out.remaining = c.balance;
            // At year end an asset disposed of or in private use closes at 0, while remaining
            // still tells the balance.
            out.closing = disposed || !c.business ? 0 : c.balance;
            out.charge = c.yearCharge;
            out.businessCharge = c.deductibleTotal;
            out.months = c.yearMonths;
            out.rate = c.rate;
            out.basis = c.basis;
            out.fiveYear = c.fiveYear;
            out.monthly = c.monthly;
            out.lifecycle = core::Json{{"nonbusiness_reduction", c.yearReduction},
                                       {"business_at_year_end", c.business},
                                       {"periods", c.periods}};
            return out;
        }
    }
    return AssetYear::empty(asset, year);
}

} // namespace

AssetYear calculateAssetUseHistory(const FixedAsset& asset, std::int64_t year, bool blueReturn) {
    // Outside the try, so a failed check goes to the caller as an exception, as do errors other
    // than the two caught below.
    validateAssetUseHistory(asset);
    if (year < firstYear(asset)) return AssetYear::empty(asset, year);
    try {
        return calculateYears(asset, year, blueReturn);
    } catch (const Refusal& e) {
        return AssetYear::empty(asset, year, std::string(e.what()));
    } catch (const core::FormatException& e) {
        return AssetYear::empty(asset, year, std::string(e.what()));
    }
}

} // namespace app
