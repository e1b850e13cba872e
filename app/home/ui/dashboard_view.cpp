/*
 * Draws the home dashboard: a card of metric boxes with a month picker, a bar chart of the year,
 * and a place for an entry form supplied from outside. Figures flow one way: signals from the home
 * context lead to refresh, which reads the books and the selection and hands the month's and
 * year's numbers to two self-painted widgets that only keep and draw them. The month picker writes
 * its choice to the home context instead of refreshing directly. Placement is separate from the
 * data: arrange rebuilds the grid when the form or the width mode changes.
 */
#include "app/home/ui/dashboard_view.h"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/i18n/formats.h"
#include "app/i18n/app_language.h"
#include "app/home/home_books.h"
#include "app/home/ui/home_context.h"
#include "app/home/ui/home_panel.h"
#include "app/shell/balance_style.h"
#include "app/shell/ui/balance_style.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/wrapping_row.h"

namespace app {

namespace {

const QColor kIncome(0x18, 0x74, 0x4F);
const QColor kExpenses(0xA1, 0x3C, 0x22);
const QColor kCashFlow(0x15, 0x5C, 0x80);
const QColor kBalance(0x27, 0x4D, 0x76);
const QColor kToPay(0x79, 0x26, 0x26);
const QColor kBoxBackground(0xED, 0xF5, 0xFC);
const QColor kNegativeBackground = QColor::fromRgba(negativeBalanceBackground);
const QColor kNegativeBorder = QColor::fromRgba(negativeBalanceColour);
// The legend text in retranslate spells out these two colours as #2676AB and #B64444, so the bars
// and the legend must be changed together.
const QColor kChartIncome(0x26, 0x76, 0xAB);
const QColor kChartExpense(0xB6, 0x44, 0x44);

// The base font must have its size in points. Qt reports -1 for a font sized in pixels, which
// cannot be scaled.
QFont scaledFont(const QFont& base, double factor, bool bold) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// The card every figure sits in: a white rounded panel with a title row.
QFrame* makePanel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName("dashboard-panel");
    stylePanel(panel);
    return panel;
}

} // namespace

// The metric boxes, two per row when the card is wide enough.
class MetricsPanel : public QWidget {
public:
    // The amount is signed: below zero, the box is drawn with the negative balance colours and
    // style instead of its own colour.
    struct Metric {
        QString label;
        std::int64_t amount;
        QColor colour;
    };

    explicit MetricsPanel(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The height depends on whether the boxes fit side by side, so the layout has to ask for
        // it again at each width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setMetrics(std::vector<Metric> metrics) {
        metrics_ = std::move(metrics);
        // A month with credit has more boxes than one without, so the layout must measure the
        // panel again; update alone would repaint it at the old height.
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int columns = columnsFor(width);
        // Rounds up to whole rows: five boxes in two columns give (5 + 1) / 2 = 3. With no boxes
        // this is 0, and the next line then returns 0 rather than a height of minus one gap.
        const int rows = (static_cast<int>(metrics_.size()) + columns - 1) / columns;
        return rows == 0 ? 0 : rows * boxHeight() + (rows - 1) * 10;
    }
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }
    QSize minimumSizeHint() const override { return {120, 0}; }

protected:
    // Places the boxes with the same columnsFor, boxHeight and gap of 10 that heightForWidth
    // counts with. Changing one without the other cuts off the last row or leaves a blank strip.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int columns = columnsFor(width());
        // Two columns share what the gap leaves: a width of 410 gives boxes of 200, the second
        // starting at 210.
        const double boxWidth = columns == 2 ? (width() - 10) / 2.0 : width();
        const QFont labelFont = font();
        const QFont amountFont = scaledFont(font(), 1.25, true);
        const ScreenTextStyle negativeStyle = negativeBalanceStyle();
        for (std::size_t i = 0; i < metrics_.size(); ++i) {
            const Metric& metric = metrics_[i];
            const int row = static_cast<int>(i) / columns;
            const int column = static_cast<int>(i) % columns;
            // Inset by one pixel on each side, because the border pen is two pixels wide and
            // straddles the edge of the rectangle.
            const QRectF box(column * (boxWidth + 10) + 1, row * (boxHeight() + 10) + 1, boxWidth - 2, boxHeight() - 2);
            const bool negative = metric.amount < 0;
            painter.setPen(QPen(negative ? kNegativeBorder : metric.colour, 2));
            painter.setBrush(negative ? kNegativeBackground : kBoxBackground);
            painter.drawRoundedRect(box, 8, 8);
            const QRectF inner = box.adjusted(11, 11, -11, -11);
            painter.setFont(labelFont);
            painter.setPen(QColor(0x2B, 0x3A, 0x46));
            const QFontMetrics labelMetrics(labelFont);
            painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), labelMetrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             labelMetrics.elidedText(metric.label, Qt::ElideRight, static_cast<int>(inner.width())));
            painter.setFont(negative ? styledFont(amountFont, negativeStyle) : amountFont);
            painter.setPen(negative ? styledColour(metric.colour, negativeStyle) : metric.colour);
            // The line height comes from the plain amount font for negative amounts too, matching
            // what boxHeight reserves.
            painter.drawText(QRectF(inner.left(), inner.top() + labelMetrics.height() + 5, inner.width(),
                                    QFontMetrics(amountFont).height()),
                             Qt::AlignLeft | Qt::AlignVCenter, qs(yen(metric.amount)));
        }
    }

