#pragma once

#include "app/declaration/ui/declaration_editor_host.h"
#include "app/declaration/ui/etax_declaration_page.h"

namespace app {

// The editors' view of a page: its draft, projection, guarded save,
// message and deduction saving.
DeclarationEditorHost editorHostOf(EtaxDeclarationPage& page);

// The questionnaire, the row editor, the deduction and business sections,
// the regime editor and the pending targets they settle, for the page.
DeclarationEditors declarationEditors();

} // namespace app
