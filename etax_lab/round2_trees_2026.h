#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "etax_lab/official_tree.h"

namespace etax {

// The official trees of the white real-estate statement (KOA130-1, KOA130-2)
// and of the return's sheets KOA020-4 to KOA020-8.
const OfficialTree& round2Sheet(std::string_view sheet);
// The tree of the rows of a sheet, each row code the outer group; the
// KOA020 sheets have no rows.
const OfficialTree& round2Rows(std::string_view sheet);

// The content of one sheet (without the sheet element). A code outside the
// sheet's table refuses with "Campo fora do esquema oficial (<sheet>): <codes>.".
std::string officialTree2026(std::string_view sheet, const ElementMap& values);
// One row element of a sheet; the refusal names "<sheet>/<row>".
std::string officialRow2026(std::string_view sheet, std::string_view row, const ElementMap& values);

// The element code holding the date in era form, trimmed to the parts the
// element holds ("yymmdd", "yymm", "mmdd", "yy"). A month "YYYY-MM" stands
// for its first day. A code without a date kind refuses before the date is read.
std::string officialDate2026(std::string_view code, std::string_view date);
// The date kind of an element, or empty when it has none.
std::string_view officialDateKind2026(std::string_view code) noexcept;
std::size_t officialDateKindCount2026() noexcept;

// Amount elements; zeros are left out unless keepZero.
ElementMap officialAmounts2026(const std::vector<std::pair<std::string, std::int64_t>>& amounts,
                               bool keepZero = false);

// The notations of the tables, for the tests of their shape.
const std::vector<std::pair<std::string_view, std::string_view>>& round2SheetNotations();
const std::vector<std::pair<std::string_view, std::string_view>>& round2RowNotations();
const std::vector<std::pair<std::string_view, std::string_view>>& round2DateKinds();

} // namespace etax
