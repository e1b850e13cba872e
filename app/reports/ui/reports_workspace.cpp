#include "app/reports/ui/reports_workspace.h"

#include <set>

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/assets/asset_report.h"
#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/reports/report_years.h"
#include "app/reports/ui/declaration_form.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/language_scope.h"

namespace app {
namespace {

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

// Twelve months and the year, one row a label; negative amounts on light red.
QWidget* monthlyGrid(const std::string& key, const LabelledAmounts& rows,
                     const std::vector<std::optional<std::int64_t>>& annual = {}) {
    if (rows.empty()) return new QLabel(qs(app::tr("Nenhum lançamento no ano.")));
    auto* table = new QTableWidget(static_cast<int>(rows.size()), 13);
    table->setObjectName(qs(key));
    QStringList headings;
    for (int m = 1; m <= 12; ++m) headings << QString::number(m) + QStringLiteral("月");
    headings << qs(app::tr("Ano"));
    table->setHorizontalHeaderLabels(headings);
    QStringList labels;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        labels << qs(app::tr(rows[r].first));
        std::int64_t sum = 0;
        for (int m = 0; m < 13; ++m) {
            std::int64_t value;
            if (m < 12) {
                value = rows[r].second[static_cast<std::size_t>(m)];
                sum += value;
            } else {
                value = r < annual.size() && annual[r] ? *annual[r] : sum;
            }
            auto* item = new QTableWidgetItem(qs(yen(value)));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (value < 0) {
                item->setBackground(QColor(0xFF, 0xE5, 0xE5));
                item->setForeground(QColor(0x9C, 0x20, 0x20));
            } else if (m == 12) {
                item->setBackground(QColor(0xCF, 0xE3, 0xF5));
            } else if (m % 2 == 1) {
                item->setBackground(QColor(0xE6, 0xF2, 0xFC));
            }
            if (m == 12) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            table->setItem(static_cast<int>(r), m, item);
        }
    }
    table->setVerticalHeaderLabels(labels);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Rows at least 46 high, the grid as tall as its rows: the page scrolls, not the grid.
    table->verticalHeader()->setMinimumSectionSize(46);
    table->verticalHeader()->setDefaultSectionSize(46);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() + 46 * static_cast<int>(rows.size()) +
                          table->horizontalScrollBar()->sizeHint().height() + 4);
    return table;
}

} // namespace

std::vector<int> workspaceYears(const std::vector<Entry>& entries, const std::vector<Entry>& cashEntries,
                                const std::vector<FixedAsset>& assets) {
    std::vector<Entry> all = entries;
    all.insert(all.end(), cashEntries.begin(), cashEntries.end());
    std::set<int, std::greater<>> years;
    for (int year : reportYears(all)) years.insert(year);
    for (const auto& asset : assets) years.insert(static_cast<int>(asset.useDate.year()));
    return {years.begin(), years.end()};
}

ReportsWorkspace::ReportsWorkspace(WorkspacePage page, std::vector<Entry> entries, EntryLabel activityLabel,
                                   EntryLabel categoryLabel, std::function<void(int)> showHistory,
                                   std::vector<Entry> cashEntries, std::vector<FixedAsset> assets, QWidget* parent)
    : QWidget(parent), page_(page), entries_(std::move(entries)), activityLabel_(std::move(activityLabel)),
      categoryLabel_(std::move(categoryLabel)), showHistory_(std::move(showHistory)),
      cashEntries_(std::move(cashEntries)), assets_(std::move(assets)) {
    setObjectName("reports-workspace");
    filter_ = ReportFilter{reportYears(entries_).front()};
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* holder = new QWidget;
    auto* centred = new QHBoxLayout(holder);
    body_ = new QWidget;
    body_->setMaximumWidth(1200);
    centred->addWidget(body_);
    scroll->setWidget(holder);
    new QVBoxLayout(body_);
    new LanguageScope(this, [this] { rebuild(); });
    rebuild();
}

void ReportsWorkspace::chooseYear(int year) {
    filter_ = ReportFilter{year};
    rebuild();
}

