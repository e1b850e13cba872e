/*
 * Drives the assets page through its report, its painted cards, removal and overlapping report
 * builds. Data or a year set on the page starts a build on a pool thread, so tests call
 * waitForReport before they read labels or cards. Removal takes another path: a confirming dialog,
 * then the background runner and the ledger, after which a callback counts the refresh. Page and
 * runner both write their messages to one notice string.
 */
#include "app/assets/ui/assets_page.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "app/assets/ui/asset_cards.h"
#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/shell/ui/link_text_view.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "core/crypto.h"
#include "support/dialogs.h"
#include "support/latch.h"
#include "support/qt_app.h"

namespace app {
namespace {

namespace fs = std::filesystem;

FixedAsset assetOfAssetsPage(int n, const core::Json& changes) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032x", n);
    core::Json map{{"id", std::string("bem-") + hex + ".json"}, {"name", "Bem " + std::to_string(n)},
                   {"kind", "computer"}, {"cost", 300'000}, {"purchaseDate", "2024-01-05"},
                   {"useDate", "2024-01-05"}, {"life", 4}, {"method", "linear"}, {"confirmed", true}};
    for (const auto& [key, value] : changes.items()) map[key] = value;
    return FixedAsset::fromJson(map);
}

// Collects hidden labels too, because findChildren ignores visibility.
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
    // Waits until the runner's action and its re-read of the books ended.
    void settle() {
        while (runner.busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Each member is used by those declared after it: root by the ledger, the ledger by its
    // optional copy, that copy by the runner, and both by the context, which keeps their
    // addresses. Keep this order.
    fs::path root = fs::temp_directory_path() / ("assets-page-" + core::newRandomId());
    Ledger ledger{root};
    std::optional<Ledger> open{ledger};
    int changes = 0;
    QString notice;
    BackgroundRunner runner{open,
                            [this](std::function<void()> shown) {
                                ++changes;
                                shown();
                            },
                            [this](const std::string& message) { notice = QString::fromStdString(message); }};
    PageContext context{&open, &runner, [this](const QString& text) { notice = text; }};
};

TEST_F(AssetsPageTest, ShowsTheYearReport) {
    AssetsPage page(context);
    page.setReviewYear(2026);
    page.setData({assetOfAssetsPage(1, {}), assetOfAssetsPage(2, {{"confirmed", false}}),
                  assetOfAssetsPage(3, {{"useDate", "2015-03-01"}, {"purchaseDate", "2015-03-01"}})},
                 {});
    page.waitForReport();
    page.show();
    ASSERT_TRUE(page.report());
    const QStringList texts = labelTexts(page);
    // Asset 1 gives 300,000 / 4 = 75,000 for 2026. Asset 2 is unconfirmed and adds nothing, and
    // asset 3, in use since 2015 with a life of 4 years, was written off long before.
    EXPECT_TRUE(texts.contains("Depreciação profissional calculada · " + QString::fromStdString(yen(75'000))));
    EXPECT_TRUE(texts.contains("Existem cadastros pendentes abaixo. O total mostra a parte que pôde ser calculada. "
                               "Confira antes de usar nos formulários."));
    // Year choices from the earliest use year to five years ahead, newest first.
    auto* years = child<QComboBox>(page, "assets-year");
    const int current = core::DateTime::nowLocal().year();
    EXPECT_EQ(years->itemText(0).toInt(), current + 5);
    // The range depends on today's date: if it is 2026, the list runs from 2031 down to 2015,
    // since 2015 lies before 2021.
    EXPECT_EQ(years->itemText(years->count() - 1).toInt(), std::min(2015, current - 5));

    // One painted card per asset; the unconfirmed one offers to complete the
    // record and shows its problem, also in the card's tooltip.
    AssetCardModel* cards = page.cards()->cards();
    ASSERT_EQ(cards->rowCount(), 3);
    const AssetCardText* incomplete = cards->cardAt(1);
    EXPECT_EQ(incomplete->editLabel, "Completar cadastro");
    const std::string problem = "Cadastro incompleto. Complete os campos para incluí-lo no cálculo.";
    EXPECT_TRUE(std::any_of(incomplete->figures.begin(), incomplete->figures.end(),
                            [&](const AssetCardLine& line) { return line.text == problem && line.problem; }));
    EXPECT_TRUE(cards->index(1).data(Qt::ToolTipRole).toString().contains(QString::fromStdString(problem)));

    // The keyboard opens the current card and reaches its buttons: Enter
    // opens it, the arrows walk edit (icon), edit, following years, remove.
    AssetCardList* list = page.cards();
    list->setFocus();
    list->setCurrentIndex(cards->index(0));
    // The press waits until the list has handled the key.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cards->isOpen(0); }, 2000));
    // The first press lands on the edit icon, the second on edit and the third on following years,
    // which Enter then opens.
    for (int i = 0; i < 3; ++i) QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards->followingOpen(0); }, 2000));
    // Following years: life 4 reviewed in 2026 lists 2026 to 2032.
    const auto& lines = cards->followingLines(0);
    // Each year has one bold line, and 2026 to 2032 inclusive makes 7.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const AssetCardLine& line) { return line.bold; }), 7);
    // An empty rectangle means that the card doesn't offer the action, as the next check shows for
    // relief.
    EXPECT_FALSE(list->actionRect(0, AssetCardAction::remove).isEmpty());
    // A computer never offers the relief.
    EXPECT_TRUE(list->actionRect(0, AssetCardAction::relief).isEmpty());
    // A new review year closes every card.
    page.setReviewYear(2025);
    page.waitForReport();
    EXPECT_FALSE(page.cards()->cards()->isOpen(0));
}

// Open state belongs to an unchanged asset in an unchanged year. New data closes the card whose
// asset differs and leaves the others as they were.
TEST_F(AssetsPageTest, OpenCardsOutliveARefreshOfTheSameAssetAndYear) {
    AssetsPage page(context);
    page.setReviewYear(2026);
    const std::vector<FixedAsset> assets{assetOfAssetsPage(1, {}), assetOfAssetsPage(2, {})};
    page.setData(assets, {});
    page.waitForReport();
    page.show();
    page.cards()->cards()->toggle(0);
    page.cards()->cards()->toggleFollowing(0);
    page.cards()->cards()->toggle(1);

    struct Step {
        const char* name;
        std::vector<FixedAsset> assets;
        bool firstOpen, secondOpen;
    };
    // The steps build on each other: the second starts with the cards as the first left them, so
    // the first must keep both open.
    const Step steps[] = {
        {"the same books again", assets, true, true},
        {"the second asset's cost changed", {assets[0], assetOfAssetsPage(2, {{"cost", 310'000}})}, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        page.setData(step.assets, {});
        page.waitForReport();
        AssetCardModel* cards = page.cards()->cards();
        EXPECT_EQ(cards->isOpen(0), step.firstOpen);
        EXPECT_EQ(cards->followingOpen(0), step.firstOpen);
        // The open flag alone is not enough; the lines must have been filled again from the new
        // report.
        EXPECT_FALSE(cards->followingLines(0).empty());
        EXPECT_EQ(cards->isOpen(1), step.secondOpen);
    }
    // The painted card's text is copied whole.
    AssetCardList* list = page.cards();
    list->setFocus();
    list->setCurrentIndex(list->cards()->index(1));
    // Cleared first so that text left from earlier cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(list, QKeySequence::Copy);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Bem 2\n")) << QGuiApplication::clipboard()->text().toStdString();

    // The official sources are addresses the user can follow.
    auto* sources = child<LinkText>(page, "assets-sources");
    EXPECT_TRUE(sources->plainText().startsWith("Fontes oficiais\n"));
    // text() holds the markup with its anchors, while plainText() above holds what the user reads.
    EXPECT_EQ(sources->text().count("<a href=\"https://"), 3);
}

TEST_F(AssetsPageTest, RemovalAsksAndReloads) {
    const FixedAsset asset = assetOfAssetsPage(1, {});
    // The page gets its assets through setData and doesn't read them from the ledger here, so the
    // record has to be stored separately for the removal to find it.
    ledger.saveAsset(asset);
    AssetsPage page(context);
    page.setData({asset}, {});
    page.waitForReport();
    // Registered before remove, because the question is asked during that call.
    onNextDialog([](QDialog& dialog) { child<QPushButton>(dialog, "asset-remove-confirm")->click(); });
    page.remove(asset);
    // Removed on the runner, busy until the books were read again.
    EXPECT_TRUE(page.busy());
    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(ledger.readAssets().empty());
    EXPECT_TRUE(notice.isEmpty());

    // Whatever the store refused, the page shows only its own text.
    FixedAsset stray = asset;
    // This id lacks the 32 hex digits, so the store refuses the removal. The page then shows its
    // own sentence, and changes stays at 1 because nothing was refreshed.
    stray.id = "bem-nao-e-um-id.json";
    onNextDialog([](QDialog& dialog) { child<QPushButton>(dialog, "asset-remove-confirm")->click(); });
    page.remove(stray);
    settle();
    EXPECT_EQ(notice, "Não foi possível excluir o cadastro.");
    EXPECT_EQ(changes, 1);
}

TEST_F(AssetsPageTest, NoAssets) {
    AssetsPage page(context);
    page.setData({}, {});
    page.waitForReport();
    EXPECT_TRUE(labelTexts(page).contains(
        "Nenhum bem cadastrado. Comece pelo equipamento ou veículo usado no trabalho."));
    EXPECT_TRUE(child<QPushButton>(page, "assets-add")->isEnabled());
}

// Holds a 2025 build in the pool while a 2024 build starts and finishes. The page must show the
// later request and drop the earlier result, whichever ends last.
TEST_F(AssetsPageTest, ANewBuildNeitherWaitsForTheRunningOneNorShowsItsReport) {
    // Shared ownership keeps both objects alive for as long as the builder that captured them,
    // whatever thread it runs on. The flag is atomic because a pool thread sets it and the UI
    // thread polls it.
    auto latch = std::make_shared<Latch>();
    auto held = std::make_shared<std::atomic<bool>>(false);
    AssetsPage page(context);
    page.setReviewYear(2026);
    page.setData({assetOfAssetsPage(1, {})}, {});
    page.waitForReport();
    // Created after the first report has been shown, so the counts below cover the later builds
    // alone.
    QSignalSpy shown(&page, &AssetsPage::reportShown);
    page.setReportBuilder([latch, held](const std::vector<FixedAsset>& assets, bool blue, const EntryList& entries,
                                        std::int64_t year) {
        if (year == 2025) {
            *held = true;
            // The flag is set before this wait, which lets the test know that the 2025 build is
            // really running when it asks for 2024.
            latch->wait();
        }
        return std::make_shared<AssetInventoryReport>(assets, blue, entries, year);
    });
    page.setReviewYear(2025);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->load(); }, 5000));

    // The UI thread comes back at once although the 2025 build is held.
    page.setReviewYear(2024);
    // The test opens the latch further down on this same thread. Had setReviewYear waited for the
    // held build, that line could not have been reached, and the latch's own guard would have had
    // to open it.
    EXPECT_FALSE(latch->openedByGuard()) << "the new build waited for the running one";
    page.waitForReport();
    EXPECT_FALSE(latch->openedByGuard());
    ASSERT_TRUE(page.report());
    EXPECT_EQ(page.report()->year(), 2024);
    EXPECT_EQ(shown.count(), 1);

    // The held build ends later: its report is dropped.
    latch->open();
    // Both steps are needed before the last checks: the pool must finish the 2025 build, and the
    // event loop must deliver anything it posted. Without them, a late report that was wrongly
    // accepted could go unnoticed.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.report()->year(), 2024);
    EXPECT_EQ(shown.count(), 1);
}

} // namespace
} // namespace app
