#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QRect>
#include <QStyledItemDelegate>

#include "app/assets/asset_card_text.h"

namespace app {

// What a card's painted button does.
enum class AssetCardAction { open, edit, relief, following, remove };

// One card per asset of the Assets screen, in the screen's order. Texts are
// made for the report the screen shows; the following years of a card are
// computed when its section is opened.
class AssetCardModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { AssetIdRole = Qt::UserRole + 1, OpenRole };

    explicit AssetCardModel(QObject* parent = nullptr);

    // The cards and following-year sections open, each by the asset's id,
    // the review year and its whole stored record.
    struct OpenCards {
        std::set<std::string> cards;
        std::set<std::string> following;
    };
    OpenCards openCards() const;

    // A card of `keep` stays open unless the review year or a stored field
    // of its asset changed; every other card starts closed.
    void show(std::vector<FixedAsset> assets, std::shared_ptr<const AssetInventoryReport> report, bool blueReturn,
              const OpenCards& keep = {});
    void setBusy(bool busy);
    bool busy() const { return busy_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const FixedAsset* assetAt(int row) const;
    const AssetCardText* cardAt(int row) const;
    int rowOf(const std::string& assetId) const;
    bool isOpen(int row) const;
    bool followingOpen(int row) const;
    const std::vector<AssetCardLine>& followingLines(int row) const;
    void toggle(int row);
    void toggleFollowing(int row);

private:
    std::string cardKey(int row) const;

    std::vector<FixedAsset> assets_;
    std::vector<AssetCardText> cards_;
    std::shared_ptr<const AssetInventoryReport> report_;
    bool blueReturn_ = false;
    bool busy_ = false;
    std::set<int> open_;
    std::map<int, std::vector<AssetCardLine>> following_;
};

// Where a card's pieces lie inside its rect.
struct AssetCardPiece {
    QRect rect;
    QString text;
    bool bold = false;
    bool problem = false;
    bool button = false;
    AssetCardAction action = AssetCardAction::open;
};

// Paints the cards (no widgets) and turns clicks on their buttons into
// actions; the keyboard reaches the buttons of the current card.
class AssetCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit AssetCardDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    std::vector<AssetCardPiece> layout(const QRect& rect, const AssetCardModel& model, int row, const QFont& font) const;

signals:
    void actionClicked(int row, app::AssetCardAction action);
};

// The list of cards: as tall as its rows (the page scrolls it); by keyboard
// the current card and then its buttons are walked with Left/Right or Tab
// and pressed with Enter or Space.
class AssetCardList : public QListView {
    Q_OBJECT

public:
    explicit AssetCardList(QWidget* parent = nullptr);
    AssetCardModel* cards() const { return model_; }
    AssetCardDelegate* painter() const { return delegate_; }
    // Where a card's button lies in the viewport (tests, accessibility).
    QRect actionRect(int row, AssetCardAction action) const;
    void fitRows();

signals:
    void actionTriggered(int row, app::AssetCardAction action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The painted text cannot be marked: Ctrl+C copies the whole current card.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<AssetCardAction> buttonsOf(int row) const;

    AssetCardModel* model_;
    AssetCardDelegate* delegate_;
};

} // namespace app
