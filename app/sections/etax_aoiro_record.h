#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/declaration/picked_text.h"
#include "app/store/entry.h"
#include "core/json.h"

namespace app {

// The figures the declaration page hands the blue-return dialog.
struct AoiroFigures {
    // Book balances: "opening" and "closing" (either may be missing), each a
    // map from asset category to whole yen.
    core::Json bookBalances = core::Json::object();
    std::int64_t businessIncome = 0;
    bool hasBusiness = false;
    bool booksConfirmed = true;
    bool preferBlue = false;
    // Stands in for the rental income when the section map has no rental.
    std::int64_t rentalBeforeDeduction = 0;
};

// What the dialog edits: a copy of the section map, the blue-return map and
// the regime ("shiroiro", "100000", "550000" or "650000").
struct AoiroWorking {
    core::Json extensions = core::Json::object();
    core::Json aoiro = core::Json::object();
    std::string regime = "shiroiro";
};

inline constexpr std::string_view kAoiroWhite = "shiroiro";
inline constexpr std::string_view kAoiroRefusalJapanese =
    "入力内容を確認してください（必須項目・金額・日付・貸借の一致など）。";

// A value and its label as the dialog's lists show it.
struct AoiroChoice {
    std::string_view value;
    PickedText label;
};

// One balance line: its key and its label, Portuguese and Japanese joined
// by a bar.
struct AoiroBalanceLine {
    std::string_view key;
    std::string_view labels;

    PickedText label() const;
};

const std::vector<AoiroBalanceLine>& aoiroAssetLines();      // the 17 asset lines
const std::vector<AoiroBalanceLine>& aoiroLiabilityLines();  // the 8 liability lines
const std::vector<AoiroChoice>& aoiroRegimes();              // labels as they stand
const std::vector<AoiroChoice>& aoiroLossActions();
const std::vector<AoiroChoice>& aoiroProvisionModes();
const std::vector<AoiroChoice>& aoiroWorkerActivities();
const std::vector<AoiroChoice>& aoiroElectronicRoutes();
// The six asset lines that the books fill in the business balance sheet.
const std::vector<std::string_view>& aoiroBookAssetLines();

// Opens the dialog's working state on a copy of the section map: the parked
// or active map, its defaults, its lists copied and the book figures over
// the business sheet's fixed-asset lines.
AoiroWorking openAoiro(const core::Json& extensions, const AoiroFigures& figures);

// A deep copy of the map without what its level and modes hide.
core::Json aoiroWithoutHiddenFields(const core::Json& aoiro);

// The calculator's figures for the map as it would be at the lowest level
// and without balance sheets; none when a calculator refuses.
std::optional<core::Json> aoiroPreview(const AoiroWorking& working, const AoiroFigures& figures);

// The section map to close with. White parks the map; blue cleans it and
// has the calculator check it (its refusals are core::FormatException; with
// the books not confirmed the refusal is a Refusal). A blue save sets the
// working map's level and default loss action even when refused.
core::Json saveAoiro(AoiroWorking& working, const AoiroFigures& figures);

// A signed whole number typed into an amount field; none when it does not
// parse.
std::optional<std::int64_t> aoiroInteger(std::string_view text);

// The field message shown under a field on save, or none.
std::optional<std::string> aoiroFieldProblem(std::string_view text, bool number);

// The book entries a worker's already-booked wages may point at: not income,
// dated 2026, classified as wages or as family pay (専従者給与); in the order
// given.
std::vector<const Entry*> aoiroWageEntries(const std::vector<Entry>& entries);

// The balance panel's result line: the preview's figure for that sheet.
std::optional<std::int64_t> aoiroBalanceResult(const core::Json& preview, bool rentalSheet, bool businessActivity);

} // namespace app
