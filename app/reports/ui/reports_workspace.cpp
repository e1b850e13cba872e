/*
 * Shows one bookkeeping page at a time (cash-flow report, annual tables or declaration) with sums
 * worked out on a worker from copies of the books. refigure() empties figures_, redraws the page
 * in its waiting state and starts the work; showFigures() takes the result and brings the page up
 * to date. A null figures_ therefore means that work is under way. A finished report lives in
 * report_ and its companion members, apart from figures_, so it outlasts later calculations.
 * Button and year choices that redraw the page are queued, because rebuild() discards the very
 * widgets that sent the signal.
 */
#include "app/reports/ui/reports_workspace.h"

#include <set>

#include <QComboBox>
#include <QPainter>
#include <QSvgRenderer>
#include <QCoreApplication>
#include <QProgressBar>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/assets/asset_report.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/program_icons.h"
#include "app/i18n/formats.h"
#include "app/i18n/refusal.h"
#include "app/reports/cash_flow_report.h"
#include "app/reports/fiscal_view.h"
#include "app/reports/report_pdf.h"
#include "app/reports/report_years.h"
#include "app/store/entry_view.h"
#include "app/store/finance.h"
#include "app/reports/ui/layout_clearing.h"
#include "app/reports/ui/declaration_form.h"
#include "app/reports/ui/entry_lines.h"
#include "app/reports/ui/report_filter_dialog.h"
#include "app/reports/ui/report_output.h"
#include "app/reports/ui/reports_workspace_grid.h"
#include "app/reports/ui/tax_preparation.h"
#include "app/shell/ui/balance_style.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/shell/ui/wrapping_row.h"
#include "app/shell/ui/notices.h"
#include "app/shell/ui/pdf_document.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/failure.h"
#include "app/store/ledger.h"
#include "core/log.h"

