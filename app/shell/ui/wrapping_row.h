#pragma once

#include <QLayout>
#include <QList>

namespace app {

// A row of controls that wraps onto further lines when the width runs out,
// each line starting at the left.
class WrappingRow : public QLayout {
public:
    explicit WrappingRow(QWidget* parent = nullptr, int spacing = 8);
    ~WrappingRow() override;

    // The space between lines, when it differs from the space between items.
    void setLineSpacing(int spacing) { lineGap_ = spacing; }
    // Items centred on the height of their line instead of at its top.
    void setCentred(bool centred) { centred_ = centred; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in rect (only measures with apply false); answers
    // the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int gap_;
    int lineGap_;
    bool centred_ = false;
};

} // namespace app
