#include "app/shell/ui/program_style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QProxyStyle>
#include <QScrollBar>

#include "app/shell/ui/control_polish.h"

namespace app {
namespace {

// Whether a widget sits, through its parents, on a page drawn into a scene.
bool onScenePage(const QWidget* widget) {
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        if (up->graphicsProxyWidget()) return true;
    }
    return false;
}

class ProgramStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // A menu-like popup shows every item, past the window and the screen.
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        polishControl(widget);
        // A list popup of a control on a zoomed page is a window of its own,
        // but Qt hands its scrolling to the page's scene, so the popup would
        // keep the rows it first drew: it repaints whole after every scroll.
        // A list may be polished before it is put in its popup, or before its
        // control joins the page: where it stands is asked at each scroll.
        auto* list = qobject_cast<QAbstractItemView*>(widget);
        if (!list || list->property("repaintsOnScroll").toBool()) return;
        list->setProperty("repaintsOnScroll", true);
        for (QScrollBar* bar : {list->verticalScrollBar(), list->horizontalScrollBar()}) {
            QObject::connect(bar, &QScrollBar::valueChanged, list, [list] {
                if (list->window()->windowType() == Qt::Popup && onScenePage(list)) list->viewport()->update();
            });
        }
    }
    using QProxyStyle::polish;
};

} // namespace

void useProgramStyle() {
    if (dynamic_cast<ProgramStyle*>(QApplication::style())) return;
    // The proxy takes over the current style (and deletes it with itself).
    QApplication::setStyle(new ProgramStyle(QApplication::style()->name()));
}

} // namespace app
