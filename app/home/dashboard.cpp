#include "app/home/dashboard.h"

#include <algorithm>

#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "core/local_days.h"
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

std::int64_t monthKey(int year, int month) { return static_cast<std::int64_t>(year) * 12 + (month - 1); }

} // namespace

DashboardFigures::DashboardFigures(const std::function<void(const std::function<void(const Entry&)>&)>& cash,
                                   const std::vector<Entry>& entries, const FinanceBook& finance) {
    core::LocalDays cashDays;
    cash([this, &cashDays](const Entry& entry) {
        if (!isCommercial(entry)) return;
        const core::CivilDate day = cashDays.of(entry.date);
        MonthCash& month = cash_[monthKey(static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())))];
        add(entry.isIncome ? month.income : month.expenses, entry.amount);
        if (entry.isIncome) add(month.net, entry.amount);
        else subtract(month.net, entry.amount);
    });
    core::LocalDays days;
    for (const Entry& entry : entries) {
        if (!isCommercial(entry)) continue;
        const core::CivilDate day = days.of(entry.date);
        Year& year = years_[static_cast<int>(day.year())];
        const auto slot = static_cast<std::size_t>(static_cast<unsigned>(day.month()) - 1);
        if (entry.isIncome) {
            add(year.income[slot], entry.amount);
        } else if (!entry.businessPercent) {
            add(year.expenses[slot], entry.amount);
        } else if (const auto share = core::Yen::quotient(core::Int128(entry.amount) * *entry.businessPercent, 100,
                                                          core::YenRounding::towardZero)) {
            add(year.expenses[slot], share->value());
        } else {
            year.expenses[slot].reset();
        }
        if (entry.cashMovement) continue;
        hasCredit_ = true;
        Sum& open = entry.isIncome ? toReceive_ : toPay_;
        try {
            add(open, finance.remaining(entry));
        } catch (const Refusal&) {
            open.reset(); // what is paid already passed 64 bits
        }
    }
    showNote_ = hasCredit_ || !finance.accounts().empty();
}

MonthOverview DashboardFigures::month(int year, int month) const {
    MonthOverview overview;
    // Every cash movement before the end of the month, from the first one.
    const std::int64_t key = monthKey(year, month);
    Sum balance = 0;
    for (auto it = cash_.begin(); it != cash_.end() && it->first <= key; ++it) {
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
    overview.hasCredit = hasCredit_;
    overview.toPay = refusedPast64Bits(toPay_);
    overview.toReceive = refusedPast64Bits(toReceive_);
    overview.showNote = showNote_;
    return overview;
}

AnnualFigures DashboardFigures::year(int year) const {
    AnnualFigures figures;
    const auto found = years_.find(year);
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
    return DashboardFigures([](const auto&) {}, entries, FinanceBook()).year(year);
}

bool metricsSideBySide(double width, double textScale) {
    return width >= 290.0 * textScale;
}

} // namespace app
