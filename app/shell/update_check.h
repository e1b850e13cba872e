#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/package_info.h"
#include "core/json.h"

namespace app {

// The latest release as the update manifest gives it. Only the build is
// compared; the version text is shown as it is.
struct UpdateInfo {
    std::string version;
    std::int64_t build = 0;
    friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};

// The About dialog's update check.
enum class UpdateCheck { idle, busy, current, offline, available };

// Accepts an object with a text "version" and either an integer "build" or,
// failing that, a "build<digits>" inside the "filename" (else "url") of its
// "windows", then "android" object. Anything else gives nothing.
std::optional<UpdateInfo> parseUpdateManifest(const core::Json& value);

// A complete answer of the manifest's address: status 200 and a strict UTF-8
// JSON body that parseUpdateManifest accepts; anything else gives nothing.
std::optional<UpdateInfo> readUpdateManifest(int httpStatus, std::string_view body);

// The manifest lies under the site root itself, the install page under the
// selected language's prefix.
std::string updateManifestUri();
std::string installPageUri();

// The installed build number; 0 when the package information is missing or
// its build is not a decimal integer.
std::int64_t installedBuild(const std::optional<PackageInfo>& info);

// The finished state of a check: offline without an accepted manifest.
UpdateCheck checkOutcome(std::int64_t installed, const std::optional<UpdateInfo>& latest);

// The dialog's translated lines.
std::string aboutVersionLine(const std::optional<PackageInfo>& info);
std::string aboutDeveloperLine();
// Empty for idle and busy.
std::string updateCheckText(UpdateCheck state, const std::optional<UpdateInfo>& latest);

} // namespace app
