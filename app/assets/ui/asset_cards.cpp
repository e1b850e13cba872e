/*
 * Presents fixed assets as painted cards that open and close in place, with no child widget for a
 * card or its buttons. show() fills the model, and the delegate's layout() turns a row into a list
 * of rectangles. Painting, sizing, clicks, the pencil tooltip and the keyboard all work from that
 * list, so they agree on where the buttons lie and in what order. Clicks and key presses end in
 * actionTriggered; the list only reports the action and toggles nothing itself. Toggling or
 * refilling the model signals the list, which then fixes its height to the sum of its rows.
 */
#include "app/assets/ui/asset_cards.h"

#include <QKeyEvent>
#include <QGuiApplication>
#include <QClipboard>
#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "app/shell/ui/qt_text.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/row_keys.h"

namespace app {

namespace {


// kPad is the space inside a card's edge. kGap separates the title from the pencil and is also the
// empty strip below a card, which counts as part of the row's height.
constexpr int kPad = 12;
constexpr int kGap = 8;
const QColor kTint(0xE6, 0xF2, 0xFC);
const QColor kProblem(0x9C, 0x20, 0x20);

// Takes the figures and notes even when the card is closed, but not the following-year lines.
// Tooltip, accessible text and clipboard copy all get this text through data().
QString fullText(const AssetCardText& card) {
    QStringList lines{qs(card.title), qs(card.subtitle)};
    for (const auto* list : {&card.figures, &card.notes}) {
        for (const AssetCardLine& line : *list) lines << qs(line.text);
    }
    return lines.join('\n');
}

} // namespace

AssetCardModel::AssetCardModel(QObject* parent) : QAbstractListModel(parent) {}

// Row numbers may shift between two show() calls, so an open card is recognised by this text
// instead. An edit to any field changes the JSON and with it the key. The row is not checked here
// and must be a valid index into assets_.
std::string AssetCardModel::cardKey(int row) const {
    const FixedAsset& asset = assets_[std::size_t(row)];
    return asset.id + '\n' + std::to_string(report_ ? report_->year() : 0) + '\n' + asset.toJson().dump();
}

// The keys come from the assets and report held at this moment, so take them before show()
// replaces both, then pass the result as `keep`.
AssetCardModel::OpenCards AssetCardModel::openCards() const {
    OpenCards open;
    for (const int row : open_) open.cards.insert(cardKey(row));
    for (const auto& [row, lines] : following_) open.following.insert(cardKey(row));
    return open;
}

void AssetCardModel::show(std::vector<FixedAsset> assets, std::shared_ptr<const AssetInventoryReport> report,
                          bool blueReturn, const OpenCards& keep) {
    beginResetModel();
    assets_ = std::move(assets);
    report_ = std::move(report);
    blueReturn_ = blueReturn;
    cards_.clear();
    // Without a report cards_ stays empty, and because rowCount() counts cards_, the view then has
    // no rows even if assets_ is filled. With a report both vectors have the same length and share
    // their row numbers.
    if (report_) {
        cards_.reserve(assets_.size());
        for (const FixedAsset& asset : assets_) cards_.push_back(assetCardText(asset, *report_));
    }
    open_.clear();
    following_.clear();
    // This loop has rows only when a report is set, so report_ can be dereferenced. Following-year
    // lines are computed afresh, because blueReturn_ is not part of the key and may have changed
    // while the section stays open. All of this must be done before endResetModel(), which makes
    // the list measure the rows.
    for (int row = 0; row < static_cast<int>(cards_.size()); ++row) {
        const std::string key = cardKey(row);
        if (keep.cards.count(key)) open_.insert(row);
        if (keep.following.count(key)) following_[row] = followingYearLines(assets_[std::size_t(row)], report_->year(), blueReturn_);
    }
    endResetModel();
}

void AssetCardModel::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    // The check for cards avoids building indexes from row 0 to row -1. The signal covers every
    // row because the button colour depends on the busy state.
    if (!cards_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

int AssetCardModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cards_.size());
}

// A row outside the range gives nullptr, including the -1 of an invalid index or of a failed
// rowOf(). The pointer leads into the vector and must not be kept across the next show().
const FixedAsset* AssetCardModel::assetAt(int row) const {
    return row >= 0 && row < rowCount() ? &assets_[std::size_t(row)] : nullptr;
}

const AssetCardText* AssetCardModel::cardAt(int row) const {
    return row >= 0 && row < rowCount() ? &cards_[std::size_t(row)] : nullptr;
}

