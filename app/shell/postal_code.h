#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

// The prefecture of a postal code by its first three digits (full-width
// digits accepted, other characters ignored); nullopt when it has fewer
// than three digits or no prefecture has that range.
std::optional<std::string> prefectureForPostalCode(std::string_view code);

// The address with the prefecture in front: a leading postal code is removed
// and a prefecture name it already begins with is replaced.
std::string addressWithPrefecture(std::string_view address, std::string_view prefecture);

// The address with a prefecture written twice in a row at its start
// ("東京都東京都新宿区…", as when a prefecture filled in from the postal code
// is typed again) written once; a leading postal code is kept.
std::string withoutRepeatedPrefecture(std::string_view address);

} // namespace app
