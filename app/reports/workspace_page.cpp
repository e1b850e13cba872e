#include "app/reports/workspace_page.h"

#include "app/i18n/app_language.h"

namespace app {

std::string workspaceTitle(WorkspacePage page) {
    switch (page) {
    case WorkspacePage::tables: return tr("Tabelas de cálculos");
    case WorkspacePage::reports: return tr("Relatórios");
    case WorkspacePage::declaration: return tr("Demonstrativo · 確定申告");
    }
    return {};
}

} // namespace app
