#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The pages of the main menu's information list. The first seven name
// screens of their own; the others are help and legal pages whose sections
// are read from the asset folder's "help" directory.
enum class AppInfo {
    finance,
    backup,
    syncPilot,
    filingWhite,
    filingBlue,
    fiscalDetails,
    assets,
    accountingGuide,
    incomeGuide,
    help,
    purpose,
    filingRegimes,
    taxDocuments,
    updates,
    privacy,
    terms,
};

struct InfoSection {
    std::string heading;
    std::string body;
    friend bool operator==(const InfoSection&, const InfoSection&) = default;
};

const std::vector<AppInfo>& allAppInfoPages();

// The page's file name in assets/help without ".json" ("accounting_guide");
// empty for pages that name a screen of their own or borrow another page's
// sections.
std::string_view appInfoFileName(AppInfo page);

// The translated title.
std::string appInfoTitle(AppInfo page);

// The page's sections as written in Portuguese: the white and the blue
// return pages have none of their own.
std::vector<InfoSection> appInfoSourceSections(AppInfo page);

// The sections as shown, translated. The white and the blue return pages show
// the regimes page without the other regime's section; their headings begin
// with the Japanese term in every language.
std::vector<InfoSection> appInfoSections(AppInfo page);

// Reads every page's sections from assetsDir/help/<file>.json, an object whose
// "sections" is a list of {"heading", "body"} texts. A missing or malformed
// file leaves its own page as it was (logged) and the others load; answers
// those files ("help/terms.json" ...).
std::vector<std::string> loadAppInfoPages(const std::filesystem::path& assetsDir);

} // namespace app
