/*
 * Sends real key presses to a list whose rows carry buttons and records which button of which row
 * each one presses. KeyedList sets up the window, attaches RowKeys to the list and collects the
 * presses; a test plays keys into it and then compares the record, the current row and the focus.
 * The window has to be active and the list focused before the first key, since each key goes to
 * the widget that holds the focus.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include "app/shell/ui/row_keys.h"
#include "support/qt_app.h"

namespace app {
namespace {

// A window with the list and a field after it, so Tab has somewhere to go.
struct KeyedList {
    QWidget window;
    // Adding both widgets to the layout makes them children of the window, which deletes them.
    QListView* list = new QListView;
    QLineEdit* after = new QLineEdit;
    QStringListModel model;
    // Row and button id of each press, in the order they came.
    std::vector<std::pair<int, int>> pressed;

    // The outer vector needs one entry for each row, empty for a row without buttons.
    explicit KeyedList(QStringList rows, std::vector<std::vector<int>> buttons, int deleteButton = RowKeys::kNoButton)
        : model(rows) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        layout->addWidget(after);
        list->setModel(&model);
        // The button ids are captured by copy, since the constructor's argument is gone when a key
        // arrives.
        RowKeys::attach(
            list, [buttons](const QModelIndex& row) { return buttons[static_cast<std::size_t>(row.row())]; },
            [this](const QModelIndex& row, int button) { pressed.emplace_back(row.row(), button); }, deleteButton);
        window.show();
        window.activateWindow();
    }

    void keys(std::initializer_list<int> keys) {
        for (int key : keys) {
            // Looked up again for each key, because the one before may have moved the focus.
            // Events are processed after each key so that queued work is done before the next.
            QWidget* target = QApplication::focusWidget();
            if (key == Qt::Key_Backtab) {
                QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
            } else {
                QTest::keyClick(target, static_cast<Qt::Key>(key));
            }
            QCoreApplication::processEvents();
        }
    }
    int current() const { return list->currentIndex().isValid() ? list->currentIndex().row() : -1; }
};

TEST(RowKeys, KeysWalkTheRowsAndTheirButtonsAndPressTheFocusedOne) {
    qtApp();
    // The rows have two, one and no buttons. Button 11 is also the delete button, and only the
    // first row has it.
    KeyedList screen({"Luz", "Aluguel", "Papel"}, {{10, 11}, {20}, {}}, 11);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen.window));
    screen.list->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.list->focusPolicy(), Qt::StrongFocus);
    ASSERT_EQ(screen.current(), 0) << "entering the list makes its first row current";

    // Return presses 10 and, one step right, Enter presses 11. The second Right has nowhere to go,
    // so Space presses 11 again; Left then leads back to 10.
    screen.keys({Qt::Key_Return, Qt::Key_Right, Qt::Key_Enter, Qt::Key_Right, Qt::Key_Space, Qt::Key_Left,
                 Qt::Key_Space});
    // On the second row Return presses 20, and Delete does nothing. Back on the first row Delete
    // presses 11 although 10 is the focused button, and the letter A presses nothing.
    screen.keys({Qt::Key_Down, Qt::Key_Return, Qt::Key_Delete});
    screen.keys({Qt::Key_Up, Qt::Key_Delete, Qt::Key_A});
    const std::vector<std::pair<int, int>> expected{{0, 10}, {0, 11}, {0, 11}, {0, 10}, {1, 20}, {0, 11}};
    EXPECT_EQ(screen.pressed, expected) << "a row without the delete button ignores Delete";

    screen.pressed.clear();
    screen.keys({Qt::Key_End});
    EXPECT_EQ(screen.current(), 2);
    screen.keys({Qt::Key_Return, Qt::Key_Home});
    EXPECT_EQ(screen.current(), 0);
    EXPECT_TRUE(screen.pressed.empty()) << "a row without buttons presses nothing";

    // Tab walks the row's buttons, then leaves the list; Shift+Tab comes back.
    screen.keys({Qt::Key_Tab});
    EXPECT_TRUE(screen.list->hasFocus());
    // The first Tab went from button 10 to 11, which Space presses; from the last button the next
    // Tab goes on to the field.
    screen.keys({Qt::Key_Space, Qt::Key_Tab});
    EXPECT_EQ(QApplication::focusWidget(), screen.after);
    screen.keys({Qt::Key_Backtab});
    ASSERT_TRUE(screen.list->hasFocus());
    screen.keys({Qt::Key_Backtab});
    EXPECT_TRUE(screen.list->hasFocus()) << "Shift+Tab steps back to the first button before it leaves";
    screen.keys({Qt::Key_Return});
    const std::vector<std::pair<int, int>> walked{{0, 11}, {0, 10}};
    EXPECT_EQ(screen.pressed, walked);
}

TEST(RowKeys, PagesFollowWhatTheListShowsAndAResetKeepsTheRow) {
    qtApp();
    QStringList rows;
    for (int i = 0; i < 60; ++i) rows << QString("Linha %1").arg(i);
    KeyedList screen(rows, std::vector<std::vector<int>>(60, {1}));
    // With equal heights, the first row's height is enough to work out how many rows fill a page.
    screen.list->setUniformItemSizes(true);
    screen.window.resize(300, 200);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen.window));
    screen.list->setFocus();
    QCoreApplication::processEvents();
    const int rowHeight = screen.list->visualRect(screen.model.index(0)).height();
    const int perPage = screen.list->viewport()->height() / rowHeight;
    ASSERT_GT(perPage, 2);

    screen.keys({Qt::Key_PageDown});
    // One row of slack, since a page step may keep a row in common with the page before.
    EXPECT_NEAR(screen.current(), perPage, 1);
    screen.keys({Qt::Key_PageDown, Qt::Key_PageUp});
    EXPECT_NEAR(screen.current(), perPage, 1);
    EXPECT_TRUE(screen.list->viewport()->rect().intersects(screen.list->visualRect(screen.list->currentIndex())))
        << "the current row is scrolled into sight";
    screen.keys({Qt::Key_End, Qt::Key_PageDown});
    EXPECT_EQ(screen.current(), 59);

    screen.keys({Qt::Key_Home, Qt::Key_Down, Qt::Key_Down});
    rows.removeLast();
    // Setting the list resets the model, and a view loses its current row then. Row 2 still exists
    // among the 59 left, so it has to become current again.
    screen.model.setStringList(rows);
    EXPECT_EQ(screen.current(), 2) << "the books were re-read after an action on that row";
}

} // namespace
} // namespace app
