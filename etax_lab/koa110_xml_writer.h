#pragma once

#include <string>

#include "etax_lab/koa110_adapter.h"

namespace etax {

// The attributes softNM, sakuseiNM and sakuseiDay of a form.
struct Koa110Metadata {
    std::string software;
    std::string creator;
    std::string creationDate; // "YYYY-MM-DD"
};

// The lowest layer: the thirteen KOA110-1 amounts as a fragment wrapped in
// LAB. A field without a proven value is left out, never written as zero;
// an incomplete, misordered or contradictory document is refused with its
// Koa110Exception.
class Koa110XmlWriter {
public:
    std::string write(const Koa110Document& document, const Koa110Metadata& metadata) const;
};

} // namespace etax
