#pragma once

#include <string>

namespace app {

// The pages of the reports workspace, in menu order.
enum class WorkspacePage { tables, reports, declaration };

// "Tabelas de cálculos", "Relatórios", "Demonstrativo · 確定申告", translated.
std::string workspaceTitle(WorkspacePage page);

} // namespace app
