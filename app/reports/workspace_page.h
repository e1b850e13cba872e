#pragma once

#include <string>

namespace app {

// The pages of the reports workspace, in menu order.
enum class WorkspacePage { tables, reports, declaration };

// "Tabelas de cálculos", "Relatórios", "Demonstrativo · 確定申告", translated.
std::string workspaceTitle(WorkspacePage page);

// The page's line icon as an SVG document: one unfilled path on a 24 × 24
// box, a black stroke with round caps and joins (tinted where it is shown).
std::string workspaceIconSvg(WorkspacePage page);

} // namespace app
