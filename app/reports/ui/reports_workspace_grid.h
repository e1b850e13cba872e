#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/reports/monthly_grid_layout.h"

namespace app {

class TableViewport;

// The workspace's month-by-month grid: a pinned label column headed
// "Categoria" beside thirteen value columns that scroll sideways, started at
// the current month. Laid out again when its width changes the label column.
class MonthlyGrid : public QWidget {
    Q_OBJECT

public:
    MonthlyGrid(const QString& key, std::vector<MonthlyGridRow> rows, int currentMonth, QWidget* parent = nullptr);

    int rowCount() const { return static_cast<int>(rows_.size()); }
    QString label(int row) const;
    // Column 0 is January, 12 the year.
    QString valueText(int row, int column) const;
    const MonthlyGridLayout& gridLayout() const { return layout_; }
    TableViewport* viewport() const { return viewport_; }
    // The painted value columns and the pinned labels beside them.
    QWidget* valueColumns() const { return values_; }
    QWidget* labelColumn() const { return labels_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(int width);

    QString key_;
    std::vector<MonthlyGridRow> rows_;
    int currentMonth_;
    MonthlyGridLayout layout_;
    TableViewport* viewport_ = nullptr;
    QWidget* values_ = nullptr;
    QPointer<QWidget> labels_;
    int laidOutFor_ = -1;
};

} // namespace app
