#include "app/home/dashboard.h"

#include <algorithm>

#include "core/yen.h"

namespace app {

namespace {

bool isCommercial(const Entry& entry) { return entry.usage == Usage::commercial; }

} // namespace

MonthOverview monthOverview(const std::vector<Entry>& cashEntries, const std::vector<Entry>& entries,
                            const FinanceBook& finance, int year, int month) {
    MonthOverview overview;
    // Month 13 rolls over to January of the next year.
    const std::int64_t end = core::DateTime::local(year, month + 1, 1).microsecondsSinceEpoch();
    for (const Entry& entry : cashEntries) {
        if (!isCommercial(entry)) continue;
        const core::DateTime local = entry.date.toLocal();
        if (local.microsecondsSinceEpoch() < end) {
            overview.balance = entry.isIncome ? addYen(overview.balance, entry.amount)
                                              : subYen(overview.balance, entry.amount);
        }
        if (local.year() == year && local.month() == month) {
            std::int64_t& sum = entry.isIncome ? overview.income : overview.expenses;
            sum = addYen(sum, entry.amount);
        }
    }
    overview.cashFlow = subYen(overview.income, overview.expenses);
    for (const Entry& entry : entries) {
        if (!isCommercial(entry) || entry.cashMovement) continue;
        overview.hasCredit = true;
        std::int64_t& open = entry.isIncome ? overview.toReceive : overview.toPay;
        open = addYen(open, finance.remaining(entry));
    }
    overview.showNote = overview.hasCredit || !finance.accounts().empty();
    return overview;
}

std::int64_t AnnualFigures::max() const {
    return std::max(*std::max_element(income.begin(), income.end()),
                    *std::max_element(expenses.begin(), expenses.end()));
}

AnnualFigures annualFigures(const std::vector<Entry>& entries, int year) {
    AnnualFigures figures;
    for (const Entry& entry : entries) {
        if (!isCommercial(entry)) continue;
        const core::DateTime local = entry.date.toLocal();
        if (local.year() != year) continue;
        const auto slot = static_cast<std::size_t>(local.month() - 1);
        if (entry.isIncome) {
            figures.income[slot] = addYen(figures.income[slot], entry.amount);
        } else {
            // A percentage of a 64-bit amount stays within 64 bits.
            const std::int64_t share = entry.businessPercent
                ? core::Yen::quotient(core::Int128(entry.amount) * *entry.businessPercent, 100,
                                      core::YenRounding::towardZero)->value()
                : entry.amount;
            figures.expenses[slot] = addYen(figures.expenses[slot], share);
        }
    }
    return figures;
}

bool metricsSideBySide(double width, double textScale) {
    return width >= 290.0 * textScale;
}

} // namespace app
