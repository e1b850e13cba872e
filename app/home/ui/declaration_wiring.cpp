#include "app/home/ui/declaration_wiring.h"

#include "app/declaration/ui/declaration_editors.h"

namespace app {

DeclarationEditors homeDeclarationEditors() {
    return declarationEditors();
}

} // namespace app
