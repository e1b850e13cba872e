#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QIcon>
#include <QImage>
#include <QWidget>

#include "app/reports/preparation_rules.h"
#include "app/reports/rental_section.h"
#include "app/reports/report_data.h"
#include "app/reports/ui/entry_lines.h"
#include "app/reports/workspace_page.h"
#include "app/store/business.h"
#include "app/store/entry_list.h"
#include "app/store/fixed_asset.h"
#include "app/store/vehicles.h"
#include "app/store/ui/latest_work.h"
#include "app/store/ui/page_context.h"

class QComboBox;
class QVBoxLayout;

namespace app {

// One page of the reports workspace over the commercial books: the monthly
// calculation tables, the cash-flow report of a filter (saved or printed as
// PDF), or the year's statement grid with the entries still to classify and
// the way into the preparation. Reads and writes no records itself; the
// entries it is given are shared with the caller, never copied. The sums a
// page shows are worked out off the UI thread whenever the books, the year
// or the language change; the page shows its progress bar meanwhile.
class ReportsWorkspace : public QWidget {
    Q_OBJECT

public:
    using EntryLabel = std::function<std::string(const Entry&)>;

    ReportsWorkspace(WorkspacePage page, EntryList entries, EntryLabel activityLabel, EntryLabel categoryLabel,
                     std::function<void(int)> showHistory, EntryList cashEntries,
                     std::vector<FixedAsset> assets = {}, std::vector<Vehicle> vehicles = {},
                     QWidget* parent = nullptr);

    ~ReportsWorkspace() override;

    WorkspacePage page() const { return page_; }
    // The year shown: the newest of the books until one is chosen (known
    // once the first sums are).
    int year() const { return filter_.year; }
    // Whether the sums of the page are still being worked out.
    bool working() const;
    // Waits for the sums being worked out and shows them (tests, benchmarks).
    void waitForFigures();
    void chooseYear(int year);
    QComboBox* yearChoice() const { return yearChoice_; }

    // The books read again by the home screen: the pages show them, the
    // chosen year, filter and generated report stay.
    void setBooks(EntryList entries, EntryLabel activityLabel, EntryList cashEntries,
                  std::vector<FixedAsset> assets, std::vector<Vehicle> vehicles);

    // The years whose return is a blue one (青色申告): the assets of those
    // years are figured under the blue return's rules, as the return does.
    void setBlueReturnYears(std::set<int> years);
    // The rental sections of the years' returns: their income, linked
    // expenses and assets' charges leave the business figures, as the
    // return moves them to 不動産所得.
    void setRentalSections(std::map<int, RentalSection> sections);

    // The business heads the PDFs; the page context (its store) is handed on
    // to the preparation only.
    void setBusiness(Business business);
    void setPageContext(PageContext context);
    // The declaration entry's way to the declaration page of the return.
    void setOpenDeclaration(std::function<void()> open) { openDeclaration_ = std::move(open); }

    // The reports page.
    const ReportFilter& filter() const { return filter_; }
    const std::optional<std::vector<Entry>>& report() const { return report_; }
    // Works the report of the filter out off the UI thread (working() meanwhile).
    void generate(const ReportFilter& filter);
    void chooseFilters();
    void outputReport(bool print);
    bool canExport() const { return !busy_ && !generating_ && report_ && !report_->empty(); }

private:
    struct Figures;
    // Works the page's sums out again; the page follows once they are known.
    void refigure();
    void showFigures(std::shared_ptr<Figures> figures);
    void rebuild();
    void buildTables(QVBoxLayout* column);
    void buildReports(QVBoxLayout* column);
    void buildDeclaration(QVBoxLayout* column);
    void openPreparation();
    void notice(const std::string& text);

    WorkspacePage page_;
    EntryList entries_;
    EntryLabel activityLabel_, categoryLabel_;
    std::function<void(int)> showHistory_;
    std::function<void()> openDeclaration_;
    EntryList cashEntries_;
    std::vector<FixedAsset> assets_;
    // The vehicle records of the books: an operation of any other vehicle
    // counts nowhere.
    std::vector<Vehicle> vehicles_;
    std::set<int> blueReturnYears_;
    std::map<int, RentalSection> rentalSections_;
    Business business_;
    PageContext context_;
    ReportFilter filter_;
    // Whether the year was chosen (or a report generated) before the first sums arrived.
    bool yearChosen_ = false;
    std::shared_ptr<Figures> figures_;
    // Only the sums of the newest books, year and language are shown.
    LatestWork figuresWork_;
    std::optional<std::vector<Entry>> report_;
    // The report's rows and totals, made with it.
    std::vector<EntryLine> reportLines_;
    std::int64_t reportIncome_ = 0, reportExpense_ = 0;
    bool generating_ = false;
    bool busy_ = false;
    int currentMonth_ = 1;
    QComboBox* yearChoice_ = nullptr;
    QWidget* body_ = nullptr;
};

// The drawn icon of a workspace page, for the home's links to it: its line
// drawing tinted in the given colour, crisp at every size asked for.
class WorkspaceIcon {
public:
    explicit WorkspaceIcon(WorkspacePage page) : page_(page) {}
    WorkspacePage page() const { return page_; }
    QIcon icon(const QColor& tint) const;
    QImage image(const QColor& tint, int size) const;

private:
    WorkspacePage page_;
};

// The years the workspace's year choice offers, newest first.
std::vector<int> workspaceYears(const std::vector<Entry>& entries, const std::vector<Entry>& cashEntries,
                                const std::vector<FixedAsset>& assets = {});

} // namespace app
