/*
 * Draws two panels for ticking what is linked to a rental, book expenses in one and registered
 * assets in the other, over a table model that stores no lines of its own. The model asks the
 * CheckLines callbacks for the count, the texts and the ticks whenever the view needs them. A tick
 * travels from the view through setData to the check callback, which changes the links, and then
 * to checkedChanged, which renews the title. After a search the model has to be reset, since the
 * same line number then stands for another entry.
 */
#include "app/sections/ui/rental_expense_list.h"

#include <algorithm>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/shell/ui/qt_text.h"
#include "core/civil_time.h"

namespace app {

CheckLinesModel::CheckLinesModel(CheckLines lines, std::vector<QString> headers, std::function<void()> checkedChanged,
                                 QObject* parent)
    : QAbstractTableModel(parent), lines_(std::move(lines)), headers_(std::move(headers)),
      checkedChanged_(std::move(checkedChanged)) {}

// Guards the callbacks, which index without checking: with three lines, rows 0 to 2 pass and row 3
// does not. The sign is tested before the cast, which would turn -1 into a huge number.
bool CheckLinesModel::holds(const QModelIndex& index) const {
    return index.isValid() && index.row() >= 0 && static_cast<std::size_t>(index.row()) < lines_.count();
}

// A valid parent is a cell, and cells of a flat table have no children, so Qt expects 0 here and
// in columnCount.
int CheckLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.count());
}

int CheckLinesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant CheckLinesModel::data(const QModelIndex& index, int role) const {
    if (!holds(index)) return {};
    const auto line = static_cast<std::size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return lines_.text(line, index.column());
    // Joins the whole line, so text cut off in a narrow column can still be read from whichever
    // cell the mouse is on.
    case Qt::ToolTipRole: {
        QStringList cells;
        for (int column = 0; column < columnCount(); ++column) cells << lines_.text(line, column);
        return cells.join(" · ");
    }
    case Qt::CheckStateRole:
        // An empty value, unlike Qt::Unchecked, tells the view to draw no tick box in the other
        // columns.
        if (index.column() != 0) return {};
        return lines_.checked(line) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        // The last column holds the amounts and is aligned right. In a table of one column that
        // column is also the text, so column 0 stays on the left.
        if (index.column() == columnCount() - 1 && index.column() > 0)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

// Accepts nothing but a tick in the first column of a checkable line. The links change first, then
// the view is told, then the owner, so both read the new state.
bool CheckLinesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !holds(index) || index.column() != 0) return false;
    const auto line = static_cast<std::size_t>(index.row());
    if (!lines_.checkable(line)) return false;
    // A partial tick counts as off, as only Qt::Checked links the line.
    lines_.check(line, value.value<Qt::CheckState>() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    if (checkedChanged_) checkedChanged_();
    return true;
}

Qt::ItemFlags CheckLinesModel::flags(const QModelIndex& index) const {
    if (!holds(index)) return Qt::NoItemFlags;
    // Without the enabled and selectable flags the line is drawn greyed and can be neither chosen
    // nor ticked; setData refuses it as well.
    if (!lines_.checkable(static_cast<std::size_t>(index.row()))) return Qt::ItemNeverHasChildren;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant CheckLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        static_cast<std::size_t>(section) >= headers_.size())
        return {};
    return headers_[static_cast<std::size_t>(section)];
}

// The caller has already changed the lines, and no rows are stored here, so this only makes the
// view ask for the count and the texts anew. The view's selection is lost with it.
void CheckLinesModel::reset() {
    beginResetModel();
    endResetModel();
}

