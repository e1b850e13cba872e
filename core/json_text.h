#pragma once

#include <string_view>

namespace core {

// The checks parseJson makes before parsing (nesting depth, UTF-8), for
// readers that decode the text themselves; throws as parseJson does.
void checkJsonText(std::string_view text);

} // namespace core
