#pragma once

#include <QPushButton>

class QLabel;

namespace app {

// A push button drawn by the labels of its own layout: it is as large as
// they need, so wrapped lines are never cut by the button's own text size.
class LayoutButton : public QPushButton {
public:
    explicit LayoutButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
};

// A push button whose text wraps to the width it gets, so a long two-line
// caption does not hold the page wider than a phone.
class WrappingButton : public LayoutButton {
public:
    explicit WrappingButton(QWidget* parent = nullptr);

    void setWrappedText(const QString& text);
    QString wrappedText() const;
    void setLeadingIcon(const QIcon& icon);

private:
    QLabel* icon_;
    QLabel* text_;
};

} // namespace app
