#pragma once

#include <string_view>
#include <vector>

#include "app/sections/section_frame.h"
#include "core/json.h"

namespace app {

// What a realty field holds: text, whole yen, or a whole count (months,
// units, years). Yen and counts are validated, typed and parsed alike.
enum class RealtyValue { text, yen, count };

struct RealtyField {
    std::string_view key;
    PickedText label;
    RealtyValue value = RealtyValue::text;
    bool optional = false;
    // The group of names proposed while typing; empty for none.
    std::string_view suggestions = {};
};
// In screen order, which is also the order in which the keys are written.
using RealtyFields = std::vector<RealtyField>;

// The starting texts: a value as text (whole numbers in digits), absent or
// null as the empty text.
SectionTexts realtyTexts(const RealtyFields& fields, const core::Json& values);

// The validator messages, by key: a number that is not a whole number ≥ 0,
// and a blank field that is not optional. Only the keys shown are judged.
SectionProblems realtyProblems(const RealtyFields& fields, const SectionTexts& texts,
                               const std::function<bool(std::string_view key)>& shown = {});

// Stores the fields into target in field order: a text, or a number for yen
// and counts; a blank optional field removes its key. A number that does
// not parse is a core::FormatException for the caller to show.
void writeRealty(const RealtyFields& fields, const SectionTexts& texts, core::Json& target,
                 const std::function<bool(std::string_view key)>& shown = {});

// The label of the field under key, none for a key the fields lack.
std::optional<std::string> realtyLabel(const RealtyFields& fields, std::string_view key);

// The same fields as the frame's field view shows them.
SectionFields realtySectionFields(const RealtyFields& fields);

} // namespace app
