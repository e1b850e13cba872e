#pragma once

#include "core/json.h"

namespace etax {

// The one entry of the tax engine: an engine input map marked
// "TOLVEK_ETAX_INPUT_1" becomes a result map marked "TOLVEK_ETAX_RESULT_1"
// with the business income, the complete return, the paper document, the
// document plans and the completeness flags. Never throws: every refusal is
// an issue of the result, and what was written before it stays. The input
// is only read.
class IntegratedDeclaration {
public:
    core::Json evaluate(const core::Json& input) const;
};

} // namespace etax
