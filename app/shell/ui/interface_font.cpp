#include "app/shell/ui/interface_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include "app/i18n/app_language.h"
#include "app/shell/failure.h"
#include "app/shell/ui/pdf_fonts.h"

namespace app {
namespace {

// Polishes again, parents before children, every widget of the window that
// is drawn under a style sheet, so that it takes up the font it inherits now.
void restyleForFont(QWidget* window) {
    QList<QWidget*> widgets{window};
    widgets += window->findChildren<QWidget*>(); // each before its children
    for (QWidget* widget : widgets) {
        if (!widget->testAttribute(Qt::WA_StyleSheet)) continue;
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

} // namespace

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
        families << "Noto Sans CJK JP" << "Noto Sans JP" << "IPAexGothic" << "Noto Sans CJK JP";
    } else if (language == "zh") {
        // The documents' Chinese faces, shipped with the program; the
        // system's of the same design where they could not be read.
        try {
            families << pdfFallbackFonts().front().family;
        } catch (...) {
            reportFailure("tolvek.ui", "registering the shipped Chinese face");
        }
        families << "Noto Sans CJK SC" << "Noto Sans SC";
    } else {
        families << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() << "Noto Sans CJK JP";
    }
    families << "Noto Color Emoji";
    families.removeDuplicates();
    font.setFamilies(families);
    return font;
}

void useInterfaceFont() {
    QApplication::setFont(interfaceFont(QApplication::font()));
    for (QWidget* window : QApplication::topLevelWidgets()) restyleForFont(window);
}

} // namespace app
