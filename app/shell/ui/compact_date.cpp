/*
 * Writes a moment's local day in the short format of the program's language.
 */
#include "app/shell/ui/compact_date.h"

#include <QLocale>

#include "app/i18n/app_language.h"
#include "app/shell/ui/date_picker.h"

namespace app {

QString compactDate(const core::DateTime& moment) {
    const AppLocale locale = AppLanguage::locale();
    // Language "pt" with country "BR" gives "pt_BR"; without a country, just "pt".
    const std::string name = locale.country.empty() ? locale.language : locale.language + "_" + locale.country;
    return QLocale(QString::fromStdString(name)).toString(localDay(moment), QLocale::ShortFormat);
}

} // namespace app
