#pragma once

#include <string>

namespace etax {

// Rebuilds the catalogue of the complete return from every KOA, KOB and KOC
// form that the document holds, in document order. A form the catalogue does
// not know, a repeated id or a document without forms is refused.
std::string catalog2026(std::string document);

} // namespace etax
