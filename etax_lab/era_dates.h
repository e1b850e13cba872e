#pragma once
// Temporary: where the era date of the lower layers is declared until it lands.
#include <string>
#include <string_view>
namespace etax {
std::string birthdayXml(std::string_view isoDate);
}
