#include "app/sections/ui/rental_expense_list.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/qt_text.h"

namespace app {

namespace {

enum Column { entryColumn, amountColumn, columns };

} // namespace

RentalExpenseModel::RentalExpenseModel(RentalExpenseChoice& choice, std::function<void()> linksChanged, QObject* parent)
    : QAbstractTableModel(parent), choice_(choice), linksChanged_(std::move(linksChanged)) {}

int RentalExpenseModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(choice_.shown().size());
}

int RentalExpenseModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns; }

QVariant RentalExpenseModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= choice_.shown().size()) return {};
    const Entry& entry = *choice_.shown()[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return qs(index.column() == entryColumn ? RentalExpenseChoice::title(entry) : RentalExpenseChoice::amount(entry));
    case Qt::ToolTipRole:
        return qs(RentalExpenseChoice::title(entry) + " · " + RentalExpenseChoice::amount(entry));
    case Qt::CheckStateRole:
        if (index.column() != entryColumn) return {};
        return choice_.linked(entry) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (index.column() == amountColumn) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

bool RentalExpenseModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != entryColumn ||
        static_cast<std::size_t>(index.row()) >= choice_.shown().size())
        return false;
    const Entry& entry = *choice_.shown()[static_cast<std::size_t>(index.row())];
    if (!RentalExpenseChoice::linkable(entry)) return false;
    choice_.link(entry, value.value<Qt::CheckState>() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    if (linksChanged_) linksChanged_();
    return true;
}

Qt::ItemFlags RentalExpenseModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= choice_.shown().size()) return Qt::NoItemFlags;
    const Entry& entry = *choice_.shown()[static_cast<std::size_t>(index.row())];
    if (!RentalExpenseChoice::linkable(entry)) return Qt::ItemNeverHasChildren;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == entryColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant RentalExpenseModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == entryColumn ? qs(AppLanguage::pick("Lançamento", "取引"))
                                  : qs(AppLanguage::pick("Valor", "金額"));
}

void RentalExpenseModel::search(const QString& text) {
    beginResetModel();
    choice_.search(text.toStdString());
    endResetModel();
}

RentalExpensePanel::RentalExpensePanel(const RentalBooks& books, std::vector<std::string>& links,
                                       std::function<void()> linksChanged, QWidget* parent)
    : QGroupBox(parent), choice_(books, links) {
    setObjectName("rental-expense-links");
    auto* column = new QVBoxLayout(this);
    auto* subtitle = new QLabel(qs(AppLanguage::pick("Vinculadas: saem do negócio e substituem os valores digitados.",
                                                     "紐付けた経費は事業から除き、入力額に代わります。")));
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    search_ = new QLineEdit;
    search_->setObjectName("rental-expense-search");
    search_->setClearButtonEnabled(true);
    search_->setPlaceholderText(qs(AppLanguage::pick("Buscar por data, descrição, conta ou valor",
                                                     "日付・摘要・科目・金額で検索")));
    search_->setAccessibleName(search_->placeholderText());
    column->addWidget(search_);
    model_ = new RentalExpenseModel(choice_, [this, linksChanged = std::move(linksChanged)] {
        refreshTitle();
        if (linksChanged) linksChanged();
    }, this);
    table_ = new QTableView;
    table_->setObjectName("rental-expense-list");
    table_->setAccessibleName(qs(AppLanguage::pick("Despesas do livro", "帳簿の経費")));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // One height for every row: the view then never measures the rows it does not show.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
    table_->horizontalHeader()->setSectionResizeMode(entryColumn, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(amountColumn, QHeaderView::Interactive);
    table_->horizontalHeader()->resizeSection(amountColumn, table_->fontMetrics().horizontalAdvance("¥ 000.000.000") + 16);
    table_->setMinimumHeight(240);
    column->addWidget(table_);
    count_ = new QLabel;
    count_->setObjectName("rental-expense-count");
    column->addWidget(count_);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->search(text);
        refreshCount();
    });
    refreshTitle();
    refreshCount();
}

void RentalExpensePanel::refreshTitle() {
    setTitle(qs(app::tr("Vincular despesas do livro ({0})", {std::to_string(choice_.linkedCount())})));
}

void RentalExpensePanel::refreshCount() {
    count_->setText(qs(app::tr("{0} de {1} despesa(s)", {std::to_string(choice_.shown().size()), std::to_string(choice_.total())})));
}

} // namespace app
