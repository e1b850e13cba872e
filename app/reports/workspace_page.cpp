/*
 * Gives each page of the reports workspace a translated title and an icon, the icon being the
 * page's path data set into one shared SVG frame.
 */
#include "app/reports/workspace_page.h"

#include "app/i18n/app_language.h"

namespace app {

std::string workspaceTitle(WorkspacePage page) {
    switch (page) {
    case WorkspacePage::tables: return tr("Tabelas de cálculos");
    case WorkspacePage::reports: return tr("Relatórios");
    case WorkspacePage::declaration: return tr("Demonstrativo · 確定申告");
    }
    // Reached by a value outside the three pages; leaving out a default case lets a compiler warn
    // when a new page is not handled here.
    return {};
}

std::string workspaceIconSvg(WorkspacePage page) {
    const char* path = "";
    switch (page) {
    case WorkspacePage::tables: path = "M3 4h18v16H3z M3 9h18 M3 14h18 M9 4v16 M15 4v16"; break;
    case WorkspacePage::reports: path = "M6 3h8l4 4v14H6z M14 3v5h4 M9 17v-3 M12 17v-5 M15 17v-7"; break;
    case WorkspacePage::declaration: path = "M5 3h9l4 4v14H5z M14 3v5h4 M8 11h7 M8 14h7 M8 17h5"; break;
    }
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">)") +
           R"(<path d=")" + path +
           R"(" fill="none" stroke="#000000" stroke-width="1.65" stroke-linecap="round" stroke-linejoin="round"/>)" +
           "</svg>";
}

} // namespace app
