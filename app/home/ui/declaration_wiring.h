#pragma once

#include "app/declaration/ui/etax_declaration_page.h"

namespace app {

// The editors the home gives the declaration page: the questionnaire, the
// row editor, the sections and the portable fiscal backup.
DeclarationEditors homeDeclarationEditors();

} // namespace app
