#include "app/shell/balance_style.h"
#include "app/reports/ui/reports_workspace.h"
#include "app/reports/ui/reports_workspace_grid.h"
#include "app/shell/ui/table_viewport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>

#include "app/i18n/app_language.h"
#include "app/reports/report_entries.h"
#include "app/reports/ui/declaration_form.h"
#include "app/reports/ui/entry_lines.h"
#include "app/store/ui/page_context.h"
#include "support/painted_colour.h"
#include "support/qt_app.h"

namespace app {
namespace {

using L = DeclarationLine;
using test::bookEntry;

TEST(DeclarationFormTest, TappingAnAmountCopiesItsPlainDigits) {
    qtApp();
    AppLanguage::select("pt");
    DeclarationForm form(DeclarationSummary({bookEntry(false, 12'345, "仕入金額", 2026)}, 2026, {}));
    form.resize(900, 900);
    form.show();
    const auto& cells = form.canvas()->cells();
    const auto gross = std::find_if(cells.begin(), cells.end(), [](const GridCell& c) {
        return c.kind == GridCell::Kind::amount && c.line == L::grossResult;
    });
    ASSERT_NE(gross, cells.end());
    EXPECT_EQ(gross->text, "−¥ 12.345");
    // A pending manual line has nothing to tap.
    const auto badDebt = std::find_if(cells.begin(), cells.end(), [](const GridCell& c) {
        return c.kind == GridCell::Kind::amount && c.line == L::badDebt;
    });
    EXPECT_EQ(form.canvas()->amountAt(QPointF(badDebt->x + 5, badDebt->y + 5)), nullptr);

    bool sawDialog = false;
    QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        sawDialog = true;
        bool formula = false;
        for (auto* label : dialog->findChildren<QLabel*>())
            formula |= label->text().contains(QString::fromUtf8("Soma provisória com os valores disponíveis · ④－⑨"));
        EXPECT_TRUE(formula);
        auto* copy = dialog->findChild<QPushButton*>("declaration-copy-value");
        ASSERT_TRUE(copy);
        copy->click();
    });
    QTest::mouseClick(form.canvas(), Qt::LeftButton, {}, QPoint(int(gross->x + 20), int(gross->y + 20)));
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(QApplication::clipboard()->text(), "-12345");
}

// The grid by keyboard: Tab enters it on an amount, the arrows move from
// amount to amount, Return opens the value as a tap does, and Tab and
// Shift+Tab leave it for the controls around it.
TEST(DeclarationFormTest, TheKeyboardWalksTheAmountsAndLeavesTheGrid) {
    qtApp();
    AppLanguage::select("pt");
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Antes"));
    before->setObjectName("before");
    auto* form = new DeclarationForm(
        DeclarationSummary({bookEntry(true, 500'000, "売上（収入）金額", 2026), bookEntry(false, 12'345, "仕入金額", 2026)}, 2026, {}));
    auto* after = new QPushButton(QStringLiteral("Depois"));
    after->setObjectName("after");
    column->addWidget(before);
    column->addWidget(form);
    column->addWidget(after);
    window.resize(900, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    StatementGridCanvas* canvas = form->canvas();
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };
    before->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->hasFocus(); }, 2000)) << "Tab does not reach the grid";
    const GridCell* first = canvas->currentAmount();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->line, L::sales);
    // A screen reader reads the grid by name and the line the keyboard is on.
    EXPECT_FALSE(canvas->accessibleName().isEmpty());
    EXPECT_TRUE(canvas->accessibleDescription().contains(QString::fromStdString(first->text)))
        << canvas->accessibleDescription().toStdString();
    // The current amount is drawn with the focus colour around it.
    const QImage drawn = canvas->grab().toImage();
    bool ringed = false;
    for (int dx = 0; dx < 6; ++dx)
        ringed |= drawn.pixelColor(int(first->x) + dx, int(first->y + first->height / 2)) ==
                  canvas->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_TRUE(ringed) << "the current amount is not marked";