void ReportsWorkspace::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(body_->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    auto* title = new QLabel(qs(workspaceTitle(page_)));
    QFont headline = title->font();
    headline.setPointSizeF(headline.pointSizeF() * 1.6);
    title->setFont(headline);
    column->addWidget(title);

    auto* yearLabel = new QLabel(qs(app::tr("Ano")));
    column->addWidget(yearLabel);
    yearChoice_ = new QComboBox;
    yearChoice_->setObjectName("workspace-year");
    yearChoice_->setFixedWidth(170);
    for (int year : workspaceYears(entries_, cashEntries_, assets_)) yearChoice_->addItem(QString::number(year), year);
    yearChoice_->setCurrentIndex(yearChoice_->findData(filter_.year));
    connect(yearChoice_, &QComboBox::activated, this, [this](int index) {
        const int year = yearChoice_->itemData(index).toInt();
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
    const AnnualTable table(cashEntries_, filter_.year, [this](const Entry& entry) {
        return entry.isIncome ? activityLabel_(entry) : categoryLabel_(entry);
    });
    QVBoxLayout* content = nullptr;
    column->addWidget(card(app::tr("Receitas por atividade"), content));
    content->addWidget(monthlyGrid("grid-income", table.incomeByLabel));
    column->addWidget(card(app::tr("Despesas por categoria"), content));
    content->addWidget(monthlyGrid("grid-expense", table.expenseByLabel));
    if (!assets_.empty()) {
        const AssetInventoryReport report(assets_, true, entries_, filter_.year);
        column->addWidget(card(app::tr("Bens · Distribuição fiscal para conferência"), content));
        content->addWidget(monthlyGrid("grid-assets", {{"Despesa profissional dos bens", report.monthly()}}));
    }
    MonthlyAmounts result{};
    for (std::size_t m = 0; m < 12; ++m) result[m] = table.income[m] - table.expense[m];
    const LabelledAmounts flow{{"Saldo anterior", table.previousBalance},
                               {"Receitas", table.income},
                               {"Despesas", table.expense},
                               {"Resultado", result},
                               {"Saldo acumulado", table.accumulatedBalance}};
    column->addWidget(card(app::tr("Fluxo de caixa"), content));
    content->addWidget(monthlyGrid("grid-cash-flow", flow,
                                   {table.previousBalance[0], std::nullopt, std::nullopt, std::nullopt,
                                    table.accumulatedBalance[11]}));
}

void ReportsWorkspace::buildDeclaration(QVBoxLayout* column) {
    // The asset book's depreciation counts only when no asset has a problem.
    const AssetInventoryReport report(assets_, false, entries_, filter_.year);
    ManualValues manual;
    if (!assets_.empty() && report.complete()) manual[DeclarationLine::depreciation] = report.depreciation();
    const DeclarationSummary summary(report.fiscalEntries(entries_), filter_.year, manual);
    QVBoxLayout* content = nullptr;
    column->addWidget(card(app::tr("収支内訳書（一般用） · Modelo geral"), content));
    auto* hint = new QLabel(
        qs(app::tr("Campos de ajuste em branco são considerados zero nas somas provisórias. Toque em um valor para conferir ou copiar.")));
    hint->setWordWrap(true);
    content->addWidget(hint);
    content->addWidget(new DeclarationForm(summary));
    if (summary.unclassified().empty()) return;
    column->addWidget(card(app::tr("Lançamentos para revisar ({0})", {std::to_string(summary.unclassified().size())}), content));
    auto* text = new QLabel(qs(app::tr(
        "Para preencher uma classificação que falta, vá ao Histórico e toque em Completar classificação no lançamento. "
        "Se o lançamento já tem classificação, confira se ele pertence ao modelo fiscal selecionado.")));
    text->setWordWrap(true);
    content->addWidget(text);
    auto* open = new QPushButton(qs(app::tr("Abrir Histórico")));
    open->setObjectName("workspace-open-history");
    open->setFlat(true);
    connect(open, &QPushButton::clicked, this, [this] {
        if (showHistory_) showHistory_(filter_.year);
    });
    content->addWidget(open, 0, Qt::AlignLeft);
    for (const auto& entry : summary.unclassified()) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(qs(entry.description + "\n" + categoryLabel_(entry)));
        label->setWordWrap(true);
        row->addWidget(label, 1);
        row->addWidget(new QLabel(qs(yen(entry.amount))));
        content->addLayout(row);
    }
}

} // namespace app
