/*
 * Builds information pages from the real asset files and reads back their titles, headings and
 * bodies by object name. The translation tables and the page texts must both be loaded before a
 * page is made, which the fixture does. One test switches the language under an open page, and the
 * other looks at the links in the bodies.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_info_page.h"
#include "app/shell/ui/link_text_view.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "support/qt_app.h"

namespace app {
namespace {

QStringList texts(QWidget& page, const char* name) {
    QStringList found;
    for (QLabel* label : page.findChildren<QLabel*>(QString::fromLatin1(name))) {
        // A LinkText is also a QLabel, but its text() holds link markup, so the plain text is
        // asked for instead.
        if (auto* link = qobject_cast<LinkText*>(label)) {
            found << link->plainText();
        } else {
            found << label->text();
        }
    }
    return found;
}

class AppInfoPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        const auto assets = std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets";
        AppLanguage::loadTables(assets);
        loadAppInfoPages(assets);
        AppLanguage::select("pt");
    }
    void TearDown() override {
        AppLanguage::select("pt");
        // Other screens' tests expect the Portuguese texts of empty tables.
        AppLanguage::loadTables(std::filesystem::temp_directory_path() / "no-translation-tables");
    }
};

TEST_F(AppInfoPageTest, ShowsTheTextsAndFollowsALanguageChange) {
    AppInfoPage page(AppInfo::help);
    page.resize(900, 700);
    page.show();
    EXPECT_EQ(texts(page, "info-title"), QStringList{QStringLiteral("Como usar")});
    const QStringList headings = texts(page, "info-heading");
    // The size is asserted first because the next lines index into the list.
    ASSERT_EQ(headings.size(), 7);
    EXPECT_EQ(headings[2], QStringLiteral("Escolha o perfil"));
    const QStringList bodies = texts(page, "info-body");
    ASSERT_EQ(bodies.size(), 7);
    EXPECT_TRUE(bodies[2].startsWith(QString::fromUtf8("Use o 家計簿 para as contas de casa")));

    AppLanguage::select("ja");
    drainEvents(); // the old list goes on the next turn
    EXPECT_EQ(texts(page, "info-title"), QStringList{QString::fromStdString(tr("Como usar"))});
    // Needed beside the line above: with an empty table tr() would return the Portuguese text, and
    // that comparison would pass with nothing translated.
    EXPECT_NE(texts(page, "info-title"), QStringList{QStringLiteral("Como usar")});
    const QStringList japanese = texts(page, "info-heading");
    // Still seven: headings of the old list, had it stayed, would be counted with the new ones.
    ASSERT_EQ(japanese.size(), 7);
    // Compared one by one, so a single heading left in Portuguese is caught.
    for (int i = 0; i < 7; ++i) EXPECT_NE(japanese[i], headings[i]);
    EXPECT_NE(texts(page, "info-body"), bodies);
    EXPECT_NE(page.list(), nullptr);
    // The page is 900 wide, so this shows that the text column stops growing at 720.
    EXPECT_LE(page.findChild<QLabel*>(QStringLiteral("info-title"))->width(), 720);
}

TEST_F(AppInfoPageTest, BlueReturnPageShowsItsRegimeWithLinks) {
    AppInfoPage page(AppInfo::filingBlue);
    page.show();
    const QStringList headings = texts(page, "info-heading");
    ASSERT_EQ(headings.size(), 3);
    EXPECT_TRUE(headings[0].startsWith(QString::fromUtf8("青色申告")));
    // Searched as LinkText and not through texts(), which would drop the markup this test looks
    // for.
    auto bodies = page.findChildren<LinkText*>(QStringLiteral("info-body"));
    ASSERT_EQ(bodies.size(), 3);
    EXPECT_TRUE(bodies[2]->text().contains(QStringLiteral("<a href=\"https://www.nta.go.jp/")))
        << "addresses in a body are links";
}

} // namespace
} // namespace app
