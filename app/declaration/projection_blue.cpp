/*
 * Works out three separate parts of a blue return: whether the business was active, whether a
 * typed balance agrees with the asset report, and the sales and purchases by month. None of them
 * changes its input or needs another to run first.
 */
#include "app/declaration/projection_blue.h"

#include <array>

#include "core/yen.h"

namespace app::projection {

using core::Json;
using L = DeclarationLine;

bool businessActive(const Json& business) {
    for (const auto& [key, value] : business.items()) {
        const auto amount = core::asInt64(value);
        if (amount && *amount != 0) return true;
    }
    return false;
}

bool balanceSideAgrees(const Json& storedAssets, const std::vector<std::pair<std::string, std::int64_t>>& fromReport) {
    for (const char* group : {"buildings", "fixtures", "machines", "vehicles", "tools", "land"}) {
        std::int64_t reported = 0;
        for (const auto& [name, amount] : fromReport)
            if (name == group) reported = amount;
        const Json* typed = core::find(storedAssets, group);
        // A group left blank agrees with a report that lacks it, 0 against 0; a typed 5,000
        // against no report figure does not.
        const Json expected = typed != nullptr && !typed->is_null() ? *typed : Json(0);
        if (!core::jsonEquals(expected, Json(reported))) return false;
    }
    return true;
}

Json monthlyFigures(const DeclarationSummary& lines) {
    std::array<core::Yen, 12> sales{}, purchases{};
    for (const auto& [line, months] : {std::pair{L::sales, &sales}, std::pair{L::purchases, &purchases}}) {
        const auto found = lines.lineEntries().find(line);
        if (found == lines.lineEntries().end()) continue;
        // Months 1 to 12 of the local date become indexes 0 to 11, so a March entry adds to index
        // 2. The year is not looked at, so the summary must hold a single year's entries.
        for (const Entry& entry : found->second)
            (*months)[static_cast<std::size_t>(entry.date.toLocal().month() - 1)] += core::Yen(entry.amount);
    }
    Json monthly = Json::array();
    for (std::size_t month = 0; month < 12; ++month)
        monthly.push_back({{"sales", sales[month].value()}, {"purchases", purchases[month].value()}});
    return monthly;
}

} // namespace app::projection
