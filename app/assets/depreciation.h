#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/store/fixed_asset.h"
#include "core/json.h"

namespace app {

// One asset's figures for one calendar year.
struct AssetYear {
    std::optional<core::Json> lifecycle;  // periods of a year with conversions
    FixedAsset asset;
    std::int64_t year = 0;
    std::int64_t opening = 0;
    std::int64_t closing = 0;    // 0 in the year of disposal
    std::int64_t remaining = 0;  // opening less the charge, also in the year of disposal
    std::int64_t charge = 0;
    std::int64_t businessCharge = 0;
    std::int64_t months = 0;
    std::int64_t rate = 0;  // thousandths
    std::array<std::int64_t, 12> monthly{};
    std::optional<std::string> problem;
    std::int64_t basis = 0;
    bool fiveYear = false;

    // Nothing to depreciate (no problem) or a year that cannot be calculated.
    static AssetYear empty(const FixedAsset& asset, std::int64_t year,
                           std::optional<std::string> problem = std::nullopt);

    // The method name of the official depreciation schedule.
    std::string fiscalMethod() const;
};

// One row of a declining-balance rate table.
struct DecliningRates {
    int rate;       // thousandths
    int revised;    // thousandths
    int guarantee;  // hundred-thousandths
};
// The 200 % or 250 % table row of a life of 2 to 50 years; none otherwise or
// for any other method.
std::optional<DecliningRates> decliningRates(DepreciationMethod method, std::int64_t life) noexcept;

// Why the asset may not be depreciated in the year with its method, in the
// user's language; none when nothing stands in the way. (The record's
// "issue".)
std::optional<std::string> assetIssue(const FixedAsset& asset, std::int64_t year, bool blueReturn);

// Business-use percentages of a year (the record's "percent",
// "allocationPercents" and "displayedPercent").
std::int64_t assetPercent(const FixedAsset& asset, std::int64_t year);
std::optional<std::vector<std::int64_t>> assetAllocationPercents(const FixedAsset& asset, std::int64_t year);
// The displayed percentage in hundredths (66.67 % is 6667), and its plain
// number text ("66.67", "75", "80.5").
std::int64_t displayedPercentHundredths(const FixedAsset& asset, std::int64_t year);
std::string displayedPercentText(const FixedAsset& asset, std::int64_t year);

namespace depreciation_detail {

// The calculation of a record without conversion events (no validation, no
// relief derivation). revisedBasisFrom, when set, is the revised basis the
// declining-balance methods carry in from an earlier period; revisedBasisOut
// receives the revised basis in force at the year's end, if any.
AssetYear calculatePlain(const FixedAsset& asset, std::int64_t year, bool blueReturn,
                         std::optional<std::int64_t> revisedBasisFrom = std::nullopt,
                         std::optional<std::int64_t>* revisedBasisOut = nullptr);

// The first calculated year: firstCalculationYear, else the use year.
std::int64_t firstYear(const FixedAsset& asset) noexcept;
int yearOf(const core::CivilDate& date) noexcept;
unsigned monthOf(const core::CivilDate& date) noexcept;

} // namespace depreciation_detail

} // namespace app
