/*
 * Keeps running yen sums of the commercial records and answers for one month or year from them.
 * Cash entries feed sums by month, from which month() takes income, expenses and balance; the
 * entries themselves feed sums by year and the open amounts. A share goes in with sign 1 and comes
 * out with sign -1, so a change of a few records needs no new pass. A sum that leaves 64 bits
 * becomes none and stays so: gathering goes on, and month() or year() refuses once it needs that
 * sum.
 */
#include "app/home/dashboard.h"

#include <algorithm>

#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "core/yen.h"

namespace app {

namespace {

bool isCommercial(const Entry& entry) { return entry.usage == Usage::commercial; }

} // namespace

std::int64_t AnnualFigures::max() const {
    return std::max(*std::max_element(income.begin(), income.end()),
                    *std::max_element(expenses.begin(), expenses.end()));
}

void DashboardFigures::add(Sum& sum, std::int64_t amount) {
    // None is final: taking the amount away again does not bring the sum back.
    if (!sum) return;
    const std::optional<core::Yen> next = core::Yen(*sum).plus(core::Yen(amount));
    sum = next ? Sum(next->value()) : std::nullopt;
}

void DashboardFigures::subtract(Sum& sum, std::int64_t amount) {
    if (!sum) return;
    const std::optional<core::Yen> next = core::Yen(*sum).minus(core::Yen(amount));
    sum = next ? Sum(next->value()) : std::nullopt;
}

namespace {

std::int64_t refusedPast64Bits(const std::optional<std::int64_t>& sum) {
    return yenOrRefuse(sum ? std::optional<core::Yen>(core::Yen(*sum)) : std::nullopt);
}

// Consecutive across years: December 2025 is 24311 and January 2026 is 24312, which month 13 of
// 2025 gives too.
std::int64_t monthKey(int year, int month) { return static_cast<std::int64_t>(year) * 12 + (month - 1); }

} // namespace

DashboardFigures::DashboardFigures(const std::function<void(const std::function<void(const Entry&)>&)>& cash,
                                   const std::vector<Entry>& entries, const FinanceBook& finance) {
    cash([this](const Entry& entry) { addCash(entry, 1); });
    for (const Entry& entry : entries) addEntry(entry, finance, 1);
    // Comes after the entries, because the note also depends on the credits counted there.
    setHasAccounts(!finance.accounts().empty());
}

void DashboardFigures::addCash(const Entry& entry, int sign) {
    if (!isCommercial(entry)) return;
    const core::DateTime local = entry.date.toLocal();
    MonthCash& month = cash_[monthKey(local.year(), local.month())];
    const auto put = [sign](Sum& sum, std::int64_t amount) { sign > 0 ? add(sum, amount) : subtract(sum, amount); };
    put(entry.isIncome ? month.income : month.expenses, entry.amount);
    // An expense takes its amount off the month's net, and gives it back when taken away.
    if (entry.isIncome == (sign > 0)) add(month.net, entry.amount);
    else subtract(month.net, entry.amount);
}

// To take a share away, finance must be the book it was added with: other settlements would give
// another remaining amount and leave a difference in the open sums.
void DashboardFigures::addEntry(const Entry& entry, const FinanceBook& finance, int sign) {
    if (!isCommercial(entry)) return;
    const auto put = [sign](Sum& sum, std::int64_t amount) { sign > 0 ? add(sum, amount) : subtract(sum, amount); };
    const core::DateTime local = entry.date.toLocal();
    Year& year = years_[local.year()];
    const auto slot = static_cast<std::size_t>(local.month() - 1);
    if (entry.isIncome) {
        put(year.income[slot], entry.amount);
    } else if (!entry.businessPercent) {
        put(year.expenses[slot], entry.amount);
    } else if (const auto share = core::Yen::quotient(core::Int128(entry.amount) * *entry.businessPercent, 100,
                                                      core::YenRounding::towardZero)) {
        // The product is taken in 128 bits, so it cannot overflow before the division. 33 percent
        // of 999 is 329.67 and counts as 329, the same when added and when taken away.
        put(year.expenses[slot], share->value());
    } else {
        year.expenses[slot].reset();
    }
    // From here on only entries on credit count.
    if (entry.cashMovement) return;
    if (sign > 0) ++credits_;
    else if (credits_ > 0) --credits_;
    Sum& open = entry.isIncome ? toReceive_ : toPay_;
    try {
        put(open, finance.remaining(entry));
    } catch (const Refusal&) {
        open.reset(); // what is paid already passed 64 bits
    }
}

bool DashboardFigures::exact() const {
    const auto whole = [](const Sum& sum) { return sum.has_value(); };
    if (!toPay_ || !toReceive_) return false;
    for (const auto& [key, month] : cash_)
        if (!month.income || !month.expenses || !month.net) return false;
    for (const auto& [key, year] : years_)
        if (!std::all_of(year.income.begin(), year.income.end(), whole) ||
            !std::all_of(year.expenses.begin(), year.expenses.end(), whole))
            return false;
    return true;
}

MonthOverview DashboardFigures::month(int year, int month) const {
    MonthOverview overview;
    // Every cash movement before the end of the month, from the first one.
    const std::int64_t key = monthKey(year, month);
    Sum balance = 0;
    // The map is ordered by month, so the walk can stop after the month asked for.
    for (auto it = cash_.begin(); it != cash_.end() && it->first <= key; ++it) {
        // One month without a net leaves the balance none, whatever later months add.
        if (it->second.net) add(balance, *it->second.net);
        else balance.reset();
    }
    overview.balance = refusedPast64Bits(balance);
    // Month 13 rolls over to January of the next year for the balance only.
    const auto found = month >= 1 && month <= 12 ? cash_.find(key) : cash_.end();
    if (found != cash_.end()) {
        overview.income = refusedPast64Bits(found->second.income);
        overview.expenses = refusedPast64Bits(found->second.expenses);
    }
    overview.cashFlow = subYen(overview.income, overview.expenses);
    overview.hasCredit = credits_ > 0;
    // The open amounts cover the whole books, not just this month.
    overview.toPay = refusedPast64Bits(toPay_);
    overview.toReceive = refusedPast64Bits(toReceive_);
    overview.showNote = showNote_;
    return overview;
}

AnnualFigures DashboardFigures::year(int year) const {
    AnnualFigures figures;
    const auto found = years_.find(year);
    // A year without entries shows zeros.
    if (found == years_.end()) return figures;
    for (std::size_t slot = 0; slot < 12; ++slot) {
        figures.income[slot] = refusedPast64Bits(found->second.income[slot]);
        figures.expenses[slot] = refusedPast64Bits(found->second.expenses[slot]);
    }
    return figures;
}

MonthOverview monthOverview(const std::vector<Entry>& cashEntries, const std::vector<Entry>& entries,
                            const FinanceBook& finance, int year, int month) {
    const auto cash = [&cashEntries](const std::function<void(const Entry&)>& visit) {
        for (const Entry& entry : cashEntries) visit(entry);
    };
    return DashboardFigures(cash, entries, finance).month(year, month);
}

AnnualFigures annualFigures(const std::vector<Entry>& entries, int year) {
    // Neither cash nor settlements are needed: they touch only sums that year() does not read.
    return DashboardFigures([](const auto&) {}, entries, FinanceBook()).year(year);
}

bool metricsSideBySide(double width, double textScale) {
    // Larger text needs a wider card: at scale 1.5 the limit is 435.
    return width >= 290.0 * textScale;
}

} // namespace app