private:
    int columnsFor(int width) const {
        const double textScale = 1.0; // the desktop has no separate text scale
        return metricsSideBySide(width, textScale) ? 2 : 1;
    }
    int boxHeight() const {
        // From the drawing in paintEvent: 22 is the inner margin of 11 above and below, 2 the
        // inset for the border, and 5 the gap between the label and the amount.
        return 22 + 2 + fontMetrics().height() + 5 + QFontMetrics(scaledFont(font(), 1.25, true)).height();
    }

    std::vector<Metric> metrics_;
};

// Income and expense bars of the twelve months.
class AnnualChart : public QWidget {
public:
    explicit AnnualChart(QWidget* parent) : QWidget(parent) {
        setMinimumHeight(180);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void setFigures(const AnnualFigures& figures, int year) {
        figures_ = figures;
        year_ = year;
        update();
    }

protected:
    bool event(QEvent* event) override {
        // Without figures the chart shows only a message, so there is no month to describe and the
        // event goes to the base class.
        if (event->type() == QEvent::ToolTip && figures_.max() > 0) {
            auto* help = static_cast<QHelpEvent*>(event);
            // Maps the pointer to one of twelve equal columns: at x = 130 in a width of 600, 130 *
            // 12 / 600 is 2, so March (3). The max avoids dividing by zero, and the clamp keeps
            // the index inside the arrays.
            const int month = std::clamp(help->pos().x() * 12 / std::max(1, width()), 0, 11) + 1;
            QToolTip::showText(help->globalPos(),
                               qs(app::tr("{0}/{1} · Receita {2} · Despesa {3}",
                                     {std::to_string(month), std::to_string(year_),
                                      yen(figures_.income[month - 1]), yen(figures_.expenses[month - 1])})),
                               this);
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const std::int64_t max = figures_.max();
        // Must come before the bars are drawn, since max is the divisor of their heights.
        if (max == 0) {
            painter.setPen(QColor(0x52, 0x60, 0x6B));
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, qs(app::tr("Os lançamentos deste ano aparecerão aqui.")));
            return;
        }
        const double columnWidth = width() / 12.0;
        const int labelHeight = fontMetrics().height();
        // Leaves room for the month numbers, which start 8 pixels below the bars and so end
        // exactly at the bottom of the widget.
        const double barsBottom = height() - labelHeight - 8;
        for (int m = 0; m < 12; ++m) {
            const double left = m * columnWidth + 3;
            const double inner = columnWidth - 6;
            // Two bars with 2 pixels between them, inside margins of 3: a width of 600 gives
            // columns of 50, an inner width of 44 and bars of 21.
            const double barWidth = (inner - 2) / 2;
            const auto barHeight = [&](std::int64_t sum) {
                // Income and expenses share one scale, so their bars can be compared across
                // months; a sum equal to max fills the full height.
                return barsBottom * static_cast<double>(sum) / static_cast<double>(max);
            };
            const double incomeHeight = barHeight(figures_.income[m]);
            const double expenseHeight = barHeight(figures_.expenses[m]);
            painter.fillRect(QRectF(left, barsBottom - incomeHeight, barWidth, incomeHeight), kChartIncome);
            painter.fillRect(QRectF(left + barWidth + 2, barsBottom - expenseHeight, barWidth, expenseHeight),
                             kChartExpense);
            painter.setPen(QColor(0xC4, 0xD4, 0xE2));
            painter.drawLine(QPointF(left, barsBottom + 4), QPointF(left + inner, barsBottom + 4));
            painter.setPen(QColor(0x2B, 0x3A, 0x46));
            painter.drawText(QRectF(left, barsBottom + 8, inner, labelHeight), Qt::AlignCenter, QString::number(m + 1));
        }
    }

private:
    AnnualFigures figures_;
    int year_ = 0;
};

DashboardView::DashboardView(HomeContext& home, QWidget* parent) : QWidget(parent), home_(home) {
    setObjectName("dashboard");
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(0);

    auto* overviewPanel = makePanel(this);
    overviewCard_ = overviewPanel;
    auto* overviewColumn = new QVBoxLayout(overviewPanel);
    overviewColumn->setContentsMargins(16, 14, 16, 16);
    overviewColumn->setSpacing(12);
    // The title and the month wrap onto two lines in a narrow card.
    auto* heading = new WrappingRow(nullptr, 12);
    heading->setLineSpacing(8);
    heading->setCentred(true);
    overviewTitle_ = new QLabel(overviewPanel);
    overviewTitle_->setObjectName("dashboard-overview-title");
    overviewTitle_->setFont(scaledFont(font(), 1.45, false));
    heading->addWidget(overviewTitle_);
    month_ = new QComboBox(overviewPanel);
    month_->setObjectName("dashboard-month");
    month_->setFixedWidth(112);
    heading->addWidget(month_);
    overviewColumn->addLayout(heading);
    metrics_ = new MetricsPanel(overviewPanel);
    metrics_->setObjectName("dashboard-metrics");
    overviewColumn->addWidget(metrics_);
    note_ = new QLabel(overviewPanel);
    note_->setObjectName("dashboard-note");
    note_->setWordWrap(true);
    note_->setStyleSheet("color:#52606B;");
    overviewColumn->addWidget(note_);

    auto* chartPanel = makePanel(this);
    chartCard_ = chartPanel;
    auto* chartColumn = new QVBoxLayout(chartPanel);
    chartColumn->setContentsMargins(16, 14, 16, 16);
    chartColumn->setSpacing(12);
    chartTitle_ = new QLabel(chartPanel);
    chartTitle_->setFont(scaledFont(font(), 1.45, false));
    chartColumn->addWidget(chartTitle_);
    chart_ = new AnnualChart(chartPanel);
    chart_->setObjectName("dashboard-chart");
    chartColumn->addWidget(chart_, 1);
    legend_ = new QLabel(chartPanel);
    legend_->setTextFormat(Qt::RichText);
    chartColumn->addWidget(legend_);

    // The items start without text: retranslate fills in the names, while the month number stays
    // in the item data whatever the language.
    for (int m = 1; m <= 12; ++m) month_->addItem(QString(), m);
    // activated fires only when the user picks an item, so the setCurrentIndex call in refresh
    // does not come back here and start a loop.
    connect(month_, &QComboBox::activated, this, [this](int index) {
        HomeSelection selection = home_.selection();
        selection.selectedMonth = month_->itemData(index).toInt();
        home_.setSelection(selection);
    });
    connect(&home_, &HomeContext::booksChanged, this, &DashboardView::refresh);
    connect(&home_, &HomeContext::opened, this, &DashboardView::refresh);
    connect(&home_, &HomeContext::selectionChanged, this, &DashboardView::refresh);
    languageListener_ = AppLanguage::addListener([this] {
        // Queued, so the texts change later in this widget's own thread and not inside the
        // listener call. Qt drops the queued call if the widget is destroyed first.
        QMetaObject::invokeMethod(this, [this] { retranslate(); }, Qt::QueuedConnection);
    });
    arrange();
    // Also fills in the first figures, as it ends in refresh. It needs the twelve month items and
    // the labels to exist already.
    retranslate();
}

DashboardView::~DashboardView() {
    // The listener captures this, so it must not outlive the view.
    AppLanguage::removeListener(languageListener_);
}

void DashboardView::setEntryForm(QWidget* form) {
    entryForm_ = form;
    // Changing the parent hides a widget in Qt, which is why arrange shows the form again after
    // placing it. A null form leaves just the cards.
    if (form) form->setParent(this);
    arrange();
}

void DashboardView::setWide(bool wide) {
    if (wide == wide_) return;
    wide_ = wide;
    arrange();
}

void DashboardView::arrange() {
    while (grid_->count() > 0) delete grid_->takeAt(0);
    // Stretches and minimum sizes belong to the grid and survive the removal of its items. Without
    // this reset the wide layout's spacer column and stretches would remain in the narrow one.
    for (int i = 0; i < 3; ++i) {
        grid_->setColumnStretch(i, 0);
        grid_->setRowStretch(i, 0);
        grid_->setColumnMinimumWidth(i, 0);
        grid_->setRowMinimumHeight(i, 0);
    }
    chartCard_->setVisible(wide_);
    // Undoes the minimum of 560 that the wide layout sets.
    if (entryForm_) entryForm_->setMinimumHeight(0);
    if (wide_) {
        // One row: the form, a narrow spacer, the figures over the chart.
        if (entryForm_) {
            entryForm_->setMinimumHeight(560);
            grid_->addWidget(entryForm_, 0, 0, 3, 1, Qt::AlignTop);
            entryForm_->show();
            // Tab follows the reading order: the form at the left first.
            QWidget* last = entryForm_;
            // Walks the focus chain to the last widget inside the form. The chain is circular, but
            // isAncestorOf is false for the form itself, so the loop ends even if nothing else
            // follows.
            for (QWidget* next = last->nextInFocusChain(); entryForm_->isAncestorOf(next); next = next->nextInFocusChain())
                last = next;
            QWidget::setTabOrder(last, month_);
        }
        grid_->setColumnMinimumWidth(1, 16);
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(2, 1);
        grid_->addWidget(overviewCard_, 0, 2);
        grid_->setRowMinimumHeight(1, 16);
        grid_->addWidget(chartCard_, 2, 2);
        // The chart's row takes the spare height, so the overview card above it is not stretched.
        grid_->setRowStretch(2, 1);
    } else {
        grid_->addWidget(overviewCard_, 0, 0);
        if (entryForm_) {
            grid_->setRowMinimumHeight(1, 16);
            grid_->addWidget(entryForm_, 2, 0);
            entryForm_->show();
            // Here the overview stands above the form, so the month comes just before the form in
            // the tab order. The check avoids ordering the month after itself when it is already
            // there.
            if (month_ != entryForm_->previousInFocusChain()) QWidget::setTabOrder(entryForm_->previousInFocusChain(), month_);
        }
    }
}

void DashboardView::refresh() {
    const HomeBooks& books = home_.books();
    const int year = home_.year();
    // A selected month outside 1 to 12 would give a wrong picker index below; 0 is read as
    // January.
    const int month = std::clamp(home_.selection().selectedMonth, 1, 12);
    const std::shared_ptr<const HomeViews> views = homeViews(books);
    overview_ = views->dashboard.month(year, month);
    annual_ = views->dashboard.year(year);
    month_->setCurrentIndex(month - 1);
    overviewTitle_->setText(qs(app::tr("Visão geral · {0}", {std::to_string(year)})));
    chartTitle_->setText(qs(app::tr("Receitas e despesas · {0}", {std::to_string(year)})));
    std::vector<MetricsPanel::Metric> metrics = {
        {qs(app::tr("Receitas do mês")), overview_.income, kIncome},
        {qs(app::tr("Despesas do mês")), overview_.expenses, kExpenses},
        {qs(app::tr("Fluxo de caixa")), overview_.cashFlow, kCashFlow},
        {qs(app::tr("Saldo acumulado")), overview_.balance, kBalance},
    };
    // The boxes for open amounts appear only when there is credit, so the panel holds either four
    // or six.
    if (overview_.hasCredit) {
        metrics.push_back({qs(app::tr("A pagar · em aberto")), overview_.toPay, kToPay});
        metrics.push_back({qs(app::tr("A receber · em aberto")), overview_.toReceive, kIncome});
    }
    metrics_->setMetrics(std::move(metrics));
    note_->setVisible(overview_.showNote);
    chart_->setFigures(annual_, year);
}

void DashboardView::retranslate() {
    const char* months[] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
    month_->setToolTip(qs(app::tr("Mês")));
    month_->setAccessibleName(qs(app::tr("Mês")));
    for (int m = 0; m < 12; ++m) month_->setItemText(m, qs(app::tr(months[m])));
    note_->setText(qs(app::tr("Visão de caixa: mostra valores efetivamente pagos e recebidos. O saldo acumulado dos "
                         "lançamentos não inclui os saldos iniciais das contas. A pagar e a receber consideram "
                         "todos os períodos. Confira saldos individuais em Contas e pagamentos.")));
    legend_->setText(QString("<span style='color:#2676AB'>%1</span>&nbsp;&nbsp;&nbsp;&nbsp;"
                             "<span style='color:#B64444'>%2</span>")
                         .arg(qs(app::tr("● Receitas")).toHtmlEscaped(), qs(app::tr("● Despesas")).toHtmlEscaped()));
    // The titles and metric labels are translated in refresh together with their figures, so a
    // language change has to run it too.
    refresh();
}

} // namespace app
