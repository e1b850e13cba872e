#include "app/shell/ui/program_style.h"

#include <QApplication>
#include <QProxyStyle>

namespace app {
namespace {

class ProgramStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // A menu-like popup shows every item, past the window and the screen.
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void useProgramStyle() {
    if (dynamic_cast<ProgramStyle*>(QApplication::style())) return;
    // The proxy takes over the current style (and deletes it with itself).
    QApplication::setStyle(new ProgramStyle(QApplication::style()->name()));
}

} // namespace app
