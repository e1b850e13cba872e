#include "app/assets/ui/assets_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/store/ledger.h"
#include "core/crypto.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

namespace fs = std::filesystem;

FixedAsset assetOf(int n, const core::Json& changes) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032x", n);
    core::Json map{{"id", std::string("bem-") + hex + ".json"}, {"name", "Bem " + std::to_string(n)},
                   {"kind", "computer"}, {"cost", 300'000}, {"purchaseDate", "2024-01-05"},
                   {"useDate", "2024-01-05"}, {"life", 4}, {"method", "linear"}, {"confirmed", true}};
    for (const auto& [key, value] : changes.items()) map[key] = value;
    return FixedAsset::fromJson(map);
}

QStringList labelTexts(QWidget& page) {
    QStringList texts;
    for (QLabel* label : page.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

class AssetsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        AppLanguage::select("pt");
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root = fs::temp_directory_path() / ("assets-page-" + core::newRandomId());
    Ledger ledger{root};
};

TEST_F(AssetsPageTest, ShowsTheYearReport) {
    AssetsPage page(ledger, [] {});
    page.setReviewYear(2026);
    page.setData({assetOf(1, {}), assetOf(2, {{"confirmed", false}}),
                  assetOf(3, {{"useDate", "2015-03-01"}, {"purchaseDate", "2015-03-01"}})},
                 {});
    page.waitForReport();
    page.show();
    ASSERT_TRUE(page.report());
    const QStringList texts = labelTexts(page);
    EXPECT_TRUE(texts.contains("Depreciação profissional calculada · " + QString::fromStdString(yen(75'000))));
    EXPECT_TRUE(texts.contains("Existem cadastros pendentes abaixo. O total mostra a parte que pôde ser calculada. "
                               "Confira antes de usar nos formulários."));
    // Year choices from the earliest use year to five years ahead, newest first.
    auto* years = child<QComboBox>(page, "assets-year");
    const int current = core::DateTime::nowLocal().year();
    EXPECT_EQ(years->itemText(0).toInt(), current + 5);
    EXPECT_EQ(years->itemText(years->count() - 1).toInt(), std::min(2015, current - 5));

    // The unconfirmed card offers to complete the record and shows its problem.
    const auto cards = page.findChildren<QWidget*>("asset-card");
    ASSERT_EQ(cards.size(), 3);
    cards[1]->findChild<QToolButton*>()->setChecked(true);
    auto* complete = cards[1]->findChild<QPushButton*>("asset-edit");
    ASSERT_TRUE(complete);
    EXPECT_EQ(complete->text(), "Completar cadastro");
    EXPECT_TRUE(labelTexts(*cards[1]).contains(
        "Cadastro incompleto. Complete os campos para incluí-lo no cálculo."));

    // Following years: life 4 reviewed in 2026 lists 2026 to 2032.
    cards[0]->findChild<QToolButton*>()->setChecked(true);
    auto* following = cards[0]->findChild<QWidget*>("asset-following-years");
    ASSERT_TRUE(following);
    following->findChild<QToolButton*>()->setChecked(true);
    EXPECT_EQ(following->findChildren<QLabel*>("asset-year-line").size(), 7);
}

TEST_F(AssetsPageTest, RemovalAsksAndReloads) {
    const FixedAsset asset = assetOf(1, {});
    ledger.saveAsset(asset);
    int changes = 0;
    AssetsPage page(ledger, [&] { ++changes; });
    page.setData({asset}, {});
    page.waitForReport();
    onNextDialog([](QDialog& dialog) { child<QPushButton>(dialog, "asset-remove-confirm")->click(); });
    page.remove(asset);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(ledger.readAssets().empty());
}

TEST_F(AssetsPageTest, NoAssets) {
    AssetsPage page(ledger, [] {});
    page.setData({}, {});
    page.waitForReport();
    EXPECT_TRUE(labelTexts(page).contains(
        "Nenhum bem cadastrado. Comece pelo equipamento ou veículo usado no trabalho."));
    EXPECT_TRUE(child<QPushButton>(page, "assets-add")->isEnabled());
}

} // namespace
} // namespace app
