#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace app {

// The sections of the year's fiscal data, in screen order.
enum class FiscalSection { income, national, resident };
std::string fiscalSectionLabel(FiscalSection section);

// One of the 26 figures the books cannot produce; `key` is its key in the
// year's fiscal map.
struct FiscalField {
    std::string_view key;
    FiscalSection section;
    std::string_view japanese;
    std::string_view portuguese;
};

inline constexpr std::size_t fiscalFieldCount = 26;
const std::array<FiscalField, fiscalFieldCount>& fiscalFields();
// Only the two net results may be negative.
bool fiscalFieldAllowsNegative(std::string_view key);
// The Japanese label alone in Japanese, else the translation, " · " and it.
std::string fiscalFieldLabel(const FiscalField& field);

// What the fiscal data screen owns of the map: the income profile (0 self-
// employed, 1 salary, 2 both) and the figures, a missing figure pending.
struct FiscalFigures {
    std::int64_t incomeProfile = 0;
    std::map<std::string, std::int64_t> values;
};

FiscalFigures readFiscalFigures(const core::Json& fiscalYear);

// The map as read just before saving with only this screen's keys replaced:
// the keys other writers keep in the same map (the preparation's, another
// device's) stay as they are now, not as they were when the screen opened.
core::Json writeFiscalFigures(const core::Json& current, const FiscalFigures& figures);

// The figures of the 2025 first sheet and their places on its 799 × 1130 grid.
struct NationalMirrorField {
    std::string_view key;
    double x, y;
};
const std::vector<NationalMirrorField>& nationalMirrorFields();

// "kakutei" or "juminzei" + "-conferencia-" + year + ".pdf".
std::string fiscalSheetFileName(FiscalSection section, int year);

// The year and the years handed in; with any handed in, also every year from
// the current one down to 2000. Newest first.
std::vector<int> fiscalYearsOffered(int year, const std::vector<int>& years, int currentYear);

} // namespace app
