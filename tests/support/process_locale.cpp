// Every suite runs in one zone and one locale whatever the shell that starts
// it says, so that a test's expected days and numbers are the same on every
// machine and a binary run by hand answers as it does under CTest. The zone
// is Japan's, the books' own (the tests of the rules about local days switch
// zones themselves, see time_zones.h); the locale is the one the suite was
// built for, unless TOLVEK_TEST_LOCALE names another: the locale pass of
// scripts/test runs the UI-free suites under pt_BR.UTF-8 that way, where a
// number written or read through the C library would take a decimal comma.
// Both are set before main, so Qt's application object reads them too.
#include <clocale>
#include <cstdlib>
#include <ctime>

#ifndef TOLVEK_PINNED_LOCALE
#define TOLVEK_PINNED_LOCALE "C.UTF-8"
#endif

namespace {

bool pinZoneAndLocale() {
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    const char* asked = std::getenv("TOLVEK_TEST_LOCALE");
    setenv("LC_ALL", asked != nullptr && *asked != '\0' ? asked : TOLVEK_PINNED_LOCALE, 1);
    unsetenv("LANGUAGE");
    return std::setlocale(LC_ALL, "") != nullptr;
}

[[maybe_unused]] const bool pinned = pinZoneAndLocale();

} // namespace
