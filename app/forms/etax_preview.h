#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace app {

class EtaxLedgerProjection;

// The forms of a return whose input is still incomplete: the input that gave
// them, the labels of the sections left out to get there, and the result.
struct DraftForms {
    core::Json input;
    std::vector<std::string> omitted;
    core::Json result;
};

// Whether an engine result carries the paper forms: complete, with its
// paper document.
bool hasForms(const core::Json* result);

// The runs of the engine the draft forms make.
using EngineRun = std::function<core::Json(const core::Json& input)>;

// Draft forms from the projection's input: placeholders first, then as few
// sections left out as the engine needs, at last the book totals alone.
// None without an input or when nothing gives forms. At most 29 engine runs;
// the projection and its input are never changed.
std::optional<DraftForms> buildDraftForms(const EtaxLedgerProjection& projection);
std::optional<DraftForms> buildDraftForms(const std::optional<core::Json>& input, const EngineRun& evaluate);

// A copy of the input with every blank or rejected field given a
// placeholder ("―", fixed dates and codes, zeros).
core::Json placeholderInput(const core::Json& input);

} // namespace app