    // Down walks the amounts below, never one without a value to tap.
    std::vector<L> walked;
    for (int i = 0; i < 12; ++i) {
        key(Qt::Key_Down);
        ASSERT_NE(canvas->currentAmount(), nullptr);
        walked.push_back(*canvas->currentAmount()->line);
        EXPECT_TRUE(canvas->currentAmount()->value.has_value());
    }
    EXPECT_NE(std::find(walked.begin(), walked.end(), L::purchases), walked.end());
    while (canvas->currentAmount()->line != L::purchases) key(Qt::Key_Up);

    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        sawDialog = true;
        dialog->findChild<QPushButton*>("declaration-copy-value")->click();
    });
    key(Qt::Key_Return);
    EXPECT_TRUE(sawDialog) << "Return did not open the amount";
    EXPECT_EQ(QApplication::clipboard()->text(), "12345");

    // The window manager gives the window back its activation (the
    // offscreen test platform has none to do it).
    if (!QApplication::activeWindow()) window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->hasFocus(); }, 2000)) << "the keyboard is not back on the grid";
    key(Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return after->hasFocus(); }, 2000)) << "Tab stays in the grid";
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas->hasFocus(); }, 2000));
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }, 2000)) << "Shift+Tab stays in the grid";
}

TEST(ReportsWorkspaceTest, TablesCarryBalancesAndTheDeclarationListsEntriesToReview) {
    qtApp();
    AppLanguage::select("pt");
    const int thisYear = core::DateTime::nowLocal().year();
    const std::vector<Entry> cash{bookEntry(true, 100, "売上（収入）金額", thisYear - 1),
                                  bookEntry(false, 30, "雑費", thisYear - 1),
                                  bookEntry(true, 50, "売上（収入）金額", thisYear, 3)};
    ReportsWorkspace tables(WorkspacePage::tables, cash, [](const Entry&) { return std::string("Loja"); },
                            [](const Entry& e) { return e.category.value_or("?"); }, {}, cash);
    tables.waitForFigures();
    EXPECT_EQ(tables.year(), thisYear);
    auto* flow = tables.findChild<MonthlyGrid*>("grid-cash-flow");
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->valueText(0, 0), QString::fromUtf8("¥ 70"));   // balance before January
    EXPECT_EQ(flow->valueText(4, 12), QString::fromUtf8("¥ 120")); // balance after December
    EXPECT_FALSE(tables.findChild<MonthlyGrid*>("grid-expense")); // no expense this year

    tables.chooseYear(thisYear - 1);
    tables.waitForFigures();
    auto* expense = tables.findChild<MonthlyGrid*>("grid-expense");
    ASSERT_TRUE(expense);
    EXPECT_EQ(expense->label(0), QString::fromUtf8("雑費"));

    // The books read again: the chosen year stays and the tables show them.
    std::vector<Entry> reread = cash;
    reread.push_back(bookEntry(true, 400, "売上（収入）金額", thisYear - 2));
    tables.setBooks(reread, [](const Entry&) { return std::string("Loja"); }, reread, {}, {});
    tables.waitForFigures();
    EXPECT_EQ(tables.year(), thisYear - 1);
    flow = tables.findChild<MonthlyGrid*>("grid-cash-flow");
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->valueText(0, 0), QString::fromUtf8("¥ 400")); // the earlier year now carried in
    EXPECT_GE(tables.yearChoice()->findData(thisYear - 2), 0);

    std::vector<Entry> books = cash;
    books.push_back(bookEntry(false, 9, std::nullopt, thisYear));
    int historyYear = 0;
    ReportsWorkspace declaration(WorkspacePage::declaration, books, [](const Entry&) { return std::string(); },
                                 [](const Entry&) { return std::string("Sem classificação fiscal"); },
                                 [&](int year) { historyYear = year; }, cash);
    declaration.waitForFigures();
    EXPECT_TRUE(declaration.findChild<DeclarationForm*>());
    auto* open = declaration.findChild<QPushButton*>("workspace-open-history");
    ASSERT_TRUE(open);
    open->click();
    EXPECT_EQ(historyYear, thisYear);
}

