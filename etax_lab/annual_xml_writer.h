#pragma once

#include <string>

#include "core/json.h"
#include "etax_lab/etax_structure.h"

namespace etax {

// The first sheet (KOA020-1) and, with a social insurance deduction, a
// second sheet of the first annual layer, spliced into the envelope with a
// wider catalogue, the tax year NENBUN and two more KOA110 items.
class AnnualXmlWriter {
public:
    std::string write(const core::Json& business, const core::Json& profile, const SyntheticIdentity& identity,
                      bool lossAllowed) const;
};

} // namespace etax
