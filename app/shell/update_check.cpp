/*
 * Turns the answer of the update manifest's address into an outcome and a text for the About
 * dialog. The body goes through readUpdateManifest and parseUpdateManifest to an optional
 * UpdateInfo; checkOutcome compares its build with the one from installedBuild, and
 * updateCheckText words the result. A refused answer travels as an empty optional and ends as
 * offline, so callers have no exception from a bad body to handle. The request itself is left to
 * the caller.
 */
#include "app/shell/update_check.h"

#include <charconv>
#include <exception>

#include "app/i18n/app_language.h"

namespace app {
namespace {

constexpr std::string_view kMakers = "Tolvek Software";

// Digits as a decimal integer; nothing when empty or beyond int64.
std::optional<std::int64_t> decimal(std::string_view digits) {
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [at, error] = std::from_chars(digits.data(), end, value);
    // from_chars stops at the first character it can't use, so comparing with end refuses "12a".
    // It reads a leading minus but no plus, which is why installedBuild strips one first.
    if (digits.empty() || error != std::errc() || at != end) return std::nullopt;
    return value;
}

// The digits of the first "build" directly followed by at least one digit;
// empty when the text holds none.
std::string_view buildDigits(std::string_view text) {
    constexpr std::string_view marker = "build";
    // A marker without digits doesn't end the search: in "rebuild-app-build42.zip" the first one
    // is followed by a hyphen, and the second yields "42".
    for (auto at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
        const std::size_t begin = at + marker.size();
        std::size_t end = begin;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end > begin) return text.substr(begin, end - begin);
    }
    return {};
}

// The platform object's file name, else its address, as text; a value that is
// not a text counts by its JSON form, so an absent one matches nothing.
std::string platformText(const core::Json* platform) {
    if (!platform || !platform->is_object()) return {};
    const core::Json* value = core::find(*platform, "filename");
    // A null file name counts as absent and falls back to the address; an empty text doesn't.
    if (!value || value->is_null()) value = core::find(*platform, "url");
    if (!value) return "null";
    return value->is_string() ? value->get<std::string>() : core::compactJson(*value);
}

} // namespace

std::optional<UpdateInfo> parseUpdateManifest(const core::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const core::Json* version = core::find(value, "version");
    if (!version || !version->is_string()) return std::nullopt;
    std::optional<std::int64_t> build;
    // A number here wins, and the platform objects are then not looked at.
    if (const core::Json* given = core::find(value, "build")) build = core::asInt64(*given);
    // The order matters when both carry a build: windows is read first. A platform without build
    // digits passes the turn to the next.
    for (const char* platform : {"windows", "android"}) {
        if (build) break;
        const core::Json* object = core::find(value, platform);
        if (!object) continue;
        const std::string text = platformText(object);
        const std::string_view digits = buildDigits(text);
        if (digits.empty()) continue;
        build = decimal(digits);
        // A build number too large to read refuses the manifest.
        if (!build) return std::nullopt;
    }
    if (!build) return std::nullopt;
    return UpdateInfo{version->get<std::string>(), *build};
}

std::optional<UpdateInfo> readUpdateManifest(int httpStatus, std::string_view body) {
    if (httpStatus != 200) return std::nullopt;
    try {
        return parseUpdateManifest(core::parseJson(body));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string updateManifestUri() {
    return AppLanguage::siteRoot() + "/vehicle-downloads.json";
}

std::string installPageUri() {
    return AppLanguage::siteUrl("/veiculos/instalar/");
}

std::int64_t installedBuild(const std::optional<PackageInfo>& info) {
    if (!info) return 0;
    std::string_view text = info->buildNumber;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Text that isn't a number becomes 0, so a manifest with any build above 0 then counts as an
    // update.
    return decimal(text).value_or(0);
}

UpdateCheck checkOutcome(std::int64_t installed, const std::optional<UpdateInfo>& latest) {
    if (!latest) return UpdateCheck::offline;
    // Only a strictly higher build is an update: 41 against 42 is available, while 42 or 43
    // against 42 is current.
    return installed < latest->build ? UpdateCheck::available : UpdateCheck::current;
}

std::string aboutVersionLine(const std::optional<PackageInfo>& info) {
    const std::string value =
        info ? info->version + " (" + tr("build") + " " + info->buildNumber + ")" : std::string("—");
    return tr("Versão") + ": " + value;
}

std::string aboutDeveloperLine() {
    return tr("Desenvolvedor") + ": " + std::string(kMakers);
}

std::string updateCheckText(UpdateCheck state, const std::optional<UpdateInfo>& latest) {
    switch (state) {
    case UpdateCheck::current:
        return tr("Você já está usando a versão mais recente.");
    case UpdateCheck::offline:
        return tr("Não foi possível verificar agora. Confira a internet e tente novamente.");
    case UpdateCheck::available:
        // The state alone isn't enough for this text; without the release data the line stays
        // empty.
        if (latest) return tr("Nova versão disponível: {0} (build {1}).", {latest->version, std::to_string(latest->build)});
        return {};
    case UpdateCheck::idle:
    case UpdateCheck::busy:
        break;
    }
    return {};
}

} // namespace app
