#include "app/home/ui/declaration_wiring.h"

namespace app {

DeclarationEditors homeDeclarationEditors() {
    DeclarationEditors editors;
    return editors;
}

} // namespace app
