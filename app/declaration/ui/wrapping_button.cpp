/*
 * Builds a push button out of labels in a layout, so that a long caption can wrap. LayoutButton
 * answers the size questions of Qt from its layout, or from QPushButton while none is set;
 * WrappingButton fills that layout and changes it through its setters.
 */
#include "app/declaration/ui/wrapping_button.h"

#include <QHBoxLayout>
#include <QLabel>

namespace app {

LayoutButton::LayoutButton(QWidget* parent) : QPushButton(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize LayoutButton::sizeHint() const { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }

QSize LayoutButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint(); }

int LayoutButton::heightForWidth(int width) const {
    return layout() ? layout()->totalHeightForWidth(width) : QPushButton::heightForWidth(width);
}

WrappingButton::WrappingButton(QWidget* parent) : LayoutButton(parent), icon_(new QLabel), text_(new QLabel) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    text_->setWordWrap(true);
    // The button takes the clicks; its labels only show.
    for (QLabel* label : {icon_, text_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon_->hide();
}

// The caption lives in the label, so the button's own text() stays as it was. updateGeometry makes
// the parent layout ask for the size again.
void WrappingButton::setWrappedText(const QString& text) {
    text_->setText(text);
    updateGeometry();
}

QString WrappingButton::wrappedText() const { return text_->text(); }

// A null icon hides its label, so the caption gets that space.
void WrappingButton::setLeadingIcon(const QIcon& icon) {
    icon_->setPixmap(icon.pixmap(iconSize()));
    icon_->setVisible(!icon.isNull());
    updateGeometry();
}

} // namespace app
