#pragma once

#include <QWidget>

#include "app/home/dashboard.h"

class QComboBox;
class QGridLayout;
class QLabel;

namespace app {

class HomeContext;
class AnnualChart;
class MetricsPanel;

// Section 0's figures: the month overview, and in the wide layout the
// annual chart beside the new entry form.
class DashboardView : public QWidget {
    Q_OBJECT

public:
    explicit DashboardView(HomeContext& home, QWidget* parent = nullptr);
    ~DashboardView() override;

    // The entry form goes under the overview (narrow) or to its left (wide).
    void setEntryForm(QWidget* form);
    void setWide(bool wide);
    bool wide() const { return wide_; }

    const MonthOverview& overview() const { return overview_; }
    const AnnualFigures& annual() const { return annual_; }
    QComboBox* monthList() const { return month_; }

private:
    void refresh();
    void retranslate();
    void arrange();

    HomeContext& home_;
    bool wide_ = false;
    MonthOverview overview_;
    AnnualFigures annual_;
    QWidget* entryForm_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QWidget* overviewCard_ = nullptr;
    QWidget* chartCard_ = nullptr;
    QLabel* overviewTitle_ = nullptr;
    QComboBox* month_ = nullptr;
    MetricsPanel* metrics_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* chartTitle_ = nullptr;
    AnnualChart* chart_ = nullptr;
    QLabel* legend_ = nullptr;
    std::size_t languageListener_ = 0;
};

} // namespace app
