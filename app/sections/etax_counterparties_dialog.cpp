/*
 * Compares what the books hold for sales or purchases with what the user has entered per
 * counterparty. CounterpartyHistory::of groups the entries of the matching declaration line by
 * contact, informedAmount adds up the entered rows, and counterpartyTotals turns the two sums into
 * one line of text and a colour flag. Sums and differences go through core::Yen.
 */
#include "app/sections/etax_counterparties_dialog.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/picked_text.h"
#include "app/i18n/formats.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {

using core::Json;

namespace {
std::int64_t add(std::int64_t a, std::int64_t b) { return (core::Yen(a) + core::Yen(b)).value(); }
std::int64_t sub(std::int64_t a, std::int64_t b) { return (core::Yen(a) - core::Yen(b)).value(); }
} // namespace

// Any key other than "revenue_rows" counts as purchases.
DeclarationLine counterpartyLine(std::string_view rowsKey) {
    return rowsKey == "revenue_rows" ? DeclarationLine::sales : DeclarationLine::purchases;
}

CounterpartyHistory CounterpartyHistory::of(const EtaxLedgerProjection& projection, std::string_view rowsKey) {
    return of(projection.summary(), rowsKey);
}

CounterpartyHistory CounterpartyHistory::of(const DeclarationSummary& summary, std::string_view rowsKey) {
    const DeclarationLine line = counterpartyLine(rowsKey);
    CounterpartyHistory history;
    // Taken from the summary, not from the groups below, so it is set even when the line has no
    // entries and the function returns early.
    history.lineTotal = summary.value(line).value_or(0);
    const auto found = summary.lineEntries().find(line);
    if (found == summary.lineEntries().end()) return history;
    // Lower-cased name to its index in totalsByName; an index stays valid while that vector grows.
    std::map<std::string, std::size_t> places;
    // Each contact as written, to its place (none when it is blank): the
    // lower-casing runs once per spelling, not once per entry.
    std::unordered_map<std::string_view, std::optional<std::size_t>> spellings;
    for (const Entry& entry : found->second) {
        const std::string_view written = entry.contact ? std::string_view(*entry.contact) : std::string_view();
        auto spelling = spellings.find(written);
        if (spelling == spellings.end()) {
            const std::string name = core::trim(written);
            std::optional<std::size_t> at;
            if (!name.empty()) {
                // "ACME" followed by " Acme " shares one place, shown as first written. The size
                // before the append is the index of the new item.
                const auto [place, added] = places.emplace(core::toLowerUnicode(name), history.totalsByName.size());
                if (added) history.totalsByName.emplace_back(name, 0);
                at = place->second;
            }
            spelling = spellings.emplace(written, at).first;
        }
        if (!spelling->second) {
            history.unnamedTotal = add(history.unnamedTotal, entry.amount);
            continue;
        }
        history.totalsByName[*spelling->second].second = add(history.totalsByName[*spelling->second].second, entry.amount);
    }
    // Largest total first; the stable sort keeps equal totals in order of first appearance.
    std::stable_sort(history.totalsByName.begin(), history.totalsByName.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return history;
}

std::int64_t informedAmount(const std::vector<Json>& rows) {
    std::int64_t total = 0;
    for (const Json& row : rows) total = add(total, core::intAt(row, "amount").value_or(0));
    return total;
}

// With no revenue value there is no general line to take the rest, so it is shown as still to be
// distributed.
CounterpartyTotals counterpartyTotals(std::int64_t bookTotal, std::int64_t informed, std::optional<bool> revenue) {
    const bool over = informed > bookTotal;
    PickedText third{"Falta distribuir", "未配分"};
    if (over) {
        third = {"Informado a mais", "超過額"};
    } else if (revenue == true) {
        third = {"Clientes gerais (上記以外の売上先), automático", "上記以外の売上先（自動）"};
    } else if (revenue == false) {
        third = {"Fornecedores gerais (上記以外の仕入先), automático", "上記以外の仕入先（自動）"};
    }
    // Subtracts the smaller from the larger, so the amount is not negative: books 100000 and
    // informed 120000 show 20000 as excess.
    const std::int64_t difference = over ? sub(informed, bookTotal) : sub(bookTotal, informed);
    CounterpartyTotals totals;
    totals.text = tr("Total no Histórico") + ": " + yen(bookTotal) + " | " +
                  tr("Já informado aqui") + ": " + yen(informed) + " | " + third.text() +
                  ": " + yen(difference);
    // A shortfall is green when a general line absorbs it; otherwise the sums must match exactly.
    totals.green = (!over && revenue.has_value()) || informed == bookTotal;
    return totals;
}

} // namespace app
