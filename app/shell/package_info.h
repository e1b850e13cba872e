#pragma once

#include <string>

namespace app {

// The application's version information, fixed by the build.
struct PackageInfo {
    std::string version;     // "0.3.0"
    std::string buildNumber; // "23"
    std::string full() const { return version + "+" + buildNumber; }
};

PackageInfo packageInfo();

} // namespace app
