/*
 * Keeps at most one Qt translator installed: a call removes the previous one before it loads the
 * catalogue for the current language.
 */
#include "app/shell/ui/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/i18n/app_language.h"

namespace app {

void useToolkitTranslations() {
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const AppLocale locale = AppLanguage::locale();
    // Qt's source texts are English, so having removed the old translator is enough here.
    if (locale.language == "en") return;
    const QLocale qtLocale(QString::fromStdString(locale.language + "_" + locale.country));
    auto* translator = new QTranslator;
    if (!translator->load(qtLocale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    // Remembered only after a successful load, so a failed one leaves nothing to remove next time.
    installed = translator;
}

} // namespace app
