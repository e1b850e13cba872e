/*
 * Holds the nesting of sheet elements as text and uses it to turn a flat map of leaf values into
 * nested XML; the notations are parsed into trees on the first call and reused afterwards.
 */
#include <map>

#include "core/errors.h"
#include "etax_lab/investment_forms_2026.h"

namespace etax {

// Only the leaves the writers fill are carried; the schema's other leaves
// would never hold a value.
const std::vector<std::pair<std::string_view, std::string_view>>& investmentSheetNotations() {
    // Parentheses enclose an element's children, in schema order. Neighbouring literals join into
    // one string, so the comma closing a piece belongs to the notation and must stay.
    static const std::vector<std::pair<std::string_view, std::string_view>> notations = {
        {"KOA020-3",
         "ABK00000 (ABK00010, ABK00020, ABK00030 (ABK00040 (ABK00060), ABK00066, ABK00070, ABK00080)),"
         "ABL00000 ("
         " ABL00010 (ABL00020 (ABL00030 (ABL00040), ABL00060 (ABL00070), ABL00100 (ABL00125, ABL00130),"
         "  ABL00134 (ABL00137))),"
         " ABL00190 (ABL00200 (ABL00210 (ABL00220), ABL00240 (ABL00250), ABL00280 (ABL00305, ABL00310),"
         "  ABL00320 (ABL00325))),"
         " ABL00430 (ABL00440, ABL00450, ABL00460 (ABL00470, ABL00480, ABL00490, ABL00500, ABL00505),"
         "  ABL00540 (ABL00550, ABL00560, ABL00570, ABL00580, ABL00585), ABL00620),"
         " ABL00900 (ABL00910 (ABL00920, ABL00930), ABL00934 (ABL00937)),"
         " ABL00720 (ABL00730, ABL00860),"
         " ABL00867)"},
    };
    return notations;
}

std::string investmentTree2026(std::string_view sheet, const ElementMap& values) {
    // The transparent std::less<> lets find take the string_view without building a string.
    static const std::map<std::string, OfficialTree, std::less<>> trees = [] {
        std::map<std::string, OfficialTree, std::less<>> built;
        for (const auto& [code, notation] : investmentSheetNotations()) built.emplace(code, OfficialTree(notation));
        return built;
    }();
    const auto it = trees.find(sheet);
    // The sheet name comes from the calling code, not from user input, hence a StateError.
    if (it == trees.end()) throw core::StateError("no share statement tree for sheet " + std::string(sheet));
    return nestOrRefuse(it->second, values, sheet);
}

} // namespace etax
