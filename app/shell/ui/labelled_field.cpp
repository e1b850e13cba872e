/*
 * Stacks a label over a control and derives its size hints from both, taking the height from the
 * layout at the chosen width.
 */
#include "app/shell/ui/labelled_field.h"

#include <algorithm>

#include <QLabel>
#include <QVBoxLayout>

namespace app {

LabelledField::LabelledField(QLabel* label, QWidget* control, QWidget* parent)
    : QWidget(parent), label_(label), control_(control) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    label->setWordWrap(true);
    column->addWidget(label);
    column->addWidget(control);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize LabelledField::sizeHint() const {
    // Measured on one line, since a wrapping QLabel suggests a narrower shape itself. A text 80
    // wide with margin 0 over a control 60 wide gives 82.
    const int text = label_->fontMetrics().horizontalAdvance(label_->text()) + 2 * label_->margin() + 2;
    const int width = std::max(text, control_->sizeHint().width());
    return {width, heightForWidth(width)};
}

QSize LabelledField::minimumSizeHint() const {
    // The label is left out, so the item can shrink to the control's minimum while the text wraps.
    const int width = control_->minimumSizeHint().width();
    return {width, heightForWidth(width)};
}

} // namespace app
