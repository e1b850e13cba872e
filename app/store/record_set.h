#pragma once

#include <string>
#include <utility>
#include <vector>

namespace app {

// Record file name -> the file's complete text, in listing order.
using RecordSet = std::vector<std::pair<std::string, std::string>>;

} // namespace app
