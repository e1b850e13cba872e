#pragma once

#include <string>

#include "core/json.h"

namespace etax {

// Rebuilds the catalogue of the complete return from every KOA, KOB and KOC
// form that the document holds, in document order. A form the catalogue does
// not know, a repeated id or a document without forms is refused.
std::string catalog2026(std::string document);

// The third sheet of the return (KOA020-3) for income taxed separately, in
// place of an earlier one, when the values carry separately taxed land and
// building income; otherwise the document comes back unchanged.
std::string separateThirdSheet2026(std::string document, const core::Json& sections, const core::Json& values);

} // namespace etax
