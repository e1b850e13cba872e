#include "app/home/ui/year_selector.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include "app/home/home_books.h"
#include "app/i18n/app_language.h"
#include "core/civil_time.h"
#include "support/qt_app.h"

namespace app {
namespace {

QStringList itemsOf(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}

// The history's list starts with all years; the business card's does not;
// both show the year asked for, or their first item for a year they lack.
TEST(YearSelector, TheHistoryAloneOffersAllYears) {
    qtApp();
    AppLanguage::select("pt");
    const QString current = QString::number(core::DateTime::nowLocal().year());
    QComboBox box;
    yearSelector(box, HomeBooks{}, 0, true);
    EXPECT_EQ(itemsOf(box), (QStringList{"Todos os anos", current}));
    EXPECT_EQ(box.currentData().toInt(), 0);
    yearSelector(box, HomeBooks{}, 1999);
    EXPECT_EQ(itemsOf(box), QStringList{current});
    EXPECT_EQ(box.currentText(), current);
}

} // namespace
} // namespace app