int AssetCardModel::rowOf(const std::string& assetId) const {
    for (int row = 0; row < rowCount(); ++row) {
        if (cards_[std::size_t(row)].id == assetId) return row;
    }
    return -1;
}

bool AssetCardModel::isOpen(int row) const { return open_.count(row) > 0; }
bool AssetCardModel::followingOpen(int row) const { return following_.count(row) > 0; }

// A closed section yields a shared empty vector, so the returned reference is valid either way.
// For an open one it lasts until the section is closed or show() runs.
const std::vector<AssetCardLine>& AssetCardModel::followingLines(int row) const {
    static const std::vector<AssetCardLine> none;
    const auto it = following_.find(row);
    return it == following_.end() ? none : it->second;
}

// erase() returns 0 when the row was not open, and only then is it inserted. following_ is left
// alone, so a card closed with its following years open shows them again when reopened.
// layoutChanged is needed because the row's height changes.
void AssetCardModel::toggle(int row) {
    if (!cardAt(row)) return;
    if (!open_.erase(row)) open_.insert(row);
    emit layoutChanged();
}

// Closing discards the lines and opening computes them again, so the cost falls only on sections
// that are opened.
void AssetCardModel::toggleFollowing(int row) {
    if (!cardAt(row) || !report_) return;
    if (!following_.erase(row)) following_[row] = followingYearLines(assets_[std::size_t(row)], report_->year(), blueReturn_);
    emit layoutChanged();
}

QVariant AssetCardModel::data(const QModelIndex& index, int role) const {
    const AssetCardText* card = cardAt(index.row());
    if (!card) return {};
    switch (role) {
    case Qt::DisplayRole: return qs(card->title);
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return fullText(*card);
    case AssetIdRole: return qs(card->id);
    case OpenRole: return isOpen(index.row());
    default: return {};
    }
}

AssetCardDelegate::AssetCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The order of the pieces is a contract: the pencil comes first, since helpEvent() tests front(),
// and a textless piece with the full row height comes last, since sizeHint() reads back(). Button
// pieces are numbered from 1 in this order for the keyboard. An unknown row gives an empty list,
// which callers must check before using either end.
std::vector<AssetCardPiece> AssetCardDelegate::layout(const QRect& rect, const AssetCardModel& model, int row,
                                                      const QFont& font) const {
    std::vector<AssetCardPiece> pieces;
    const AssetCardText* card = model.cardAt(row);
    if (!card) return pieces;
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(font);
    const int left = rect.left() + kPad;
    // The floor of 80 keeps wrapping and button widths positive in a very narrow view, where
    // pieces may then reach past the rect.
    const int width = std::max(80, rect.width() - 2 * kPad);
    int y = rect.top() + kPad;
    // Measures the wrapped height in a practically unlimited rect, with the same font weight and
    // wrap flag that paint() uses; if they differed, lines would be cut off or overlap. It then
    // moves y down for the next piece.
    const auto text = [&](const QString& value, bool isBold, bool problem, int w) {
        const QFontMetrics m(isBold ? bold : font);
        const int height = m.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, value).height();
        pieces.push_back({QRect(left, y, w, height), value, isBold, problem});
        y += height + 2;
    };
    // The button sits 2 pixels below y and leaves 4 beneath it: a height of 30 moves y by 36. A
    // label wider than the card does not widen the button beyond it.
    const auto button = [&](const QString& label, AssetCardAction action) {
        const int w = std::min(width, metrics.horizontalAdvance(label) + 24);
        const int h = metrics.height() + 12;
        pieces.push_back({QRect(left, y + 2, w, h), label, false, false, true, action});
        y += h + 6;
    };
    // The pencil does not move y, so it shares the top with the title and subtitle, which are
    // narrowed by its width plus kGap to keep clear of it.
    const int iconWidth = metrics.horizontalAdvance(QStringLiteral("✎")) + 20;
    pieces.push_back({QRect(left + width - iconWidth, y, iconWidth, metrics.height() + 10), QStringLiteral("✎"), false,
                      false, true, AssetCardAction::edit});
    const bool open = model.isOpen(row);
    text((open ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + qs(card->title), true, false, width - iconWidth - kGap);
    text(qs(card->subtitle), false, false, width - iconWidth - kGap);
    if (open) {
        y += 4;
        // An open card thus has two buttons with the edit action, the pencil as number 1 and this
        // one as number 2. Relief is number 3 when offered, which pushes following and remove to 4
        // and 5.
        button(qs(card->editLabel), AssetCardAction::edit);
        for (const AssetCardLine& line : card->figures) text(qs(line.text), line.bold, line.problem, width);
        if (card->offersRelief) button(qs(card->reliefLabel), AssetCardAction::relief);
        for (const AssetCardLine& line : card->notes) text(qs(line.text), line.bold, line.problem, width);
        const bool following = model.followingOpen(row);
        button((following ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + qs(app::tr("Próximos anos e memória de cálculo")),
               AssetCardAction::following);
        if (following) {
            for (const AssetCardLine& line : model.followingLines(row)) text(qs(line.text), line.bold, false, width);
        }
        button(qs(app::tr("Excluir cadastro do bem")), AssetCardAction::remove);
    }
    // The card's own height closes the list of pieces.
    pieces.push_back({QRect(rect.left(), rect.top(), rect.width(), y - rect.top() + kPad - 2 + kGap), {}});
    return pieces;
}

// For a closed card with title and subtitle 20 pixels high, y goes 12, 34, 56 and the row becomes
// 56 + 12 - 2 + 8 = 74; the 2 taken off is the spacing after the last text. If the option has no
// width yet, the text is wrapped for 600.
QSize AssetCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const AssetCardModel*>(index.model());
    const int width = option.rect.width() > 0 ? option.rect.width() : 600;
    const auto pieces = layout(QRect(0, 0, width, 0), *model, index.row(), option.font);
    return QSize(width, pieces.empty() ? 0 : pieces.back().rect.height());
}

void AssetCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const AssetCardModel*>(index.model());
    std::vector<AssetCardPiece> pieces = layout(option.rect, *model, index.row(), option.font);
    if (pieces.empty()) return;
    // The last piece only carries the row height and has nothing to draw.
    pieces.pop_back();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The bottom is pulled in by kGap more than the other sides, which leaves the strip between
    // two cards unpainted.
    const QRectF card = QRectF(option.rect.adjusted(1, 1, -1, -kGap - 1));
    QPainterPath path;
    path.addRoundedRect(card, 10, 10);
    painter->fillPath(path, index.row() % 2 == 0 ? kTint : QColor(Qt::white));
    const bool current = option.state & QStyle::State_HasFocus;
    painter->strokePath(path, QPen(current ? option.palette.color(QPalette::Highlight) : QColor(0xC9, 0xD9, 0xE8),
                                   current ? 2 : 1));
    QFont bold = option.font;
    bold.setBold(true);
    const QColor ink = option.palette.color(QPalette::Text);
    const QColor buttonInk = model->busy() ? option.palette.color(QPalette::Disabled, QPalette::ButtonText)
                                           : option.palette.color(QPalette::Link);
    // The keyboard's button: the card itself (0), then its painted buttons.
    const int focusedButton = RowKeys::focusedButton(option);
    // Counts in the same order as buttonsOf(), so the highlighted button is the one a key press
    // triggers.
    int buttonIndex = 0;
    for (const AssetCardPiece& piece : pieces) {
        if (piece.button) {
            ++buttonIndex;
            const bool focused = buttonIndex == focusedButton;
            painter->setPen(QPen(focused ? option.palette.color(QPalette::Highlight) : buttonInk, focused ? 2 : 1));
            painter->setBrush(Qt::NoBrush);
            // The half-pixel inset centres a one-pixel outline on whole pixels and keeps it within
            // the button's rect.
            painter->drawRoundedRect(QRectF(piece.rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            painter->setFont(option.font);
            painter->setPen(buttonInk);
            painter->drawText(piece.rect, Qt::AlignCenter, piece.text);
            continue;
        }
        painter->setFont(piece.bold ? bold : option.font);
        painter->setPen(piece.problem ? kProblem : ink);
        painter->drawText(piece.rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, piece.text);
    }
    painter->restore();
}

bool AssetCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    // Only the release of the left button acts; other events return false and stay unhandled here.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const auto* cards = static_cast<const AssetCardModel*>(model);
    const QPoint at = mouse->position().toPoint();
    auto pieces = layout(option.rect, *cards, index.row(), option.font);
    if (!pieces.empty()) pieces.pop_back();
    for (const AssetCardPiece& piece : pieces) {
        // A click on a blocked button is consumed while busy. Falling through instead would reach
        // the end of the method and report it as a click that opens the card.
        if (!piece.button || !piece.rect.contains(at)) continue;
        // Opening the following years changes nothing stored, so it stays usable while busy.
        if (cards->busy() && piece.action != AssetCardAction::following) return true;
        emit actionClicked(index.row(), piece.action);
        return true;
    }
    // No button was hit, so the rest of the row, including the gap below the card, counts as the
    // card itself.
    emit actionClicked(index.row(), AssetCardAction::open);
    return true;
}

