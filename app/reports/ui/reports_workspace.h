#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/reports/report_data.h"
#include "app/reports/workspace_page.h"
#include "app/store/fixed_asset.h"

class QComboBox;
class QVBoxLayout;

namespace app {

// One page of the reports workspace over the commercial books: the monthly
// calculation tables, or the year's statement grid with the entries still
// to classify. Reads and writes no records itself.
class ReportsWorkspace : public QWidget {
    Q_OBJECT

public:
    using EntryLabel = std::function<std::string(const Entry&)>;

    ReportsWorkspace(WorkspacePage page, std::vector<Entry> entries, EntryLabel activityLabel, EntryLabel categoryLabel,
                     std::function<void(int)> showHistory, std::vector<Entry> cashEntries,
                     std::vector<FixedAsset> assets = {}, QWidget* parent = nullptr);

    WorkspacePage page() const { return page_; }
    int year() const { return filter_.year; }
    void chooseYear(int year);
    QComboBox* yearChoice() const { return yearChoice_; }

private:
    void rebuild();
    void buildTables(QVBoxLayout* column);
    void buildDeclaration(QVBoxLayout* column);

    WorkspacePage page_;
    std::vector<Entry> entries_;
    EntryLabel activityLabel_, categoryLabel_;
    std::function<void(int)> showHistory_;
    std::vector<Entry> cashEntries_;
    std::vector<FixedAsset> assets_;
    ReportFilter filter_;
    QComboBox* yearChoice_ = nullptr;
    QWidget* body_ = nullptr;
};

// The years the workspace's year choice offers, newest first.
std::vector<int> workspaceYears(const std::vector<Entry>& entries, const std::vector<Entry>& cashEntries,
                                const std::vector<FixedAsset>& assets = {});

} // namespace app
