#pragma once

#include "app/declaration/ui/etax_declaration_page.h"

namespace app {

class HomeSession;

// The editors the home gives the declaration page: the questionnaire, the
// row editor, the sections and the portable fiscal backup, and the asset
// targets, which open the asset editor or the Assets screen of the session's
// books over the page.
DeclarationEditors homeDeclarationEditors(HomeSession& session);

} // namespace app
