#pragma once

#include <string>

namespace app {

// Why the declaration needs an entry looked at again.
enum class EntryGap { classification, salaryProfile, wages, rental, rents, revenue, purchase, otherIncome, generic };

// The explanation of a gap in the selected language.
std::string entryGapText(EntryGap gap);

} // namespace app
