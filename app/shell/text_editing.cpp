#include "app/shell/text_editing.h"

namespace app {

EditingValue applyFormatters(const Formatters& formatters, const EditingValue& oldValue, EditingValue value) {
    for (const auto& formatter : formatters) {
        value = formatter->formatEditUpdate(oldValue, value);
    }
    return value;
}

} // namespace app
