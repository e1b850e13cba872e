/*
 * Pairs the version and build number that the build defines as macros.
 */
#include "app/shell/package_info.h"

namespace app {

PackageInfo packageInfo() {
    return PackageInfo{APP_VERSION, APP_BUILD};
}

} // namespace app