bool AssetCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const auto* model = static_cast<const AssetCardModel*>(index.model());
        const auto pieces = layout(option.rect, *model, index.row(), option.font);
        // Only the pencil has a tooltip of its own; elsewhere the base class shows the card's full
        // text from ToolTipRole.
        if (!pieces.empty() && pieces.front().rect.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), qs(app::tr("Editar bem")), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Model and delegate are children of the list and are destroyed with it. Scroll bars are off
// because fitRows() makes the list tall enough for its rows, and selection is off because the
// current index alone marks the card in use.
AssetCardList::AssetCardList(QWidget* parent)
    : QListView(parent), model_(new AssetCardModel(this)), delegate_(new AssetCardDelegate(this)) {
    setObjectName("asset-cards");
    setModel(model_);
    setItemDelegate(delegate_);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The clicked card becomes current before the action is reported, so the keyboard continues
    // from it and receivers already see the new current index.
    connect(delegate_, &AssetCardDelegate::actionClicked, this, [this](int row, AssetCardAction action) {
        setCurrentIndex(model_->index(row));
        emit actionTriggered(row, action);
    });
    connect(model_, &QAbstractItemModel::layoutChanged, this, &AssetCardList::fitRows);
    connect(model_, &QAbstractItemModel::modelReset, this, &AssetCardList::fitRows);
    // By keyboard: the current card (opens or closes it), then its buttons.
    RowKeys::attach(
        this,
        [this](const QModelIndex& index) {
            std::vector<int> codes{0};
            for (std::size_t i = 0; i < buttonsOf(index.row()).size(); ++i) codes.push_back(static_cast<int>(i) + 1);
            return codes;
        },
        [this](const QModelIndex& index, int button) {
            // The buttons are listed again at the time of the press, as opening a card changes
            // them. On an open card, number 2 reads entry 1, the labelled edit button. at() throws
            // for a number beyond the list, so numbers must come from the current codes.
            const std::vector<AssetCardAction> actions = buttonsOf(index.row());
            const AssetCardAction action =
                button == 0 ? AssetCardAction::open : actions.at(static_cast<std::size_t>(button - 1));
            // Opening a card or its following years changes nothing stored.
            if (!model_->busy() || action == AssetCardAction::open || action == AssetCardAction::following) {
                emit actionTriggered(index.row(), action);
            }
        });
}

// Copy is caught before the base class, which would put only the display text, here the title, on
// the clipboard. Without a current card the key goes to the base class.
void AssetCardList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && currentIndex().isValid()) {
        QGuiApplication::clipboard()->setText(currentIndex().data(Qt::AccessibleTextRole).toString());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

std::vector<AssetCardAction> AssetCardList::buttonsOf(int row) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    std::vector<AssetCardAction> actions;
    for (const AssetCardPiece& piece : delegate_->layout(visualRect(model_->index(row)), *model_, row, option.font)) {
        if (piece.button) actions.push_back(piece.action);
    }
    return actions;
}

// Gives the first match, so for edit it is the pencil even on an open card. An action the card
// does not currently show, such as remove on a closed card, gives an empty rect.
QRect AssetCardList::actionRect(int row, AssetCardAction action) const {
    const QRect rect = visualRect(model_->index(row));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (const AssetCardPiece& piece : delegate_->layout(rect, *model_, row, option.font)) {
        if (piece.button && piece.action == action) return piece.rect;
    }
    return {};
}

// The items are laid out again first, because rows may have opened, closed or been replaced. With
// no rows the list is 2 pixels high.
void AssetCardList::fitRows() {
    doItemsLayout();
    int height = 0;
    for (int row = 0; row < model_->rowCount(); ++row) height += sizeHintForRow(row);
    setFixedHeight(height + 2);
}

// Setting the height inside fitRows() can bring another resize event. This ends once the sum of
// the rows equals the height already set, since setting the same fixed height changes nothing.
void AssetCardList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Wrapped lines take more or fewer rows at another width.
    fitRows();
}

} // namespace app
