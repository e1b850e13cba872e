/*
 * Drives a list of JSON rows through its buttons, found by object name, and checks the caller's
 * vector and a change counter after each click. Clicks are followed by drainEvents() before
 * anything is read, and buttons are looked up afresh each time.
 */
#include "app/sections/ui/section_row_list.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>

#include "app/i18n/app_language.h"
#include "support/qt_app.h"

namespace app {
namespace {

TEST(SectionRowList, TheAddButtonShowsOnlyBelowTheMaximumAndEditsReplaceInPlace) {
    qtApp();
    AppLanguage::select("pt");
    std::vector<core::Json> rows = {{{"n", 1}}, {{"n", 2}}, {{"n", 3}}};
    int changes = 0;
    // Captured by reference, so the test decides between clicks what the next dialog returns;
    // empty stands for a cancel.
    std::optional<core::Json> answer;  // what the record dialog gives back
    SectionRowList list({"receipts", {"Recebimentos", "受領"}, [](const core::Json& row) { return row.dump(); },
                         [&answer](QWidget*, const core::Json*) { return answer; }, 3, [&changes] { ++changes; }},
                        rows);
    // Three rows already meet the maximum of 3.
    EXPECT_EQ(list.findChild<QPushButton*>("receipts-add"), nullptr);

    // A cancelled record dialog changes nothing; a saved one replaces its row.
    list.findChild<QToolButton*>("receipts-edit-1")->click();
    drainEvents();
    EXPECT_EQ(rows[1], (core::Json{{"n", 2}}));
    EXPECT_EQ(changes, 0);
    answer = core::Json{{"n", 20}};
    list.findChild<QToolButton*>("receipts-edit-1")->click();
    drainEvents();
    EXPECT_EQ(rows[1], (core::Json{{"n", 20}}));

    list.findChild<QToolButton*>("receipts-delete-0")->click();
    drainEvents();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (core::Json{{"n", 20}}));
    auto* add = list.findChild<QPushButton*>("receipts-add");
    ASSERT_NE(add, nullptr);
    add->click();
    drainEvents();
    EXPECT_EQ(rows.size(), 3u);
    // One edit, one deletion and one addition; the cancelled edit did not count.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(list.findChild<QPushButton*>("receipts-add"), nullptr);
}

} // namespace
} // namespace app