// The declaration page shows the statement of the regime the year's
// declaration was filed under: the blue one keeps the family workers' pay off
// its lines, so nothing is left there to review; without a declaration it is
// the white one.
TEST(ReportsWorkspaceTest, TheDeclarationPageFollowsTheFiledRegime) {
    qtApp();
    AppLanguage::select("pt");
    const int thisYear = core::DateTime::nowLocal().year();
    const std::vector<Entry> books{bookEntry(true, 900'000, "売上（収入）金額", thisYear),
                                   bookEntry(false, 90'000, "専従者給与", thisYear)};
    const auto headings = [](QWidget& page) {
        std::vector<std::string> found;
        for (auto* label : page.findChildren<QLabel*>())
            if (label->text().contains(QString::fromUtf8("（一般用）"))) found.push_back(label->text().toStdString());
        return found;
    };
    struct Case {
        const char* draft;
        const char* heading;
        bool toReview;
    };
    for (const Case& c : {Case{nullptr, "収支内訳書（一般用） · Modelo geral", true},
                          Case{R"({"input":{"extra":{}}})", "収支内訳書（一般用） · Modelo geral", true},
                          Case{R"({"input":{"extra":{"extensions2026":{"aoiro":{"deduction":650000}}}}})",
                               "青色申告決算書（一般用） · Modelo geral", false}}) {
        SCOPED_TRACE(c.heading);
        // The home reads the year's regime with the books and hands it over.
        std::set<int> blueYears;
        if (c.draft && declarationRegime(core::Json::parse(c.draft)) == TaxRegime::blue) blueYears.insert(thisYear);
        ReportsWorkspace page(WorkspacePage::declaration, books, [](const Entry&) { return std::string(); },
                              [](const Entry& e) { return e.category.value_or("?"); }, {}, books);
        page.setBlueReturnYears(blueYears);
        page.waitForFigures();
        const std::vector<std::string> expected{c.heading};
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page.working() && headings(page) == expected; }, 10000))
            << (headings(page).empty() ? "" : headings(page).front());
        EXPECT_EQ(page.findChild<QWidget*>("workspace-unclassified") != nullptr, c.toReview);
    }
}

