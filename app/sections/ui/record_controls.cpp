/*
 * Supplies the parts of dialogs whose structure changes while they are open: a container that
 * redraws its content from a callback, and a choice box, a labelled column, a heading and a
 * collapsible panel to put in it. A request to rebuild is queued; the redraw then builds a
 * complete new widget, swaps it for the old one and returns the focus by object name. A control
 * must therefore keep its name from one drawing to the next to keep the focus.
 */
#include "app/sections/ui/record_controls.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/ui/qt_text.h"

namespace app {

// The first drawing happens inside the constructor, so whatever build reads must be ready before
// the object is made.
RebuildingContent::RebuildingContent(Build build, QWidget* parent) : QWidget(parent), build_(std::move(build)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuildNow();
}

void RebuildingContent::rebuild() {
    // Several requests before the event loop turns give one redraw: three calls in one handler
    // queue a single timer.
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { rebuildNow(); });
}

void RebuildingContent::rebuildNow() {
    // Cleared before build_ runs, so a rebuild asked for during the drawing is queued again
    // instead of being dropped.
    pending_ = false;
    auto* next = new QWidget;
    auto* column = new QVBoxLayout(next);
    column->setContentsMargins(0, 0, 0, 0);
    build_(*column);
    setUpdatesEnabled(false);
    // The control the user was on is drawn anew: the focus goes back to it
    // rather than on to the dialog's buttons, where a key would close it.
    QString focused;
    if (QWidget* focus = window()->focusWidget(); focus && current_ && current_->isAncestorOf(focus))
        focused = focus->objectName();
    if (current_) {
        // Out of the tree at once, so lookups by name find only the new drawing.
        layout()->removeWidget(current_);
        current_->hide();
        current_->setParent(nullptr);
        // Not deleted on the spot: rebuildNow may be called directly from a signal of a control in
        // the old drawing, which must outlive its own handler.
        current_->deleteLater();
    }
    layout()->addWidget(next);
    current_ = next;
    // Shown now rather than on the layout's later turn: a hidden control
    // cannot take the focus.
    if (isVisible()) next->show();
    setUpdatesEnabled(true);
    if (!focused.isEmpty())
        if (auto* again = next->findChild<QWidget*>(focused)) again->setFocus();
}

QComboBox* newChoiceBox(const std::string& name, const std::vector<ChoiceItem>& items, const QString& current,
                        std::function<void(const QString& value)> chosen) {
    auto* box = new QComboBox;
    box->setObjectName(qs(name));
    box->setPlaceholderText(QStringLiteral("—"));
    for (const ChoiceItem& item : items) box->addItem(item.label, item.value);
    // findData gives -1 when no item has this value, which leaves the box empty with its
    // placeholder showing.
    box->setCurrentIndex(box->findData(current));
    // activated comes only from a choice by the user, so setting the index above, or on a redraw,
    // does not call chosen.
    QObject::connect(box, &QComboBox::activated, box, [box, chosen = std::move(chosen)](int index) {
        if (index >= 0) chosen(box->itemData(index).toString());
    });
    return box;
}

QWidget* labelledControl(const QString& label, QWidget* control) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(2);
    auto* title = new QLabel(label);
    title->setWordWrap(true);
    title->setBuddy(control);
    column->addWidget(title);
    column->addWidget(control);
    return box;
}

QLabel* newHeading(const QString& text) {
    auto* label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setWordWrap(true);
    return label;
}

// The toggle handler writes into expanded, so the caller's variable must outlive the panel and not
// move while it exists.
Collapsible newCollapsible(const QString& title, const std::string& name, bool& expanded) {
    auto* panel = new QWidget;
    panel->setObjectName(qs(name));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 4, 0, 4);
    auto* toggle = new QToolButton;
    toggle->setObjectName(qs(name + "-toggle"));
    toggle->setText(title);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setCheckable(true);
    toggle->setChecked(expanded);
    toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    toggle->setAutoRaise(true);
    auto* body = new QWidget;
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(12, 0, 0, 0);
    body->setVisible(expanded);
    column->addWidget(toggle);
    column->addWidget(body);
    QObject::connect(toggle, &QToolButton::toggled, body, [toggle, body, &expanded](bool open) {
        expanded = open;
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        body->setVisible(open);
    });
    return {panel, content};
}

} // namespace app
