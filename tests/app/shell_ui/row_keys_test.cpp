#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <QListView>
#include <QStringListModel>
#include <QTest>

#include "app/shell/ui/row_keys.h"
#include "support/qt_app.h"

namespace app {
namespace {

TEST(RowKeys, TheFocusedListHandsItsCurrentRowAndKeyToTheOwner) {
    qtApp();
    QListView list;
    QStringListModel model({"Luz", "Aluguel", "Papel"});
    list.setModel(&model);
    std::vector<std::pair<int, int>> pressed;
    RowKeys::attach(&list, [&](const QModelIndex& row, int key) {
        pressed.emplace_back(row.row(), key);
        return true;
    });
    EXPECT_EQ(list.focusPolicy(), Qt::StrongFocus);
    list.show();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    list.setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(list.currentIndex().isValid()) << "entering the list makes its first row current";
    EXPECT_EQ(list.currentIndex().row(), 0);

    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Return);
    QTest::keyClick(&list, Qt::Key_Enter);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Space);
    QTest::keyClick(&list, Qt::Key_Delete);
    QTest::keyClick(&list, Qt::Key_A);
    const std::vector<std::pair<int, int>> expected{
        {1, Qt::Key_Return}, {1, Qt::Key_Return}, {2, Qt::Key_Space}, {2, Qt::Key_Delete}};
    EXPECT_EQ(pressed, expected);
}

} // namespace
} // namespace app