// The way into the preparation, the page's main action, shows its whole text
// with room around it in every language, at a desktop width and at a phone's.
TEST(ReportsWorkspaceTest, ThePrepareButtonShowsItsWholeText) {
    qtApp();
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    const int thisYear = core::DateTime::nowLocal().year();
    const std::vector<Entry> books{bookEntry(true, 900'000, "売上（収入）金額", thisYear)};
    for (const char* language : {"pt", "ja", "en", "es", "vi", "zh"}) {
        AppLanguage::select(language);
        for (const int width : {1000, 360}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(width));
            ReportsWorkspace page(WorkspacePage::declaration, books, [](const Entry&) { return std::string(); },
                                  [](const Entry& e) { return e.category.value_or("?"); }, {}, books);
            page.setOpenDeclaration([] {});
            page.resize(width, 900);
            page.show();
            page.waitForFigures();
            QApplication::processEvents();
            auto* button = page.findChild<QPushButton*>("workspace-prepare");
            ASSERT_NE(button, nullptr);
            const int text = button->fontMetrics().horizontalAdvance(button->text());
            // Room on each side of the text: it never touches the button's edge.
            EXPECT_GE(button->width() - text, 2 * 8) << button->text().toStdString();
            EXPECT_GE(button->width(), button->sizeHint().width());
        }
    }
    AppLanguage::select("pt");
}

// The tables' grids: a pinned "Categoria" column beside thirteen columns of
// one width of at least 112, started at the current month; a long label
// wraps into a taller row; a negative month sits on pale red.
TEST(ReportsWorkspaceTest, GridsPinTheirLabelsAndStartAtTheCurrentMonth) {
    qtApp();
    AppLanguage::select("pt");
    const core::DateTime now = core::DateTime::nowLocal();
    const int thisYear = now.year();
    const std::string longLabel = "Uma atividade de nome muito comprido que não cabe numa linha só da coluna";
    const std::vector<Entry> cash{bookEntry(true, 50, "売上（収入）金額", thisYear, 1),
                                  bookEntry(false, 80, "雑費", thisYear, 2)};
    for (const int width : {430, 1600}) {
        ReportsWorkspace tables(WorkspacePage::tables, cash, [&](const Entry&) { return longLabel; },
                                [](const Entry& e) { return e.category.value_or("?"); }, {}, cash);
        tables.resize(width, 900);
        tables.show();
        tables.waitForFigures();
        auto* flow = tables.findChild<MonthlyGrid*>("grid-cash-flow");
        auto* income = tables.findChild<MonthlyGrid*>("grid-income");
        ASSERT_TRUE(flow && income);
        ASSERT_TRUE(QTest::qWaitFor([&] { return flow->viewport()->isVisible() && flow->width() > 0; }, 5000));
        drainEvents();
        const MonthlyGridLayout& layout = flow->gridLayout();
        EXPECT_GE(layout.columnWidth, 112) << width;
        EXPECT_NEAR(layout.labelWidth, std::min(222.0, 0.43 * flow->width()), 1) << width;
        EXPECT_GT(income->gridLayout().rowHeights[0], 46) << "the long label wraps at " << width;
        EXPECT_EQ(flow->label(3), "Resultado");
        EXPECT_EQ(flow->valueText(3, 1), QString::fromUtf8("−¥ 80"));
        // The current month is the first value column seen, as far as the grid scrolls.
        TableViewport* view = flow->viewport();
        const int wanted = qRound(layout.startOffset(now.month()));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return view->horizontalOffset() == std::min(wanted, view->topScrollBar()->maximum());
        }, 5000)) << width << ": at " << view->horizontalOffset() << " of " << view->topScrollBar()->maximum();
        if (width == 430) {
            EXPECT_TRUE(view->overflows());
        }
        // The label column heads "Categoria" on its own blue; February's loss on pale red.
        ASSERT_TRUE(flow->labelColumn());
        EXPECT_EQ(flow->labelColumn()->width(), qCeil(layout.labelWidth));
        EXPECT_TRUE(paintsColour(*flow->labelColumn(), QColor(0xE4, 0xED, 0xF5), 2));
        EXPECT_TRUE(paintsColour(*flow->valueColumns(), QColor::fromRgba(negativeBalanceBackground), 2));
        EXPECT_FALSE(paintsColour(*income->valueColumns(), QColor::fromRgba(negativeBalanceBackground), 2));
    }
    AppLanguage::select("ja");
    ReportsWorkspace tables(WorkspacePage::tables, cash, [&](const Entry&) { return longLabel; },
                            [](const Entry& e) { return e.category.value_or("?"); }, {}, cash);
    tables.waitForFigures();
    EXPECT_EQ(tables.findChild<MonthlyGrid*>("grid-cash-flow")->label(0), QString::fromStdString(app::tr("Saldo anterior")));
    AppLanguage::select("pt");
}

