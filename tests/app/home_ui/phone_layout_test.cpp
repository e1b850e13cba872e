/*
 * Lays out the home's screens at 430 and 1600 pixels and reports texts that do not fit. The first
 * two tests go through screens, languages and widths on one living home, so each change of
 * language or size must lay out again what is already open. The third fills a ledger with large
 * amounts before the home opens and measures table cells against their text. Every check first
 * lets pending events run, since layouts settle there, and records misfits without stopping, so
 * one run lists them all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include "app/assets/ui/asset_editor.h"
#include "app/books/ui/finance_page.h"
#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "app/home/ui/accounting_app.h"
#include "app/home/ui/dashboard_view.h"
#include "app/reports/ui/reports_workspace_grid.h"
#include "support/data_root.h"
#include "support/layout_misfits.h"
#include "support/money_records.h"
#include "support/qt_app.h"

namespace {

class PhoneLayoutDataRoot : public TempDataRoot {
public:
    PhoneLayoutDataRoot() : TempDataRoot("phone-layout") {}
};

// How many lines the widgets take: those whose heights overlap share one.
int lineCount(std::vector<QWidget*> widgets) {
    // Each widget becomes a span from top to bottom in global coordinates, so widgets with
    // different parents can be compared. The pointers must not be null.
    std::vector<std::pair<int, int>> spans;
    for (const QWidget* widget : widgets) {
        const int top = widget->mapToGlobal(QPoint(0, 0)).y();
        spans.emplace_back(top, top + widget->height());
    }
    // Sorted by top, the spans need a single pass. With (0,30), (5,25) and (30,60), the first
    // opens line one, the second starts above 30 and shares it, and the third starts at 30 and
    // opens line two: touching edges do not count as overlap.
    std::sort(spans.begin(), spans.end());
    int lines = 0;
    int bottom = std::numeric_limits<int>::min();
    for (const auto& [top, end] : spans) {
        if (top >= bottom) ++lines;
        // The lowest edge so far is kept, because a short widget beside a tall one must not end
        // the line early.
        bottom = std::max(bottom, end);
    }
    return lines;
}

// The home's screens laid out at the phone preview's width and the
// desktop's, in the languages with the longest texts: the year and month
// selectors, the dashboard's heading and the history's filters wrap onto
// further lines instead of being cut or passing the edge.
TEST(PhoneLayout, EveryScreenFitsThePhoneAndTheDesktopInEveryLanguage) {
    qtApp();
    app::AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
    PhoneLayoutDataRoot root;
    app::AccountingHome home;
    home.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.loading(); }, 10000));
    // The business is saved through the home's own run, and the accounting is refreshed when that
    // is done. The wait below then holds until the home's books show the business, so no screen is
    // measured before it is there.
    ASSERT_TRUE(home.run([](app::Ledger& ledger) { ledger.saveBusiness({"Oficina Sakura", std::nullopt}); }, "x",
                         [&home] { home.refreshAccounting(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.books().business.has_value(); }, 10000));
    const auto settle = [] { drainEvents(); };
    // ADD_FAILURE does not leave the function, so a misfit in one language does not hide those in
    // the next. The text in front tells where it was, such as "vi at 430, section 2".
    const auto check = [&](const std::string& where) {
        settle();
        for (const std::string& misfit : misfits(home)) ADD_FAILURE() << where << ": " << misfit;
    };
    // Six languages at two widths, with four sections, the profile and the statement in each, make
    // 72 checks.
    for (const char* language : {"ja", "vi", "pt", "es", "en", "zh"}) {
        app::AppLanguage::select(language);
        for (const int width : {430, 1600}) {
            const std::string at = std::string(language) + " at " + std::to_string(width);
            home.resize(width, 720);
            for (const int section : {0, 1, 2, 3}) {
                home.chooseSection(section);
                check(at + ", section " + std::to_string(section));
            }
            home.editCompany();
            check(at + ", profile");
            // Each page is closed before the next screen, so that what is measured is the screen
            // named in the message.
            home.closePage();
            home.showInfo(app::AppInfo::finance);
            settle();
            auto* finance = home.findChild<app::FinancePage*>();
            ASSERT_NE(finance, nullptr);
            finance->setTab(app::FinancePage::statementTab);
            check(at + ", statement");
            home.closePage();
        }
    }

    // Narrower than the phone: the selectors stack.
    app::AppLanguage::select("vi");
    // The same home goes from wide to narrow, which shows that the filters wrap on a resize and
    // not just when first built. The wide count of 1 gives the narrow count its meaning: without
    // it, filters that were stacked all along would pass.
    home.resize(1600, 720);
    home.chooseSection(1);
    settle();
    QWidget* history = home.findChild<QWidget*>("history");
    const std::vector<QWidget*> filters{home.findChild<QComboBox*>("history-year"),
                                        home.findChild<QComboBox*>("history-activity-filter"),
                                        home.findChild<QComboBox*>("history-category-filter")};
    EXPECT_EQ(lineCount(filters), 1) << "side by side on the desktop";
    home.resize(430, 720);
    settle();
    EXPECT_GT(lineCount(filters), 1) << "the filters wrap on the phone";
    ASSERT_NE(history, nullptr);

    // A dashboard narrower than the window allows (a zoomed text, say): the
    // month goes under the title.
    app::DashboardView dashboard(home.context());
    dashboard.resize(240, 700);
    dashboard.show();
    settle();
    // Exactly two lines: the title and the month do not overlap in height. One line would mean
    // that they still stand side by side.
    EXPECT_EQ(lineCount({dashboard.findChild<QWidget*>("dashboard-overview-title"),
                         dashboard.findChild<QWidget*>("dashboard-month")}),
              2);
    for (const std::string& misfit : misfits(dashboard)) ADD_FAILURE() << "240 px: " << misfit;
}

// The asset, vehicle and report screens at the phone preview's width and the
// desktop's, in Portuguese and Japanese: no label cut or past the edge.
TEST(PhoneLayout, TheAssetVehicleAndReportScreensFitThePhoneAndTheDesktop) {
    qtApp();
    app::AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
    PhoneLayoutDataRoot root;
    app::AccountingHome home;
    home.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.loading(); }, 10000));
    ASSERT_TRUE(home.run([](app::Ledger& ledger) { ledger.saveBusiness({"Oficina Sakura", std::nullopt}); }, "x",
                         [&home] { home.refreshAccounting(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.books().business.has_value(); }, 10000));
    // These screens may still be at work when they open, so the check waits for the home first. If
    // the wait runs out, that is recorded and the screen is measured all the same.
    const auto check = [&](const std::string& where) {
        if (!QTest::qWaitFor([&] { return !home.busy(); }, 10000)) ADD_FAILURE() << where << ": still busy";
        drainEvents();
        for (const std::string& misfit : misfits(home)) ADD_FAILURE() << where << ": " << misfit;
    };
    for (const char* language : {"pt", "ja"}) {
        app::AppLanguage::select(language);
        for (const int width : {430, 1600}) {
            const std::string at = std::string(language) + " at " + std::to_string(width);
            home.resize(width, 720);
            home.showInfo(app::AppInfo::assets);
            // Makes sure that the page asked for is the one open; otherwise another screen could
            // be measured under this name.
            ASSERT_EQ(home.infoPage(), app::AppInfo::assets);
            check(at + ", assets");
            home.closePage();
            home.openVehicles();
            // The page may not exist when openVehicles returns, so it is waited for. The
            // workspaces below are treated the same way.
            ASSERT_TRUE(QTest::qWaitFor([&] { return home.vehiclesPage() != nullptr; }, 10000));
            check(at + ", vehicles");
            home.closePage();
            for (const int page : {0, 1, 2}) {
                home.showWorkspace(page);
                ASSERT_TRUE(QTest::qWaitFor([&] { return home.workspaceWidget() != nullptr; }, 10000));
                check(at + ", workspace " + std::to_string(page));
                home.closePage();
            }
            {
                // The asset editor with its sections open and its checks shown.
                app::Ledger ledger(root.folder() / "editor");
                // The editor works through a pointer to the ledger declared above it, so the
                // ledger must be destroyed after the editor, as the order of declaration ensures.
                app::AssetEditorInputs inputs;
                inputs.ledger = &ledger;
                inputs.year = 2026;
                app::AssetEditor editor(inputs, [] {});
                editor.resize(width, 720);
                editor.show();
                // Only the buttons that head a section are switched on, picked by the start of
                // their object name; other tool buttons are left alone.
                for (QToolButton* section : editor.findChildren<QToolButton*>()) {
                    if (section->objectName().startsWith("asset-section-")) section->setChecked(true);
                }
                // Saving with no field filled in brings out the form's checks, so their texts are
                // measured too.
                editor.save();
                drainEvents();
                for (const std::string& misfit : misfits(editor)) ADD_FAILURE() << at << ", asset editor: " << misfit;
            }
            for (const auto& [info, name] : {std::pair{app::AppInfo::filingWhite, "prepare white"},
                                            std::pair{app::AppInfo::filingBlue, "prepare blue"},
                                            std::pair{app::AppInfo::fiscalDetails, "fiscal data"}}) {
                home.showInfo(info);
                ASSERT_EQ(home.infoPage(), info);
                check(at + ", " + name);
                home.closePage();
            }
        }
    }
    // The language is chosen for the whole process, not for this home, so it would otherwise stay
    // Japanese for whatever test runs next.
    app::AppLanguage::select("pt");
}

// The cells whose text is wider than the cell that draws it: list and table
// cells (their text and margins against the cell's rectangle) and the
// monthly grids' amounts (bold, against their column).
std::vector<std::string> cutCells(QWidget& screen, int& measured) {
    // Works in two passes, because the monthly grids are not item views: first the cells of lists
    // and tables, then the grids' amounts. The result holds one line for each cut text; measured
    // grows with every cell compared and is not reset here, so a caller can add up several
    // screens.
    std::vector<std::string> cut;
    for (QAbstractItemView* view : screen.findChildren<QAbstractItemView*>()) {
        // Qt's headers are item views as well, and are left out so that only the cells themselves
        // are measured.
        if (!view->isVisible() || !view->model() || qobject_cast<QHeaderView*>(view)) continue;
        QAbstractItemModel& model = *view->model();
        // The room kept free on both sides of a cell's text. If the style gives 2, the margin is 2
        // * (2 + 1) = 6, so a text 95 pixels wide needs a cell of at least 101.
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        // Reads the rows directly under the view's root, up to 40 of them, which bounds the time
        // spent on long lists.
        for (int row = 0; row < std::min(model.rowCount(view->rootIndex()), 40); ++row) {
            for (int column = 0; column < model.columnCount(view->rootIndex()); ++column) {
                const QModelIndex index = model.index(row, column, view->rootIndex());
                const QString text = index.data(Qt::DisplayRole).toString();
                const QRect cell = view->visualRect(index);
                // Empty texts and cells without a rectangle have nothing to compare. A text with
                // line breaks is left out because its width would be taken as if it stood on one
                // line.
                if (text.isEmpty() || cell.isEmpty() || text.contains('\n')) continue;
                ++measured;
                // A cell may carry its own font, bold for instance, which needs more room than the
                // view's font would suggest.
                const QVariant font = index.data(Qt::FontRole);
                const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view->font());
                if (metrics.horizontalAdvance(text) + margin > cell.width())
                    cut.push_back(view->objectName().toStdString() + " \"" + text.toStdString() + "\" in " +
                                  std::to_string(cell.width()) + " px");
            }
        }
    }
    for (app::MonthlyGrid* grid : screen.findChildren<app::MonthlyGrid*>()) {
        if (!grid->isVisible()) continue;
        QFont bold = grid->font();
        bold.setBold(true);
        const QFontMetricsF metrics(bold);
        // The column's width less its padding is what an amount may fill. Each row is measured
        // over 13 columns, so a grid of 3 rows adds 39 to the count.
        const double room = grid->gridLayout().columnWidth - app::MonthlyGridLayout::cellPadding;
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 0; column < 13; ++column)
                if (++measured; metrics.horizontalAdvance(grid->valueText(row, column)) > room)
                    cut.push_back(grid->label(row).toStdString() + " \"" + grid->valueText(row, column).toStdString() +
                                  "\" in " + std::to_string(room) + " px");
    }
    return cut;
}

// At the phone's width the calculation tables, the reports, the statement
// and the finance page's lists show every amount whole, with amounts of
// millions.
TEST(PhoneLayout, AtThePhonesWidthEveryTableCellHoldsItsWholeText) {
    qtApp();
    app::AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
    app::AppLanguage::select("pt");
    PhoneLayoutDataRoot root;
    {
        app::Ledger ledger = app::Ledger::open();
        ledger.saveBusiness(app::Business{"Oficina Sakura", std::nullopt, app::Usage::commercial});
        ledger.saveAccount(app::accountOf(app::idOf("conta", 1), "Banco Azul", app::AccountKind::bank, 12'000'000));
        // Numbers the entries from 1 to 10: in each of the five months the sale takes the odd
        // number and the cost the even one. The month is added to the sale's amount, so January
        // has 20'710'001 and December 20'710'012, all of eight digits.
        int n = 0;
        for (const int month : {1, 4, 7, 10, 12}) {
            app::Entry sale = app::entryOf(++n, "Venda de veiculo", 20'710'000 + month, true,
                                           core::DateTime::local(2026, month, 5), app::idOf("conta", 1));
            sale.category = "売上（収入）金額";
            ledger.addEntry(sale);
            app::Entry cost = app::entryOf(++n, "Compra de pecas", 12'345'678, false,
                                           core::DateTime::local(2026, month, 9), app::idOf("conta", 1));
            cost.category = "仕入金額";
            ledger.addEntry(cost);
        }
    }
    app::AccountingHome home;
    // The width is set before the home is shown, so the screens are laid out for the phone from
    // the start and not shrunk from a wider window.
    home.resize(430, 720);
    home.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.loading() && !home.busy(); }, 20000));
    // Shared by all the checks below. A run that found no cells would report no cut text and seem
    // to pass, so the total must exceed 80 at the end; seven grid rows alone would give 7 * 13 =
    // 91.
    int measured = 0;
    const auto check = [&](const std::string& where) {
        if (!QTest::qWaitFor([&] { return !home.busy(); }, 20000)) ADD_FAILURE() << where << ": still busy";
        drainEvents();
        for (const std::string& cell : cutCells(home, measured)) ADD_FAILURE() << where << ": " << cell;
    };
    home.showInfo(app::AppInfo::finance);
    auto* finance = home.findChild<app::FinancePage*>();
    ASSERT_NE(finance, nullptr);
    // Item views on hidden tabs are skipped by cutCells, so each tab has to be brought to the
    // front for its own check.
    for (const int tab : {app::FinancePage::accountsTab, app::FinancePage::operationsTab, app::FinancePage::statementTab}) {
        finance->setTab(tab);
        check("finance " + std::to_string(tab));
    }
    home.closePage();
    for (const int page : {0, 1, 2}) {
        home.showWorkspace(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return home.workspaceWidget() != nullptr; }, 20000));
        check("workspace " + std::to_string(page));
        home.closePage();
    }
    for (const app::AppInfo info : {app::AppInfo::filingWhite, app::AppInfo::filingBlue, app::AppInfo::fiscalDetails}) {
        home.showInfo(info);
        check("prepare " + std::to_string(static_cast<int>(info)));
        home.closePage();
    }
    // The calculation tables' thirteen columns of each row and the statement's lines.
    EXPECT_GT(measured, 80);
}

} // namespace