// The view does not take ownership of the model. The panels below give the model themselves as
// parent, which keeps it alive as long as the table they hold.
QTableView* newCheckTable(CheckLinesModel& model, const char* name, const QString& accessibleName) {
    auto* table = new QTableView;
    table->setObjectName(name);
    table->setAccessibleName(accessibleName);
    table->setModel(&model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Keeps text from being edited in place; the tick boxes still work, as they depend on the item
    // flags and not on these triggers.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // One height for every row: the view then never measures the rows it does not show.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // The first column takes the room that is left, while the last starts wide enough for the
    // sample, a nine-digit amount with a date, and can be dragged. With a single column there is
    // no amount to size, and it keeps the full width.
    const int last = model.columnCount() - 1;
    if (last > 0) {
        header->setSectionResizeMode(last, QHeaderView::Interactive);
        header->resizeSection(last, table->fontMetrics().horizontalAdvance("¥ 000.000.000 · 0000-00-00") + 16);
    }
    return table;
}

namespace {

QLabel* subtitle(std::string_view portuguese) {
    auto* label = new QLabel(qs(app::tr(portuguese)));
    label->setWordWrap(true);
    return label;
}

QString amountHeader() { return qs(app::tr("Valor")); }

} // namespace

RentalExpensePanel::RentalExpensePanel(const RentalBooks& books, std::vector<std::string>& links,
                                       std::function<void()> linksChanged, QWidget* parent)
    : QGroupBox(parent), choice_(books, links) {
    setObjectName("rental-expense-links");
    auto* column = new QVBoxLayout(this);
    column->addWidget(subtitle("Vinculadas: saem do negócio e substituem os valores digitados."));
    auto* search = new QLineEdit;
    search->setObjectName("rental-expense-search");
    search->setClearButtonEnabled(true);
    search->setPlaceholderText(qs(app::tr("Buscar por data, descrição, conta ou valor")));
    search->setAccessibleName(search->placeholderText());
    column->addWidget(search);
    CheckLines lines{
        [this] { return choice_.shown().size(); },
        [this](std::size_t line, int cell) {
            const Entry& entry = *choice_.shown()[line];
            return qs(cell == 0 ? RentalExpenseChoice::title(entry) : RentalExpenseChoice::amount(entry));
        },
        [this](std::size_t line) { return choice_.linked(*choice_.shown()[line]); },
        [this](std::size_t line) { return RentalExpenseChoice::linkable(*choice_.shown()[line]); },
        [this](std::size_t line, bool on) { choice_.link(*choice_.shown()[line], on); },
    };
    model_ = new CheckLinesModel(std::move(lines), {qs(app::tr("Lançamento")), amountHeader()},
                                 [this, linksChanged = std::move(linksChanged)] {
                                     // Runs after the link has changed, so the title counts the
                                     // new state before the caller is told.
                                     refreshTitle();
                                     if (linksChanged) linksChanged();
                                 },
                                 this);
    QTableView* table = newCheckTable(*model_, "rental-expense-list", qs(app::tr("Despesas do livro")));
    table->setMinimumHeight(240);
    column->addWidget(table);
    count_ = new QLabel;
    count_->setObjectName("rental-expense-count");
    column->addWidget(count_);
    // The search comes first, as both the reset and the count read its result. The title counts
    // links rather than matches and is left alone.
    connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
        choice_.search(text.toStdString());
        model_->reset();
        refreshCount();
    });
    refreshTitle();
    refreshCount();
}

void RentalExpensePanel::refreshTitle() {
    setTitle(qs(app::tr("Vincular despesas do livro ({0})", {std::to_string(choice_.linkedCount())})));
}

void RentalExpensePanel::refreshCount() {
    count_->setText(
        qs(app::tr("{0} de {1} despesa(s)", {std::to_string(choice_.shown().size()), std::to_string(choice_.total())})));
}

// Keeps references to both lists, not copies, so they must outlive the panel; ticks are written
// straight into links.
RentalAssetPanel::RentalAssetPanel(const std::vector<FixedAsset>& assets, std::vector<std::string>& links,
                                   QWidget* parent)
    : QGroupBox(parent), assets_(assets), links_(links) {
    setObjectName("rental-asset-links");
    auto* column = new QVBoxLayout(this);
    column->addWidget(subtitle("A depreciação desses bens sai do negócio e entra no KOA130."));
    // The tick is worked out from links_ each time it is drawn, so there is no second state to
    // keep in step.
    const auto linked = [this](const FixedAsset& asset) {
        return std::find(links_.begin(), links_.end(), asset.id) != links_.end();
    };
    CheckLines lines{
        [this] { return assets_.size(); },
        [this](std::size_t line, int cell) {
            const FixedAsset& asset = assets_[line];
            return qs(cell == 0 ? asset.name : yen(asset.cost) + " · " + core::formatDate(asset.purchaseDate));
        },
        [this, linked](std::size_t line) { return linked(assets_[line]); },
        [](std::size_t) { return true; },
        [this](std::size_t line, bool on) { toggleRentalLink(links_, assets_[line].id, on); },
    };
    auto* model = new CheckLinesModel(std::move(lines), {qs(app::tr("Bem")), amountHeader()},
                                      [this] { refreshTitle(); }, this);
    QTableView* table = newCheckTable(*model, "rental-asset-list", qs(app::tr("Bens do cadastro")));
    // Grows with the list up to a limit: with rows of 24 pixels, three assets ask for 40 + 72 =
    // 112, while ten would ask for 280 and get 200. The table scrolls beyond that.
    table->setMinimumHeight(std::min<int>(200, 40 + static_cast<int>(assets.size()) * table->verticalHeader()->defaultSectionSize()));
    column->addWidget(table);
    refreshTitle();
}

// Counts the link list itself, so it has to run after toggleRentalLink; the model keeps that order
// by calling checkedChanged last.
void RentalAssetPanel::refreshTitle() {
    setTitle(qs(app::tr("Bens alugados do cadastro ({0})", {std::to_string(links_.size())})));
}

} // namespace app