// The home's links to the three pages show each page's drawn icon.
TEST(WorkspaceIconTest, DrawsThePageInTheTint) {
    qtApp();
    for (const auto page : {WorkspacePage::tables, WorkspacePage::reports, WorkspacePage::declaration}) {
        const QImage image = WorkspaceIcon(page).image(QColor(0x16, 0x3E, 0x63), 24);
        ASSERT_EQ(image.size(), QSize(24, 24));
        int inked = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 128) {
                    ++inked;
                    // Within the rounding of a half-covered pixel.
                    EXPECT_LE(std::abs(pixel.red() - 0x16) + std::abs(pixel.green() - 0x3E) + std::abs(pixel.blue() - 0x63), 6);
                }
            }
        EXPECT_GT(inked, 40) << int(page);
        EXPECT_LT(inked, 300) << "lines, not a filled shape";
        // The sheet's folded corner: the top-right is empty on the sheets, inked on the grid.
        EXPECT_EQ(image.pixelColor(20, 3).alpha() > 128, page == WorkspacePage::tables) << int(page);
    }
}

// The sums are worked out on a worker: the page shows its progress bar
// until they are known, and only the sums of the last change are shown.
TEST(ReportsWorkspaceTest, TheSumsAreWorkedOutOffTheUiThreadAndTheLastChangeWins) {
    qtApp();
    AppLanguage::select("pt");
    const int thisYear = core::DateTime::nowLocal().year();
    const std::vector<Entry> cash{bookEntry(true, 100, "売上（収入）金額", thisYear - 1),
                                  bookEntry(true, 50, "売上（収入）金額", thisYear, 3)};
    std::atomic<bool> release{false};
    std::atomic<bool> onUiThread{false};
    const auto label = [&](const Entry&) {
        if (QThread::currentThread() == qApp->thread()) onUiThread = true;
        while (!release) std::this_thread::yield();
        return std::string("Loja");
    };
    ReportsWorkspace tables(WorkspacePage::tables, cash, label, label, {}, cash);
    EXPECT_TRUE(tables.working());
    EXPECT_TRUE(tables.findChild<QProgressBar*>("workspace-progress"));
    EXPECT_FALSE(tables.findChild<MonthlyGrid*>("grid-cash-flow"));

    // The books change and a year is chosen while the first sums are held.
    std::vector<Entry> reread = cash;
    reread.push_back(bookEntry(true, 400, "売上（収入）金額", thisYear - 2));
    tables.setBooks(reread, label, reread, {}, {});
    tables.chooseYear(thisYear - 1);
    release = true;
    tables.waitForFigures();
    finishWorkers(); // the earlier builds end too
    EXPECT_FALSE(onUiThread);
    EXPECT_FALSE(tables.working());
    EXPECT_FALSE(tables.findChild<QProgressBar*>("workspace-progress"));
    EXPECT_EQ(tables.year(), thisYear - 1);
    auto* flow = tables.findChild<MonthlyGrid*>("grid-cash-flow");
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->valueText(0, 0), QString::fromUtf8("¥ 400")) << "the books read again";
    EXPECT_GE(tables.yearChoice()->findData(thisYear - 2), 0);
}

