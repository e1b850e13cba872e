#pragma once

#include <QWidget>

class QLabel;

namespace app {

// A label over its control, as one item of a wrapping row: as wide as the
// label's text or the control, whichever is wider, so the label shows whole
// wherever the row has room, and wraps onto more lines only when the row is
// narrower than the text.
class LabelledField : public QWidget {
public:
    LabelledField(QLabel* label, QWidget* control, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel* label_;
    QWidget* control_;
};

} // namespace app
