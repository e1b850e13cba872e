#pragma once

#include <string>
#include <string_view>

#include "etax_lab/official_tree.h"

namespace etax {

// The content of a sheet of the share statements or of the third sheet of
// the return (KOA020-3), nested in schema order. A code outside the sheet's
// table refuses with "Campo fora do esquema oficial (<sheet>): <codes>.".
std::string investmentTree2026(std::string_view sheet, const ElementMap& values);

// The sheets with a table, and their notations for the tests of their shape.
const std::vector<std::pair<std::string_view, std::string_view>>& investmentSheetNotations();

} // namespace etax
