#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// An official account key of the tax agency's statements with its Portuguese
// and Japanese labels; the other languages' labels are rows of the
// translation tables under the Portuguese label.
struct NtaName {
    std::string key;
    std::string portuguese;
    std::string japanese;
};

// The 46 official keys in statement order.
const std::vector<NtaName>& ntaNames();
const NtaName* findNtaName(std::string_view key);

// The label of an official key in the selected language ("Salários (給料賃金)"
// in Portuguese, the Japanese label alone in Japanese); none for other texts.
std::optional<std::string> ntaLabel(std::string_view key);

} // namespace app
