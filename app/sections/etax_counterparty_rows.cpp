/*
 * Keeps the editable rows of customers or suppliers in step with the totals in the books. Names
 * meet through one normalised key, so differences in case or outer spaces do not split a
 * counterparty. History totals are pulled into the rows, rows are tested for gaps, and the
 * finished rows are copied out with their fixed flags.
 */
#include "app/sections/etax_counterparty_rows.h"

#include "core/text.h"

namespace app {

using core::Json;

std::string counterpartyKey(const Json& value) {
    const std::string text = value.is_string() ? value.get<std::string>() : std::string();
    return core::toLowerUnicode(core::trim(text));
}

std::vector<std::string> counterpartyBlanks(const Json& row) {
    std::vector<std::string> blanks;
    for (const char* key : {"name", "address"}) {
        const Json& value = core::valueAt(row, key);
        if (!value.is_string() || core::trim(value.get<std::string>()).empty()) blanks.emplace_back(key);
    }
    // An amount of 0 is a whole number and does not count as missing.
    if (!core::asInt64(core::valueAt(row, "amount"))) blanks.emplace_back("amount");
    return blanks;
}

std::vector<Json> pullCounterparties(const CounterpartyHistory& history, std::vector<Json> rows,
                                     const std::map<std::string, std::string>& addresses, std::int64_t firstId) {
    std::int64_t next = firstId;
    for (const auto& [name, total] : history.totalsByName) {
        const std::string key = counterpartyKey(Json(name));
        const auto address = addresses.find(key);
        const std::string found = address == addresses.end() ? std::string() : address->second;
        std::optional<std::size_t> first;
        for (std::size_t at = 0; at < rows.size();) {
            if (counterpartyKey(core::valueAt(rows[at], "name")) != key) {
                ++at;
            } else if (!first) {
                // The first match keeps its place and later ones are erased behind it, so this
                // index stays valid through the scan.
                first = at++;
            } else {
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        if (first) {
            Json& row = rows[*first];
            row["amount"] = total;
            const Json& own = core::valueAt(row, "address");
            if (!own.is_string() || core::trim(own.get<std::string>()).empty()) row["address"] = found;
        } else if (rows.size() < kCounterpartyRowsAdded) {
            // Names come largest first, so free places go to the largest totals: with three rows
            // kept and two names unmatched, only the first of the two is added.
            rows.push_back({{"id", "R" + std::to_string(next++)}, {"year", 2026}, {"name", name}, {"address", found},
                            {"amount", total}});
        }
    }
    return rows;
}

std::vector<Json> counterpartiesToSave(const std::vector<Json>& rows) {
    std::vector<Json> saved;
    // Each row is taken by value, so the flags do not touch the caller's rows.
    for (Json row : rows) {
        for (const char* key : {"actually_paid", "eligible", "certificate_confirmed", "included_in_summary"}) row[key] = true;
        row["in_business_expenses"] = false;
        saved.push_back(std::move(row));
    }
    return saved;
}

PickedText detailCounterpartyLabel(bool revenue) {
    if (revenue) return {"+ Detalhar cliente principal (opcional)", "＋ 主な売上先を詳しく入力（任意）"};
    return {"+ Detalhar fornecedor principal (opcional)", "＋ 主な仕入先を詳しく入力（任意）"};
}

} // namespace app
