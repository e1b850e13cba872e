/*
 * Measures how readable texts and icons are on a grabbed picture of the screen rather than from
 * palette values. For each widget that qualifies, drawnInks works out where its text or icon sits,
 * Measure turns that area into picture pixels through onScreen, and drawnContrast reads the
 * contrast from those pixels. Positions come from the live widgets, so the picture has to show
 * them as they stand during the call. Results are only recorded beside the least they need;
 * comparing the two is left to the caller.
 */
#include "drawn_contrast.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

namespace test {

namespace {

// Relative luminance, from 0 for black to 1 for white: each channel is made linear first, then
// weighted by how bright the eye finds it. The weights add up to 1.
double luminance(QColor colour) {
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

// Used to tell whether there is text at all and to name it in a result, so losing every ampersand,
// mnemonic or not, does no harm. Text of blanks alone comes out empty.
QString plain(QString text) {
    if (Qt::mightBeRichText(text)) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    return text.remove(QChar('&')).simplified();
}

std::string describe(const QWidget* widget, const QString& text) {
    const QString name = widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
    return (name + " \"" + text.left(40) + "\"").toStdString();
}

// WCAG's large text: 18 points, or 14 points bold.
bool largeText(const QFont& font) {
    // A font set in pixels reports no positive point size; at 96 dots per inch a pixel is 0.75
    // point, so 24 pixels count as 18 points.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    return points >= 18 || (font.weight() >= QFont::Bold && points >= 14);
}

// Ties one picture to the primary screen's geometry, so that widget areas can be looked up in it.
// It keeps a reference: the picture must outlive it.
class Measure {
public:
    Measure(const QImage& screen) : screen_(screen) {
        const QRect logical = QGuiApplication::primaryScreen()->geometry();
        origin_ = logical.topLeft();
        // Device pixels per logical pixel, taken from the widths and used for both axes: a picture
        // 2880 wide of a screen 1440 wide gives 2.
        ratio_ = double(screen.width()) / logical.width();
    }

    // Adds the ink of the area of the widget (its own coordinates) when the
    // area is shown at all.
    void add(QWidget* widget, QRect area, const QString& text, double least, std::vector<DrawnInk>& out) const {
        area &= widget->visibleRegion().boundingRect();
        if (area.width() < 4 || area.height() < 4) return;
        const QRect global = onScreen(widget, area).translated(-origin_);
        // Rounded inward so that no neighbouring pixel gets in and passes for ink. At a ratio of
        // 1.5, left 5 and width 10 become left 8 and width 14, ending at 22 where the true edge is
        // 22.5.
        const QRect device(int(std::ceil(global.left() * ratio_)), int(std::ceil(global.top() * ratio_)),
                           int(global.width() * ratio_) - 1, int(global.height() * ratio_) - 1);
        // A window may hang over the screen's edge, and pixels may only be read inside the
        // picture.
        const QRect inside = device & screen_.rect();
        if (inside.width() < 4 || inside.height() < 4) return;
        out.push_back({describe(widget, text), drawnContrast(screen_, inside), least});
    }

private:
    const QImage& screen_;
    QPoint origin_;
    double ratio_ = 1;
};

void addItemView(QAbstractItemView& view, const Measure& measure, std::vector<DrawnInk>& out) {
    QAbstractItemModel* model = view.model();
    if (!model) return;
    QWidget* viewport = view.viewport();
    // A table's headers are item views and child widgets too, so they arrive here on their own;
    // their texts are header data, not cells.
    if (auto* header = qobject_cast<QHeaderView*>(&view)) {
        for (int section = 0; section < std::min(header->count(), 20); ++section) {
            if (header->isSectionHidden(section)) continue;
            const QString text =
                plain(model->headerData(section, header->orientation(), Qt::DisplayRole).toString());
            if (text.isEmpty()) continue;
            const int at = header->sectionViewportPosition(section);
            const QRect cell = header->orientation() == Qt::Horizontal
                                   ? QRect(at, 0, header->sectionSize(section), viewport->height())
                                   : QRect(0, at, viewport->width(), header->sectionSize(section));
            measure.add(viewport, cell.adjusted(3, 2, -3, -2), text, largeText(header->font()) ? 3.0 : 4.5, out);
        }
        return;
    }
    // Only rows directly under the root index are read, at most 30 by 12, which bounds the work on
    // a large model.
    const QModelIndex root = view.rootIndex();
    for (int row = 0; row < std::min(model->rowCount(root), 30); ++row) {
        for (int column = 0; column < std::min(model->columnCount(root), 12); ++column) {
            const QModelIndex index = model->index(row, column, root);
            const QString text = plain(index.data(Qt::DisplayRole).toString());
            // A cell with a widget set on it is covered by that widget, which drawnInks visits by
            // itself.
            if (text.isEmpty() || view.indexWidget(index)) continue;
            // A cell scrolled out of the viewport gives an empty rectangle here, which add then
            // drops.
            const QRect cell = view.visualRect(index) & viewport->rect();
            measure.add(viewport, cell.adjusted(2, 1, -2, -1), text, largeText(view.font()) ? 3.0 : 4.5, out);
        }
    }
}

// A field's clear button, drawn only over typed text.
bool hiddenClearButton(const QAbstractButton* button) {
    // Qt keeps this button as a child of the field and gives its action the internal name compared
    // below; without the match, an empty field would report an icon that is not drawn.
    const auto* tool = qobject_cast<const QToolButton*>(button);
    const auto* field = qobject_cast<const QLineEdit*>(button->parentWidget());
    return tool && field && field->text().isEmpty() && tool->defaultAction() &&
           tool->defaultAction()->objectName() == QLatin1String("_q_qlineeditclearaction");
}

} // namespace

// The order of the colours does not matter. Black and white give 1.05 / 0.05 = 21, equal colours
// give 1, and the added 0.05 keeps the divisor above zero.
double contrastRatio(QColor a, QColor b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The area must lie within the picture; an empty one gives 1, as does an area of a single colour.
double drawnContrast(const QImage& picture, const QRect& area) {
    std::unordered_map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[picture.pixel(x, y) | 0xFF000000u];
    if (counts.empty()) return 1;
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    std::vector<std::pair<double, int>> inks;
    inks.reserve(counts.size());
    for (const auto& [pixel, count] : counts) inks.emplace_back(contrastRatio(QColor(background), QColor(pixel)), count);
    std::sort(inks.begin(), inks.end(), [](auto& a, auto& b) { return a.first > b.first; });
    // A stroke of a glyph is a few pixels at least.
    constexpr int stroke = 6;
    int seen = 0;
    // Walks from the strongest contrast down until six pixels are gathered. With 4 black pixels
    // and 3 dark grey ones on white, the count goes 4, then 7, so the grey's ratio is returned.
    for (const auto& [ratio, count] : inks) {
        seen += count;
        if (seen >= stroke) return ratio;
    }
    // Reached only when the whole area has fewer than six pixels.
    return inks.back().first;
}

QRect onScreen(const QWidget* widget, const QRect& inWidget) {
    const QWidget* top = widget->window();
    QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty())
        return {widget->mapToGlobal(inWidget.topLeft()), inWidget.size()};
    QGraphicsView* view = proxy->scene()->views().first();
    // From the widget to its page, through the proxy into the scene, then through the view's scale
    // and scroll to the screen.
    const auto global = [&](QPoint point) {
        const QPointF scene = proxy->mapToScene(QPointF(widget->mapTo(top, point)));
        return view->viewport()->mapToGlobal(view->mapFromScene(scene));
    };
    // QRect's bottom right is the last pixel inside, so the corner one past it is mapped and the
    // one taken off again. At double scale a width of 10 from 0 maps to 0 through 19, the full 20;
    // mapping pixel 9 itself would lose one.
    return {global(inWidget.topLeft()), global(inWidget.bottomRight() + QPoint(1, 1)) - QPoint(1, 1)};
}

QImage screenPicture() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

std::vector<DrawnInk> drawnInks(QWidget& root, const QImage& screen) {
    const Measure measure(screen);
    std::vector<DrawnInk> out;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    // findChildren leaves out root itself.
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        // Child dialogs and popups are windows of their own and are left out.
        if (!widget->isVisible() || !widget->isEnabled() || widget->window() != root.window()) continue;
        const double least = largeText(widget->font()) ? 3.0 : 4.5;
        // Keeps a frame or focus border out of the area, where its colour would count as ink.
        const QRect inner = widget->rect().adjusted(3, 3, -3, -3);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QString text = plain(label->text());
            // The raw text is searched for images because plain has already dropped the tags; a
            // picture's own colours would be taken for ink.
            if (!text.isEmpty() && label->pixmap().isNull() && !label->text().contains("<img"))
                measure.add(label, label->contentsRect(), text, least, out);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const QString text = plain(button->text());
            if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
                // A bare box or circle is skipped here, so it never reaches the icon case below.
                if (text.isEmpty()) continue;
                // The text only, right of the box or circle.
                const QStyle::PixelMetric box = qobject_cast<QCheckBox*>(button) ? QStyle::PM_IndicatorWidth
                                                                                  : QStyle::PM_ExclusiveIndicatorWidth;
                const int left = button->style()->pixelMetric(box, nullptr, button) +
                                 button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
                measure.add(button, button->rect().adjusted(left, 0, 0, 0), text, least, out);
            } else if (!text.isEmpty()) {
                measure.add(button, inner, text, least, out);
            } else if (!button->icon().isNull() && !hiddenClearButton(button)) {
                measure.add(button, inner, "(icon)", 3.0, out);
            }
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            // An empty field is skipped even if it shows a placeholder, and so is one that masks
            // its text.
            if (!field->text().isEmpty() && field->echoMode() == QLineEdit::Normal)
                measure.add(field, inner, field->text(), least, out);
        } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
            // The value, not the arrow beside it; an editable box's field is a line edit.
            if (!box->isEditable() && !box->currentText().isEmpty())
                measure.add(box, inner.adjusted(0, 0, -24, 0), box->currentText(), least, out);
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int tab = 0; tab < tabs->count(); ++tab) {
                const QString text = plain(tabs->tabText(tab));
                if (!text.isEmpty()) measure.add(tabs, tabs->tabRect(tab).adjusted(4, 4, -4, -4), text, least, out);
            }
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            // Picks the least itself, since a header may have another font than its table.
            addItemView(*view, measure, out);
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
            // The viewport is measured, not the whole widget, so scroll bars and frame stay out;
            // describe shortens the long text.
            if (!edit->toPlainText().isEmpty()) measure.add(edit->viewport(), edit->viewport()->rect(), edit->toPlainText(), least, out);
        } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
            if (!rich->toPlainText().isEmpty()) measure.add(rich->viewport(), rich->viewport()->rect(), rich->toPlainText(), least, out);
        }
    }
    return out;
}

} // namespace test
