#include "app/shell/ui/toolkit_translations.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <exception>

#include "app/i18n/app_language.h"
#include "app/shell/ui/pdf_fonts.h"
#include "app/shell/failure.h"
#include "core/log.h"

namespace app {

void useToolkitTranslations() {
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const AppLocale locale = AppLanguage::locale();
    if (locale.language == "en") return;
    const QLocale qtLocale(QString::fromStdString(locale.language + "_" + locale.country));
    auto* translator = new QTranslator;
    if (!translator->load(qtLocale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

QFont interfaceFont(const QFont& base) {
    QFont font = base;
    QStringList families;
    const std::string language = AppLanguage::selected();
    if (language == "ja") {
        try {
            families << pdfBaseFont().family;
        } catch (...) {
            reportFailure("tolvek.ui", "registering the shipped Japanese face");
        }
        families << "Noto Sans CJK JP" << "Noto Sans JP" << "IPAexGothic";
    } else if (language == "zh") {
        families << "Noto Sans CJK SC" << "Noto Sans SC";
    } else {
        families << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    families << "Noto Sans CJK JP" << "Noto Color Emoji";
    font.setFamilies(families);
    return font;
}

} // namespace app
