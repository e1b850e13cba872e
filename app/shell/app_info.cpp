/*
 * Keeps the titles and texts of the information pages and hands them out translated. A constant
 * table ties each page to its title and, where it has one, its file name. Loading parses the files
 * into a new map and publishes it through a shared pointer; readers copy that pointer under the
 * same mutex and then read the map without the lock. Until a load succeeds the section lists are
 * empty, while titles come from the table and need no load.
 */
#include "app/shell/app_info.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "app/i18n/app_language.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/text.h"

namespace app {
namespace {

struct PageText {
    AppInfo page;
    std::string_view title;
    std::string_view fileName;
};

// An empty file name makes the loader skip the page. The order here is the order allAppInfoPages()
// returns, and a page without an entry makes pageText() throw.
constexpr PageText kPages[] = {
    {AppInfo::finance, "Contas e pagamentos", ""},
    {AppInfo::backup, "Backup e Restauração", ""},
    {AppInfo::syncPilot, "Vincular aparelhos", ""},
    {AppInfo::filingWhite, "白色申告", ""},
    {AppInfo::filingBlue, "青色申告", ""},
    {AppInfo::fiscalDetails, "Dados fiscais do ano", ""},
    {AppInfo::assets, "Bens e depreciação", ""},
    {AppInfo::accountingGuide, "Roteiro da contabilidade", "accounting_guide"},
    {AppInfo::incomeGuide, "Classificações e rendimentos", "income_guide"},
    {AppInfo::help, "Como usar", "help"},
    {AppInfo::purpose, "Finalidade do aplicativo", "purpose"},
    {AppInfo::filingRegimes, "白色申告 e 青色申告", "filing_regimes"},
    {AppInfo::taxDocuments, "Documentos para levar à Receita", "tax_documents"},
    {AppInfo::updates, "Atualizações", "updates"},
    {AppInfo::privacy, "Política de privacidade", "privacy"},
    {AppInfo::terms, "Termos de uso", "terms"},
};

const PageText& pageText(AppInfo page) {
    for (const auto& text : kPages) {
        if (text.page == page) return text;
    }
    throw core::StateError("unknown information page");
}

using Pages = std::map<AppInfo, std::vector<InfoSection>>;

std::mutex& pagesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Call this only with pagesMutex() held. It starts with an empty map, so readers need no null
// check, and a published map is not altered, only replaced.
std::shared_ptr<const Pages>& loadedPages() {
    static std::shared_ptr<const Pages> pages = std::make_shared<Pages>();
    return pages;
}

// A page is taken whole or not at all: one section with a missing or blank heading or body throws.
// Trimming serves only that test; the texts are stored as written.
std::vector<InfoSection> parsePage(const std::string& text, const std::string& name) {
    const core::Json page = core::parseObject(text);
    const core::Json* sections = core::find(page, "sections");
    if (!sections || !sections->is_array() || sections->empty()) {
        throw core::FormatException("help page " + name + ": no sections");
    }
    std::vector<InfoSection> parsed;
    for (const auto& section : *sections) {
        const auto heading = core::stringAt(section, "heading");
        const auto body = core::stringAt(section, "body");
        if (!heading || !body || core::trim(*heading).empty() || core::trim(*body).empty()) {
            throw core::FormatException("help page " + name + ": bad section");
        }
        parsed.push_back({*heading, *body});
    }
    return parsed;
}

} // namespace

const std::vector<AppInfo>& allAppInfoPages() {
    static const std::vector<AppInfo> pages = [] {
        std::vector<AppInfo> all;
        for (const auto& text : kPages) all.push_back(text.page);
        return all;
    }();
    return pages;
}

std::string_view appInfoFileName(AppInfo page) {
    return pageText(page).fileName;
}

// The table holds the untranslated title, which is translated at each call.
std::string appInfoTitle(AppInfo page) {
    return tr(pageText(page).title);
}

std::vector<InfoSection> appInfoSourceSections(AppInfo page) {
    std::shared_ptr<const Pages> pages;
    {
        // The lock covers only the pointer copy. If a load swaps the map meanwhile, this copy
        // keeps the old one alive until the lookup is done.
        std::lock_guard lock(pagesMutex());
        pages = loadedPages();
    }
    const auto found = pages->find(page);
    return found == pages->end() ? std::vector<InfoSection>{} : found->second;
}

std::vector<InfoSection> appInfoSections(AppInfo page) {
    std::string_view otherRegime;
    if (page == AppInfo::filingWhite) otherRegime = "青色申告";
    if (page == AppInfo::filingBlue) otherRegime = "白色申告";
    // The two filing pages have no file and borrow the regimes page. For filingWhite, otherRegime
    // is "青色申告", so the section with that heading is left out and the others are shown.
    const AppInfo source = otherRegime.empty() ? page : AppInfo::filingRegimes;
    std::vector<InfoSection> shown;
    for (const auto& section : appInfoSourceSections(source)) {
        InfoSection translated{tr(section.heading), tr(section.body)};
        // The test runs on the translated heading, so a translation has to keep the Japanese term
        // at its start or the other regime's section would appear as well.
        if (!otherRegime.empty() && core::startsWith(translated.heading, otherRegime)) continue;
        shown.push_back(std::move(translated));
    }
    return shown;
}

std::vector<std::string> loadAppInfoPages(const std::filesystem::path& assetsDir) {
    std::shared_ptr<const Pages> before;
    {
        std::lock_guard lock(pagesMutex());
        before = loadedPages();
    }
    // Starting from a copy of the current pages lets a page whose file fails keep its earlier
    // text. On a first load there is none, and the page stays without sections.
    auto pages = std::make_shared<Pages>(*before);
    std::vector<std::string> failed;
    for (const auto& text : kPages) {
        if (text.fileName.empty()) continue;
        const std::string fileName = std::string(text.fileName) + ".json";
        const auto path = assetsDir / "help" / fileName;
        // Each page stands alone: a bad file keeps only its own page as it was.
        try {
            std::ifstream in(path, std::ios::binary);
            // This exception is caught below like a parse error, so a missing file and a malformed
            // one are both logged and listed in the result.
            if (!in) throw core::FileSystemException("cannot read the help page", path.string());
            std::ostringstream content;
            content << in.rdbuf();
            (*pages)[text.page] = parsePage(content.str(), std::string(text.fileName));
        } catch (const std::exception&) {
            core::logCaught("tolvek.shell", "reading the help page " + fileName);
            failed.push_back("help/" + fileName);
        }
    }
    // Reading and parsing are finished before the lock is taken, so readers wait for no more than
    // a pointer swap.
    std::lock_guard lock(pagesMutex());
    loadedPages() = std::move(pages);
    return failed;
}

} // namespace app