namespace app {
namespace {

// The content reference is overwritten with the new card's layout, so one variable can serve
// several cards in turn. Anything added to it must come after the call for its own card. The frame
// has no parent until the caller puts it into a layout.
QFrame* card(const std::string& title, QVBoxLayout*& content) {
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    content = new QVBoxLayout(frame);
    auto* heading = new QLabel(qs(title));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    content->addWidget(heading);
    return frame;
}

// Twelve months and the year, one row a label, or the text of a year without any.
QWidget* monthlyGrid(const std::string& key, const LabelledAmounts& rows, int currentMonth,
                     const std::vector<std::optional<std::int64_t>>& annual = {}) {
    if (rows.empty()) return new QLabel(qs(app::tr("Nenhum lançamento no ano.")));
    return new MonthlyGrid(qs(key), monthlyGridRows(rows, annual), currentMonth);
}

} // namespace

// Uses the drawing as a mask: the SVG is painted on a transparent image, then SourceIn replaces
// its colours with the tint while keeping its opacity, smooth edges included. Without the first
// fill the image would start with undefined pixels.
QImage WorkspaceIcon::image(const QColor& tint, int size) const {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer svg(QByteArray::fromStdString(workspaceIconSvg(page_)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
    return image;
}

QIcon WorkspaceIcon::icon(const QColor& tint) const {
    QIcon icon;
    // The sizes are 24 times 1, 2 and 3, so a 24-pixel icon has a matching pixmap at each of those
    // display scales.
    for (const int size : {24, 48, 72}) icon.addPixmap(QPixmap::fromImage(image(tint, size)));
    return icon;
}

std::vector<int> workspaceYears(const std::vector<Entry>& entries, const std::vector<Entry>& cashEntries,
                                const std::vector<FixedAsset>& assets) {
    // The set removes duplicates and the reversed order puts the newest year first. Entries in
    // 2023 and 2024 with an asset whose useDate is in 2019 give 2024, 2023, 2019; the years
    // between are not filled in.
    std::set<int, std::greater<>> years;
    for (int year : reportYears(entries)) years.insert(year);
    for (int year : reportYears(cashEntries)) years.insert(year);
    for (const auto& asset : assets) years.insert(static_cast<int>(asset.useDate.year()));
    return {years.begin(), years.end()};
}

// The sums of one page over the books, for one year.
struct ReportsWorkspace::Figures {
    // The year the sums stand for: the chosen one, or else the first that reportYears gives.
    int year = 0;
    std::vector<int> years;
    std::optional<AnnualTable> table;             // the tables
    std::optional<MonthlyAmounts> assetsMonthly;  // the tables, with assets
    std::optional<DeclarationSummary> summary;    // the declaration; handed to its form once
    // The cash-flow report asked for, with its rows and totals.
    std::optional<std::vector<Entry>> report;
    // Display texts in the order of the report's rows, made on the worker so that the page only
    // has to show them. These and the two totals mean something only while report has a value.
    std::vector<EntryLine> reportLines;
    std::int64_t reportIncome = 0, reportExpense = 0;
    // Why the sums could not be worked out (the page then shows what it has).
    std::string failure;
};

ReportsWorkspace::ReportsWorkspace(WorkspacePage page, EntryList entries, EntryLabel activityLabel,
                                   EntryLabel categoryLabel, std::function<void(int)> showHistory,
                                   EntryList cashEntries, std::vector<FixedAsset> assets,
                                   std::vector<Vehicle> vehicles, QWidget* parent)
    : QWidget(parent), page_(page), entries_(std::move(entries)), activityLabel_(std::move(activityLabel)),
      categoryLabel_(std::move(categoryLabel)), showHistory_(std::move(showHistory)),
      cashEntries_(std::move(cashEntries)), assets_(std::move(assets)), vehicles_(std::move(vehicles)) {
    setObjectName("reports-workspace");
    // Local month from 1 to 12, read once here; the grids and the monthly report filter both use
    // it.
    currentMonth_ = core::DateTime::nowLocal().month();
    setFocusPolicy(Qt::StrongFocus);
    auto* print = new QShortcut(QKeySequence::Print, this);
    connect(print, &QShortcut::activated, this, [this] {
        // The shortcut exists on every page, so the page is tested here; printing makes sense only
        // where there is a report.
        if (page_ == WorkspacePage::reports && canExport()) outputReport(true);
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* holder = new QWidget;
    auto* centred = new QHBoxLayout(holder);
    body_ = new QWidget;
    body_->setMaximumWidth(1200);
    centred->addWidget(body_);
    outer->addWidget(new ScrollToTopList(QMargins(), {holder}));
    // The layout installs itself on body_. rebuild() fetches it again with a static_cast to
    // QVBoxLayout, so a layout of another type here would break that cast.
    new QVBoxLayout(body_);
    // The labels in the sums follow the language too.
    new LanguageScope(this, [this] { refigure(); });
    // Comes last because it calls rebuild(), which needs body_ and its layout.
    refigure();
}

// A build still running works on copies only: the page does not wait for it.
ReportsWorkspace::~ReportsWorkspace() = default;

// An exception caught while working out the sums still delivers a Figures with a failure text, so
// working() turns false and waitForFigures() ends in that case too.
bool ReportsWorkspace::working() const { return !figures_; }

// Waits in the event loop: the build runs on the worker.
void ReportsWorkspace::waitForFigures() {
    while (working()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void ReportsWorkspace::refigure() {
    // Must go before rebuild(), which decides by figures_ whether to show the progress bar or the
    // content.
    figures_.reset();
    rebuild();
    // A build still running goes on with its own copies; nothing waits for it
    // and its result is dropped.
    std::optional<int> year;
    // Only a chosen year is passed on. A year that merely came from an earlier calculation is left
    // out, so that new books can lead to another one.
    if (yearChosen_) year = filter_.year;
    std::optional<ReportFilter> reportFilter;
    // generating_ stays set until a result arrives. If the books or the language change while a
    // report is being worked out, the new run carries the same filter and the report is not lost
    // with the dropped result.
    if (generating_) reportFilter = filter_;
    // The first lambda runs on the worker and must not touch the page, so it holds copies of the
    // members instead of this. The two label functions are called there as well and therefore have
    // to work off the UI thread.
    figuresWork_.start(
        [page = page_, entries = entries_, cash = cashEntries_, assets = assets_, vehicles = vehicles_,
         blueYears = blueReturnYears_, rentals = rentalSections_, activityLabel = activityLabel_, categoryLabel = categoryLabel_, year,
         reportFilter] {
            auto figures = std::make_shared<Figures>();
            // front() needs reportYears to give at least one year, even for empty books. That year
            // is also among figures->years, since workspaceYears takes in the same list, so the
            // year box can select it.
            figures->year = year ? *year : reportYears(entries).front();
            figures->years = workspaceYears(entries, cash, assets);
            const bool blue = blueYears.contains(figures->year);
            std::optional<RentalSection> rental;
            // A year without a section of its own leaves rental empty.
            if (const auto found = rentals.find(figures->year); found != rentals.end()) rental = found->second;
            try {
                if (reportFilter) {
                    // The report draws on the cash entries, as the annual table does, while the
                    // declaration works from the other entry list.
                    figures->report = cashFlowReport(cash, *reportFilter);
                    figures->reportLines.reserve(figures->report->size());
                    const std::string incomeText = app::tr("Receita"), expenseText = app::tr("Despesa");
                    for (const Entry& entry : *figures->report) {
                        // Binds to one of the two sums, so a single addition serves both sides: an
                        // income of 500 and expenses of 200 and 100 end as 500 and 300.
                        std::int64_t& total = entry.isIncome ? figures->reportIncome : figures->reportExpense;
                        total = addYen(total, entry.amount);
                        std::string details = reportDate(entry.date) + " · " + (entry.isIncome ? incomeText : expenseText);
                        // An absent or empty contact is left out together with its separator, so
                        // the line never shows two dots in a row.
                        if (entry.contact && !entry.contact->empty()) details += " · " + *entry.contact;
                        details += " · " + categoryLabel(entry);
                        figures->reportLines.push_back({qs(entry.description), qs(details), qs(yen(entry.amount))});
                    }
                }
                if (page == WorkspacePage::tables) {
                    // One label function serves both halves of the table: income is grouped by
                    // activity, expenses by category.
                    figures->table.emplace(cash, figures->year, [&](const Entry& entry) {
                        return entry.isIncome ? activityLabel(entry) : categoryLabel(entry);
                    });
                    if (!assets.empty()) {
                        // The captured assets are const inside this lambda, so erasing needs a
                        // copy. Assets that the year's rental section takes charge of are removed
                        // and do not appear in the business distribution.
                        std::vector<FixedAsset> business = assets;
                        std::erase_if(business, [&](const FixedAsset& asset) { return rentalTakesCharge(rental, asset); });
                        figures->assetsMonthly = AssetInventoryReport(business, blue, entries, figures->year).monthly();
                    }
                } else if (page == WorkspacePage::declaration) {
                    // The asset book's depreciation counts only when no asset has a problem.
                    const auto view = FiscalView::ofBooks(assets, entries, vehicles, figures->year, blue, rental);
                    const AssetInventoryReport& report = view->assetReport();
                    // Stays empty when there are no assets or the asset report is incomplete; the
                    // depreciation line then gets no value from here.
                    ManualValues manual;
                    if (!assets.empty() && report.complete())
                        manual[DeclarationLine::depreciation] = view->businessDepreciation();
                    // The statement lines of the year's regime: a blue return
                    // carries the family workers' pay off them.
                    figures->summary.emplace(view->preparationStatement(), manual);
                }
            } catch (...) {
                // The exception is turned into text here and travels with the figures. Partly
                // finished results are dropped so that none is shown as complete, but year and
                // years stay, which keeps the year box usable for trying another year.
                figures->failure = reportFailure("tolvek.reports", "working out the report figures",
                                                 app::tr("Não foi possível atualizar a contabilidade na tela."));
                figures->table.reset();
                figures->assetsMonthly.reset();
                figures->summary.reset();
                figures->report.reset();
            }
            return figures;
        },
        [this](std::shared_ptr<Figures> figures) { showFigures(std::move(figures)); });
}

// Ends a calculation in one of three ways: a failure is told and the page redrawn, a finished
// report moves into the page's own members, and plain sums only refresh what depends on them.
void ReportsWorkspace::showFigures(std::shared_ptr<Figures> figures) {
    if (!figures) return;
    // Takes over the worker's year when none was chosen, so that filter_ always names the year of
    // the figures on show. It must happen before rebuild(), which selects that year in the box.
    if (!yearChosen_) filter_.year = figures->year;
    figures_ = std::move(figures);
    if (!figures_->failure.empty()) {
        notice(figures_->failure);
        // Cleared before rebuild(), or the reports page would go on showing its progress bar with
        // the buttons disabled.
        generating_ = false;
        rebuild();
        return;
    }
    if (figures_->report) {
        report_ = std::move(figures_->report);
        reportLines_ = std::move(figures_->reportLines);
        reportIncome_ = figures_->reportIncome;
        reportExpense_ = figures_->reportExpense;
        // Moving out of an optional leaves it holding an emptied value, so it is reset to say that
        // the report has been handed over.
        figures_->report.reset();
        generating_ = false;
        rebuild();
        return;
    }
    if (page_ == WorkspacePage::reports) {
        // Its report stays as it is: only the buttons that waited follow.
        for (const char* name : {"report-filter", "report-monthly"}) {
            // generating_ needs no test: a run that was asked for a report has returned above,
            // with a report or a failure. Only an export in progress can still hold these buttons
            // back.
            if (auto* button = findChild<QPushButton*>(QString::fromLatin1(name))) button->setEnabled(!busy_);
        }
        return;
    }
    rebuild();
}

// Needs no new sums: business_ goes only into the PDF document and the preparation dialog.
void ReportsWorkspace::setBusiness(Business business) { business_ = std::move(business); }

// Recalculates on each call, without comparing. A chosen year stays chosen, and a report already
// on show keeps its rows until another is generated.
void ReportsWorkspace::setBooks(EntryList entries, EntryLabel activityLabel, EntryList cashEntries,
                                std::vector<FixedAsset> assets, std::vector<Vehicle> vehicles) {
    entries_ = std::move(entries);
    activityLabel_ = std::move(activityLabel);
    cashEntries_ = std::move(cashEntries);
    assets_ = std::move(assets);
    vehicles_ = std::move(vehicles);
    refigure();
}

void ReportsWorkspace::setBlueReturnYears(std::set<int> years) {
    // An equal set changes no sum, so the page is spared a redraw and a new calculation.
    if (years == blueReturnYears_) return;
    blueReturnYears_ = std::move(years);
    refigure();
}

void ReportsWorkspace::setRentalSections(std::map<int, RentalSection> sections) {
    // Compared for the same reason as the blue return years: equal sections leave the page
    // untouched.
    if (sections == rentalSections_) return;
    rentalSections_ = std::move(sections);
    refigure();
}

void ReportsWorkspace::setPageContext(PageContext context) { context_ = std::move(context); }

void ReportsWorkspace::notice(const std::string& text) {
    // Callers pass text that is already translated. A handler in the context takes precedence over
    // a notice posted on the page itself.
    if (context_.notice)
        context_.notice(qs(text));
    else
        postNotice(this, qs(text));
}

void ReportsWorkspace::chooseYear(int year) {
    // Replaces the whole filter, so month, side, activity and category fall back to no
    // restriction. yearChosen_ then makes refigure() pass this year to the worker.
    filter_ = ReportFilter{year};
    yearChosen_ = true;
    refigure();
}

// Throws away everything in body_ and builds it again from the current state. Pointers to the
// page's widgets hold only until the next call, which is why yearChoice_ is cleared or replaced on
// each path.
void ReportsWorkspace::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(body_->layout());
    discardLayoutContents(column);
    auto* title = new QLabel(qs(workspaceTitle(page_)));
    QFont headline = title->font();
    headline.setPointSizeF(headline.pointSizeF() * 1.6);
    title->setFont(headline);
    column->addWidget(title);

    if (page_ == WorkspacePage::reports) {
        yearChoice_ = nullptr;
        buildReports(column);
        column->addStretch();
        return;
    }
    if (!figures_) {
        yearChoice_ = nullptr;
        auto* progress = new QProgressBar;
        progress->setObjectName("workspace-progress");
        // A range from 0 to 0 makes Qt show a busy indicator without a percentage.
        progress->setRange(0, 0);
        progress->setMaximumWidth(240);
        column->addWidget(progress);
        column->addStretch();
        return;
    }
    auto* yearLabel = new QLabel(qs(app::tr("Ano")));
    column->addWidget(yearLabel);
    yearChoice_ = new QComboBox;
    yearChoice_->setObjectName("workspace-year");
    yearChoice_->setFixedWidth(170);
    // The year is stored as an int in the item data, and the findData call below has to search
    // with the same type.
    for (int year : figures_->years) yearChoice_->addItem(QString::number(year), year);
    yearChoice_->setCurrentIndex(yearChoice_->findData(filter_.year));
    // activated comes only from the user's own choice, so setting the index above starts no
    // calculation.
    connect(yearChoice_, &QComboBox::activated, this, [this](int index) {
        const int year = yearChoice_->itemData(index).toInt();
        // The year is read before queueing, because the box may be gone when the call runs.
        // Calling chooseYear() directly would discard the box in the middle of its own signal.
        QMetaObject::invokeMethod(this, [this, year] { chooseYear(year); }, Qt::QueuedConnection);
    });
    column->addWidget(yearChoice_);
    if (page_ == WorkspacePage::declaration)
        buildDeclaration(column);
    else
        buildTables(column);
    column->addStretch();
}

void ReportsWorkspace::buildTables(QVBoxLayout* column) {
    if (!figures_->table) return; // could not be worked out (said in a notice)
    const AnnualTable& table = *figures_->table;
    QVBoxLayout* content = nullptr;
    column->addWidget(card(app::tr("Receitas por atividade"), content));
    content->addWidget(monthlyGrid("grid-income", table.incomeByLabel, currentMonth_));
    column->addWidget(card(app::tr("Despesas por categoria"), content));
    content->addWidget(monthlyGrid("grid-expense", table.expenseByLabel, currentMonth_));
    // Set only when the books hold assets, so the card is absent without them.
    if (figures_->assetsMonthly) {
        column->addWidget(card(app::tr("Bens · Distribuição fiscal para conferência"), content));
        content->addWidget(monthlyGrid("grid-assets", {{"Despesa profissional dos bens", *figures_->assetsMonthly}}, currentMonth_));
    }
    MonthlyAmounts result{};
    // Month by month, index 0 being January: an income of 300 and an expense of 120 give a result
    // of 180.
    for (std::size_t m = 0; m < 12; ++m) result[m] = subYen(table.income[m], table.expense[m]);
    const LabelledAmounts flow{{"Saldo anterior", table.previousBalance},
                               {"Receitas", table.income},
                               {"Despesas", table.expense},
                               {"Resultado", result},
                               {"Saldo acumulado", table.accumulatedBalance}};
    column->addWidget(card(app::tr("Fluxo de caixa"), content));
    // The annual values pair with the rows of flow by position. A balance must not be added up
    // over the months: 100 carried unchanged all year is still 100, not 1200. So the first row
    // gets January's opening balance and the last one December's closing balance, and the three
    // rows between get no value of their own.
    content->addWidget(monthlyGrid("grid-cash-flow", flow, currentMonth_,
                                   {table.previousBalance[0], std::nullopt, std::nullopt, std::nullopt,
                                    table.accumulatedBalance[11]}));
}

// The flags must be set before refigure(), which reads generating_ to hand over the filter and to
// show the progress bar. Marking the year as chosen keeps it from being replaced when the result
// arrives.
void ReportsWorkspace::generate(const ReportFilter& filter) {
    filter_ = filter;
    yearChosen_ = true;
    generating_ = true;
    refigure();
}

void ReportsWorkspace::chooseFilters() {
    if (busy_ || generating_) return;
    // The page may be destroyed while the dialog is open, so self is tested before any member is
    // used again.
    const QPointer<ReportsWorkspace> self(this);
    if (!figures_) return; // the years are not known yet
    const auto chosen =
        chooseReportFilter(this, filter_, figures_->years, cashEntries_, activityLabel_, categoryLabel_);
    if (self && chosen) generate(*chosen);
}

void ReportsWorkspace::outputReport(bool print) {
    if (!canExport()) return;
    const std::string name = cashFlowReportFileName(filter_.year, filter_.month);
    const std::string failure = print ? "Não foi possível abrir a impressão." : "Não foi possível salvar o PDF.";
    // This test and the file dialog below come before busy_ is set, so returning from them leaves
    // nothing to undo.
    if (print && !reportPrintAvailable(printServicesOf(context_))) {
        notice(app::tr("A impressão do sistema está indisponível. Use Salvar PDF."));
        return;
    }
    std::optional<std::string> path;
    if (!print) {
        // The dialog first, so that a cancel costs no PDF.
        auto chosen = chooseSaveLocation(name, {FileTypeGroup{"PDF", {"pdf"}}});
        if (!chosen) return;
        path = withPdfExtension(chosen->string());
    }
    busy_ = true;
    // Redraws the page so that the buttons depending on busy_ are disabled during the export.
    rebuild();
    const QPointer<ReportsWorkspace> self(this);
    // Each way out after busy_ is set has to call this, or the buttons stay disabled. It holds
    // only the guarded pointer, so it can be copied into the callbacks and does nothing once the
    // page is gone.
    auto finish = [self] {
        if (!self) return;
        self->busy_ = false;
        self->rebuild();
    };
    PdfTheme theme;
    try {
        // Loaded ahead of both branches, so a font failure is told before a print dialog opens or
        // a build starts.
        theme = PdfTheme::standard();
    } catch (...) {
        notice(reportFailure("tolvek.reports", "loading the PDF fonts", app::tr(failure)));
        finish();
        return;
    }
    if (print) {
        // Laid out for the paper chosen in the dialog; copies, because the
        // page may close while the dialog is open.
        const PdfLayout layout = [theme, label = categoryLabel_, business = business_, entries = *report_,
                                  period = reportPeriod(filter_)](const pdf::PageFormat& format) {
            return renderPdf(cashFlowReportDocument(label, business, entries, period, format), theme);
        };
        std::optional<std::string> failed;
        try {
            // The answer is not used: after a cancel, as after a printout, only finish() remains
            // to be done.
            printLaidOutReport(layout, 32, name, this, printServicesOf(context_));
        } catch (...) {
            failed = reportFailure("tolvek.reports", "printing the cash-flow report", app::tr(failure));
        }
        // The text was kept aside because notice() uses the page, which may have closed while the
        // print dialog was open.
        if (self && failed) notice(*failed);
        finish();
        return;
    }
    // The document is put together in the capture, on the calling thread, so categoryLabel_ and
    // the page's members are read here. The worker is left with the rendering alone.
    buildPdfOffUiThread(
        this,
        [theme, document = cashFlowReportDocument(categoryLabel_, business_, *report_, reportPeriod(filter_))] {
            return renderPdf(document, theme);
        },
        [this, path, failure, finish](QByteArray bytes) {
            // path has a value here, since only the save branch gets this far. The write has its
            // own try so that finish() runs whether it succeeds or throws.
            try {
                writeDocumentFile(*path, bytes);
                notice(app::tr("Relatório salvo em PDF."));
            } catch (...) {
                notice(reportFailure("tolvek.reports", "saving the cash-flow report", app::tr(failure)));
            }
            finish();
        },
        [this, failure, finish](std::exception_ptr error) {
            // No exception is being handled at this point, unlike in the catch blocks, so the
            // error is passed on explicitly.
            notice(reportFailure("tolvek.reports", "building the cash-flow report", error, app::tr(failure)));
            finish();
        });
}

void ReportsWorkspace::buildReports(QVBoxLayout* column) {
    // The actions wrap onto further lines at phone width.
    auto* buttonRow = new QWidget;
    auto* buttons = new WrappingRow(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char* text, const char* name, bool enabled, auto action) {
        auto* b = new QPushButton(qs(app::tr(text)));
        b->setObjectName(name);
        b->setEnabled(enabled);
        connect(b, &QPushButton::clicked, this, [this, action] {
            // Queued because most of these actions redraw the page and with it the button being
            // clicked. With this as the receiver, Qt drops the call if the page is destroyed
            // first.
            QMetaObject::invokeMethod(this, action, Qt::QueuedConnection);
        });
        buttons->addWidget(b);
        return b;
    };
    // The filter offers the years, and the monthly report needs the year: both wait for the sums.
    const bool known = figures_ || yearChosen_;
    // busy_ stands for a running export, generating_ for a report being worked out.
    const bool free = !busy_ && !generating_;
    button("Filtro", "report-filter", free && figures_, [this] { chooseFilters(); })->setDefault(true);
    // Once a year has been chosen the button need not wait for the sums; before that, filter_ has
    // no year to rely on.
    button("Gerar relatório mensal", "report-monthly", free && known,
           [this] { generate(monthlyReportFilter(filter_, currentMonth_)); });
    button("Limpar relatório", "report-clear", free && report_.has_value(), [this] {
        // The two totals can keep their old values, because they are read only while report_ has
        // one.
        report_.reset();
        reportLines_.clear();
        rebuild();
    });
    button("Salvar PDF", "report-save", canExport(), [this] { outputReport(false); });
    button("Imprimir", "report-print", canExport(), [this] { outputReport(true); });
    column->addWidget(buttonRow);

    QVBoxLayout* content = nullptr;
    column->addWidget(card(app::tr("Relatório do fluxo de caixa"), content));
    // Tested before report_, so an earlier report is hidden while its successor is worked out.
    if (generating_) {
        auto* progress = new QProgressBar;
        progress->setObjectName("workspace-progress");
        progress->setRange(0, 0);
        progress->setMaximumWidth(240);
        content->addWidget(progress);
        return;
    }
    if (!report_) {
        content->addWidget(new QLabel(qs(app::tr("Escolha um filtro ou gere o relatório mensal."))));
        return;
    }
    auto* period = new QLabel(qs(reportPeriod(filter_)));
    period->setObjectName("report-period");
    content->addWidget(period);
    if (report_->empty()) {
        content->addWidget(new QLabel(qs(app::tr("Nenhum lançamento para esse filtro."))));
        return;
    }
    // An income of 1000 and an expense of 1300 give -300, and the negative result selects the
    // other balance style below.
    const std::int64_t result = reportIncome_ - reportExpense_;
    auto* totals = new QLabel(qs(app::tr("Receitas {0}  ·  Despesas {1}", {yen(reportIncome_), yen(reportExpense_)})));
    totals->setObjectName("report-totals");
    content->addWidget(totals);
    auto* resultLine = new QLabel(qs(app::tr("Resultado {0}", {yen(result)})));
    resultLine->setObjectName("report-result");
    showBalanceStyle(resultLine, {}, result < 0);
    content->addWidget(resultLine);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    content->addWidget(divider);
    auto* list = new EntryLinesView(reportLines_, true);
    list->setObjectName("report-lines");
    content->addWidget(list);
}

void ReportsWorkspace::openPreparation() {
    showFullWindowDialog(this, [this](QDialog& dialog) -> QWidget* {
        // The dialog gets the books themselves rather than the sums in figures_. The year is
        // filter_.year, which showFigures() fills in when none was chosen, and the regime follows
        // from the same set of blue return years as the sums.
        return new TaxPreparation(dialog, entries_, filter_.year, business_, context_, assets_, vehicles_,
                                  blueReturnYears_.contains(filter_.year) ? TaxRegime::blue : TaxRegime::white,
                                  rentalSections_);
    });
}

// Each calculation yields one summary, which is moved into the form. Building the page a second
// time from the same figures finds none and has to ask for a new calculation.
void ReportsWorkspace::buildDeclaration(QVBoxLayout* column) {
    if (!figures_->summary) {
        // Stops an endless round: a failed calculation also leaves no summary, and starting again
        // from here would repeat the failure and its notice over and over.
        if (!figures_->failure.empty()) return; // said in a notice
        // Handed to a form already (the page is being built again): worked out anew.
        QMetaObject::invokeMethod(this, [this] { refigure(); }, Qt::QueuedConnection);
        return;
    }
    DeclarationSummary summary = std::move(*figures_->summary);
    // A moved-from optional still counts as filled, and without the reset a later rebuild would
    // show an emptied summary.
    figures_->summary.reset();
    auto* prepare = new QPushButton(qs(app::tr("Preparar para levar à Receita")));
    prepare->setObjectName("workspace-prepare");
    prepare->setDefault(true);
    // The page's main action, with room around its text in every language.
    setFilledButton(prepare);
    connect(prepare, &QPushButton::clicked, this,
            [this] { QMetaObject::invokeMethod(this, [this] { openPreparation(); }, Qt::QueuedConnection); });
    column->addWidget(prepare, 0, Qt::AlignLeft);
    if (openDeclaration_) {
        auto* declaration = new QPushButton(qs(app::tr("Declaração de Imposto")));
        declaration->setObjectName("workspace-declaration");
        declaration->setIcon(WorkspaceIcon(WorkspacePage::declaration).icon(palette().color(QPalette::ButtonText)));
        connect(declaration, &QPushButton::clicked, this, [this] {
            if (openDeclaration_) openDeclaration_();
        });
        column->addWidget(declaration, 0, Qt::AlignLeft);
    }
    QVBoxLayout* content = nullptr;
    column->addWidget(card(app::tr(blueReturnYears_.contains(figures_->year) ? "青色申告決算書（一般用） · Modelo geral"
                                                                    : "収支内訳書（一般用） · Modelo geral"),
                           content));
    auto* hint = new QLabel(
        qs(app::tr("Campos de ajuste em branco são considerados zero nas somas provisórias. Toque em um valor para conferir ou copiar.")));
    hint->setWordWrap(true);
    content->addWidget(hint);
    // The lines to review first: the summary then moves into its form.
    std::vector<EntryLine> lines;
    // Texts and count are taken while summary is intact; after the std::move below it may no
    // longer be asked for its entries.
    lines.reserve(summary.unclassified().size());
    for (const auto& entry : summary.unclassified())
        lines.push_back({qs(entry.description), qs(categoryLabel_(entry)), qs(yen(entry.amount))});
    const std::size_t unclassified = summary.unclassified().size();
    content->addWidget(new DeclarationForm(std::move(summary)));
    // With nothing unclassified the page ends at the form, without an empty card.
    if (unclassified == 0) return;
    column->addWidget(card(app::tr("Lançamentos para revisar ({0})", {std::to_string(unclassified)}), content));
    auto* text = new QLabel(qs(app::tr(
        "Para preencher uma classificação que falta, vá ao Histórico e toque em Completar classificação no lançamento. "
        "Se o lançamento já tem classificação, confira se ele pertence ao modelo fiscal selecionado.")));
    text->setWordWrap(true);
    content->addWidget(text);
    auto* open = new QPushButton(qs(app::tr("Abrir Histórico")));
    open->setObjectName("workspace-open-history");
    open->setFlat(true);
    connect(open, &QPushButton::clicked, this, [this] {
        // The year is read at the click, so the history opens at the year the page is on.
        if (showHistory_) showHistory_(filter_.year);
    });
    content->addWidget(open, 0, Qt::AlignLeft);
    auto* list = new EntryLinesView(std::move(lines), false);
    list->setObjectName("workspace-unclassified");
    content->addWidget(list);
}

} // namespace app
