// The program runs under the locale its environment names (Qt's application
// object sets it at start), so every suite does too: a number formatted or
// parsed through the C library's locale then fails under LC_ALL=pt_BR.UTF-8.
#include <clocale>

namespace {

[[maybe_unused]] const bool environmentLocale = std::setlocale(LC_ALL, "") != nullptr;

} // namespace
