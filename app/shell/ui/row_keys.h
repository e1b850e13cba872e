#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

class QAbstractItemView;
class QModelIndex;
class QPainter;
class QRect;
class QStyleOptionViewItem;

namespace app {

// Keyboard use of a list whose rows are painted with their buttons: the
// list takes the focus (Tab), has a current row (the first one once it is
// entered) moved by the arrows, Home, End, PageUp and PageDown, and one
// focused button in that row, walked with Left/Right or Tab/Shift+Tab (Tab
// leaves the list after the row's last button). Return, Enter and Space
// press the focused button; Delete presses the row's delete button when it
// offers one. The current row is kept across a reset of the model, and the
// focus comes back to the list after the dialog or the action that a button
// started, so the user stays in place after an action re-reads the books.
// Lives as long as the list.
class RowKeys : public QObject {
    Q_OBJECT

public:
    // The owner's codes of the buttons a row shows, in their order on screen.
    using Buttons = std::function<std::vector<int>(const QModelIndex& row)>;
    // Presses that button of that row (the owner checks whether it may).
    using Press = std::function<void(const QModelIndex& row, int button)>;
    static constexpr int kNoButton = -1;

    static RowKeys* attach(QAbstractItemView* view, Buttons buttons, Press press, int deleteButton = kNoButton);
    // The code of the focused button of the row being painted, or kNoButton
    // when the row is not the current one of a focused list.
    static int focusedButton(const QStyleOptionViewItem& option);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RowKeys(QAbstractItemView* view, Buttons buttons, Press press, int deleteButton);
    bool moveRow(int key);
    bool moveButton(int step);
    void makeCurrent(int row);
    int focused(const QModelIndex& row) const;
    void takeFocusBack();

    QAbstractItemView* view_;
    Buttons buttons_;
    Press press_;
    int deleteButton_;
    // Position of the focused button among the current row's buttons.
    int position_ = 0;
    int rowBeforeReset_ = -1;
    // The window whose return from a dialog gives the focus back to the list.
    QPointer<QWidget> refocusOn_;
    // An action left the list disabled (busy): the focus returns with it.
    bool refocusWhenEnabled_ = false;
};

// The frame that marks the current row of such a list while it has the focus.
void paintRowFocus(QPainter& painter, const QStyleOptionViewItem& option);
// The frame that marks the focused button of that row.
void paintButtonFocus(QPainter& painter, const QRect& button);

} // namespace app
