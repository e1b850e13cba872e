#pragma once

#include <QPushButton>

class QLabel;

namespace app {

// A push button whose text wraps to the width it gets, so a long two-line
// caption does not hold the page wider than a phone.
class WrappingButton : public QPushButton {
public:
    explicit WrappingButton(QWidget* parent = nullptr);

    void setWrappedText(const QString& text);
    QString wrappedText() const;
    void setLeadingIcon(const QIcon& icon);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QLabel* icon_;
    QLabel* text_;
};

} // namespace app
