#pragma once

#include <optional>
#include <vector>

#include <QWidget>

#include "app/reports/report_data.h"
#include "app/reports/statement_grid.h"

namespace app {

// The grid itself, drawn at its fixed logical size; a tap on an amount opens
// the line's value dialog. By keyboard one amount is the current one: the
// arrows move it, Return or Space opens its dialog as a tap does, and Tab
// leaves the grid.
class StatementGridCanvas : public QWidget {
    Q_OBJECT

public:
    explicit StatementGridCanvas(const DeclarationSummary& summary, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const std::vector<GridCell>& cells() const { return cells_; }
    // The amount cell under a point, when it holds a value.
    const GridCell* amountAt(QPointF point) const;
    // The amount the keyboard is on, null when the grid has none to tap.
    const GridCell* currentAmount() const;

signals:
    void amountTapped(DeclarationLine line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void moveCurrent(int dx, int dy);
    void showCurrent();

    const DeclarationSummary& summary_;
    std::vector<GridCell> cells_;
    std::optional<std::size_t> current_;
};

// The year's white-return statement as an on-screen replica of the form,
// in a viewport that scrolls sideways; follows the language.
class DeclarationForm : public QWidget {
    Q_OBJECT

public:
    explicit DeclarationForm(DeclarationSummary summary, QWidget* parent = nullptr);
    StatementGridCanvas* canvas() const { return canvas_; }
    // The value dialog of a line (modal).
    void showValue(DeclarationLine line);

private:
    DeclarationSummary summary_;
    StatementGridCanvas* canvas_;
};

} // namespace app