// A report is worked out on the worker too; one whose sums cannot be made
// says so in a notice instead of ending the program.
TEST(ReportsWorkspaceTest, AReportIsWorkedOutOffTheUiThreadAndAFailureIsANotice) {
    qtApp();
    AppLanguage::select("pt");
    const int thisYear = core::DateTime::nowLocal().year();
    std::atomic<bool> release{false};
    std::atomic<bool> onUiThread{false};
    const auto label = [&](const Entry& e) {
        if (QThread::currentThread() == qApp->thread()) onUiThread = true;
        while (!release) std::this_thread::yield();
        return e.category.value_or("?");
    };
    const std::vector<Entry> cash{bookEntry(true, 100, "売上（収入）金額", thisYear, 3),
                                  bookEntry(false, 30, "雑費", thisYear, 3)};
    std::vector<std::string> notices;
    ReportsWorkspace reports(WorkspacePage::reports, cash, label, label, {}, cash);
    reports.setPageContext(PageContext{nullptr, nullptr, [&](const QString& t) { notices.push_back(t.toStdString()); }});
    reports.generate(ReportFilter{thisYear, 3});
    EXPECT_TRUE(reports.working());
    EXPECT_TRUE(reports.findChild<QProgressBar*>("workspace-progress"));
    EXPECT_FALSE(reports.canExport());
    release = true;
    reports.waitForFigures();
    EXPECT_FALSE(onUiThread);
    ASSERT_TRUE(reports.report());
    EXPECT_EQ(reports.report()->size(), 2u);
    EXPECT_EQ(reports.findChild<QLabel*>("report-result")->text(), QString::fromUtf8("Resultado ¥ 70"));
    EXPECT_FALSE(paintsColour(*reports.findChild<QLabel*>("report-result"), QColor::fromRgba(negativeBalanceColour)));
    EXPECT_TRUE(reports.canExport());

    const std::int64_t half = std::numeric_limits<std::int64_t>::max() / 2 + 1;
    const std::vector<Entry> huge{bookEntry(true, half, "売上（収入）金額", thisYear, 3),
                                  bookEntry(true, half, "売上（収入）金額", thisYear, 3)};
    reports.setBooks(huge, label, huge, {}, {});
    reports.generate(ReportFilter{thisYear, 3});
    reports.waitForFigures();
    EXPECT_FALSE(reports.working());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.back(), "Confira o valor em ienes inteiros.");
    EXPECT_TRUE(reports.findChild<QPushButton*>("report-monthly")->isEnabled()) << "the page is free again";
}

// A year with thousands of entries to review, or a report of thousands of
// lines, is one painted list as tall as its rows: the page scrolls, and it
// holds no widget per entry.
TEST(ReportsWorkspaceTest, ThousandsOfEntriesAreRowsNotWidgets) {
    qtApp();
    AppLanguage::select("pt");
    const int thisYear = core::DateTime::nowLocal().year();
    constexpr int count = 5000;
    std::vector<Entry> books;
    for (int i = 0; i < count; ++i) {
        books.push_back(bookEntry(i % 2 == 1, 1'000 + i, i % 2 ? std::optional<std::string>("Outra conta") : std::nullopt,
                                  thisYear, 3, 1 + i % 28));
        books.back().description = "Lançamento " + std::to_string(i);
        books.back().contact = i % 2 ? std::optional<std::string>("Cliente") : std::nullopt;
    }
    const auto categoryOf = [](const Entry& e) { return e.category.value_or("Sem classificação fiscal"); };

    ReportsWorkspace declaration(WorkspacePage::declaration, books, [](const Entry&) { return std::string(); },
                                 categoryOf, {}, books);
    declaration.resize(900, 700);
    declaration.show();
    declaration.waitForFigures();
    QApplication::processEvents();
    EXPECT_LT(declaration.findChildren<QWidget*>().size(), 200);
    auto* review = declaration.findChild<QListView*>("workspace-unclassified");
    ASSERT_TRUE(review);
    const QAbstractItemModel& rows = *review->model();
    ASSERT_EQ(rows.rowCount(), count);
    const auto text = [&](int row, int role) { return rows.data(rows.index(row, 0), role).toString(); };
    EXPECT_EQ(text(0, Qt::DisplayRole), "Lançamento 0");
    EXPECT_EQ(text(0, EntryLinesModel::SubtitleRole), "Sem classificação fiscal");
    EXPECT_EQ(text(0, EntryLinesModel::AmountRole), QString::fromUtf8("¥ 1.000"));
    EXPECT_EQ(text(4999, EntryLinesModel::SubtitleRole), "Outra conta");
    EXPECT_EQ(text(4999, EntryLinesModel::AmountRole), QString::fromUtf8("¥ 5.999"));
    // All rows shown (the last one's spacing below left to the page).
    const int row = review->sizeHintForRow(0);
    EXPECT_GT(review->height(), count * row - row / 2);
    EXPECT_LE(review->height(), count * row);
    EXPECT_EQ(review->verticalScrollBar()->maximum(), 0) << "the page scrolls, not the list";
    EXPECT_EQ(review->focusPolicy(), Qt::NoFocus) << "its rows are read, not clicked";
    QWidget* around = review->parentWidget();
    while (around && !qobject_cast<QScrollArea*>(around)) around = around->parentWidget();
    auto* page = qobject_cast<QScrollArea*>(around);
    ASSERT_TRUE(page);
    ASSERT_GT(page->verticalScrollBar()->maximum(), 0);
    const QPoint at = review->viewport()->rect().center();
    QWheelEvent wheel(at, review->viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Left to the widgets around (a synthetic event stops here).
    QApplication::sendEvent(review->viewport(), &wheel);
    EXPECT_FALSE(wheel.isAccepted()) << "a wheel over the rows scrolls the page";
    EXPECT_EQ(review->verticalScrollBar()->value(), 0);

    ReportsWorkspace reports(WorkspacePage::reports, books, [](const Entry&) { return std::string(); }, categoryOf,
                             {}, books);
    reports.resize(900, 700);
    reports.show();
    reports.generate(ReportFilter{thisYear, 3});
    reports.waitForFigures();
    QApplication::processEvents();
    EXPECT_LT(reports.findChildren<QWidget*>().size(), 200);
    auto* lines = reports.findChild<QListView*>("report-lines");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->model()->rowCount(), count);
    // The rows follow the report's order, with the details of an entry.
    const QModelIndex first = lines->model()->index(0, 0);
    EXPECT_EQ(first.data().toString().toStdString(), reports.report()->front().description);
    EXPECT_EQ(first.data(EntryLinesModel::SubtitleRole).toString(),
              QString::fromStdString("02/03/" + std::to_string(thisYear) + " · Receita · Cliente · Outra conta"));
    EXPECT_GT(lines->height(), (count - 1) * lines->sizeHintForRow(0));
    EXPECT_EQ(lines->verticalScrollBar()->maximum(), 0);
}

} // namespace
} // namespace app

