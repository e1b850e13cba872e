/*
 * Turns a JSON value into the date of a conversion, refusing non-text and unparsable text with the
 * same bilingual message.
 */
#include "app/store/asset_lifecycle.h"

#include "core/errors.h"
#include "app/i18n/refusal.h"

namespace app {

core::CivilDate conversionEventDate(const core::Json& value) {
    if (value.is_string()) {
        if (const auto date = core::parseDateOnly(value.get_ref<const std::string&>())) {
            return *date;
        }
    }
    throw Refusal("Data da conversão inválida / 転用日を確認してください。");
}

} // namespace app
