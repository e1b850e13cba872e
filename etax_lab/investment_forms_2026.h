#pragma once

#include <string>
#include <string_view>

#include "core/json.h"
#include "etax_lab/official_tree.h"

namespace etax {

class SyntheticIdentity;

// The content of a sheet of the share statements or of the third sheet of
// the return (KOA020-3), nested in schema order. A code outside the sheet's
// table refuses with "Campo fora do esquema oficial (<sheet>): <codes>.".
std::string investmentTree2026(std::string_view sheet, const ElementMap& values);

// One row element of a list on a sheet; the refusal names "<sheet>/<row>".
std::string investmentRow2026(std::string_view sheet, std::string_view row, const ElementMap& values);

// The share forms of the return: the statement of share transfers (KOC080)
// and the annex of listed-share losses (KOA090), from the shares section
// computed again and checked against the annual values. Without a shares
// section the document comes back unchanged.
std::string investmentForms2026(std::string document, const core::Json& sections, const core::Json& values,
                                const SyntheticIdentity& identity);

// The tables, for the tests of their shape.
const std::vector<std::pair<std::string_view, std::string_view>>& investmentSheetNotations();
const std::vector<std::pair<std::string_view, std::string_view>>& investmentRowNotations();

} // namespace etax
