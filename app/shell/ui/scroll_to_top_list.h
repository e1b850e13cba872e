#pragma once

#include <QList>
#include <QMargins>
#include <QScrollArea>

class QPropertyAnimation;
class QToolButton;

namespace app {

// The standard page list: its children in a column, with a button that
// brings the list back to the top once it is scrolled far enough.
class ScrollToTopList : public QScrollArea {
    Q_OBJECT

public:
    ScrollToTopList(QMargins insets, const QList<QWidget*>& children, QWidget* parent = nullptr);

    QToolButton* backToTopButton() const { return button_; }
    bool buttonShown() const { return shown_; }
    void scrollToTop();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scrolled();
    void placeButton();

    QToolButton* button_;
    QPropertyAnimation* animation_;
    bool shown_ = false;
};

} // namespace app
