#pragma once

#include <QScrollArea>

namespace app {

// A vertical scroll area for one child (dialog bodies) whose scrollbar is
// always shown, with room beside the child so the bar never covers it.
class VisibleScroll : public QScrollArea {
    Q_OBJECT

public:
    explicit VisibleScroll(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    // How tall the child is when the area is width wide: wrapped texts take
    // fewer lines there than at the narrow width of their own size hint.
    int contentHeightAt(int width) const;

private:
    QWidget* child_;
};

} // namespace app