namespace app {
namespace {

// With TOLVEK_KEEP_PDFS set, pictures of the workspace pages in Portuguese and
// Japanese go to that folder, to look at.
TEST(ReportsWorkspaceTest, PicturesOfThePagesWhenAsked) {
    const char* folder = std::getenv("TOLVEK_KEEP_PDFS");
    if (!folder) GTEST_SKIP() << "TOLVEK_KEEP_PDFS not set";
    qtApp();
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    const int year = core::DateTime::nowLocal().year();
    std::vector<Entry> books;
    for (int m = 1; m <= 12; ++m) {
        books.push_back(bookEntry(true, 180'000 + 1000 * m, "売上（収入）金額", year, m));
        books.push_back(bookEntry(false, 60'000, "仕入金額", year, m));
        books.push_back(bookEntry(false, 8'000, m % 2 ? "水道光熱費" : "通信費", year, m));
    }
    books.push_back(bookEntry(false, 3'000, std::nullopt, year, 4));
    books.push_back(bookEntry(true, 500'000, "売上（収入）金額", year - 1, 6));
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        for (auto page : {WorkspacePage::tables, WorkspacePage::declaration}) {
            ReportsWorkspace view(page, books, [](const Entry&) { return std::string("Oficina"); },
                                  [](const Entry& e) { return e.category.value_or("Sem classificação fiscal"); }, {},
                                  books);
            view.resize(1100, 1700);
            view.show();
            view.waitForFigures();
            QApplication::processEvents();
            EXPECT_FALSE(view.working()) << "the picture shows the figures, not the progress";
            const QString file = QString::fromLocal8Bit(folder) + QStringLiteral("/workspace-%1-%2.png")
                                                                      .arg(int(page))
                                                                      .arg(QString::fromLatin1(language));
            EXPECT_TRUE(view.grab().save(file)) << file.toStdString();
        }
    }
    AppLanguage::select("pt");
}

} // namespace
} // namespace app
