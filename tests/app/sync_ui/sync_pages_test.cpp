// The sync screens: the pairing QR code reads back as its text, a bad PIN
// starts nothing, and a kept version can be put back from its screen, off
// the UI thread.
#include <filesystem>
#include <fstream>
#include <functional>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QScrollArea>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "app/sync/ui/qr_library.h"
#include "app/sync/ui/sync_history_page.h"
#include "app/sync/ui/unified_sync.h"
#include "app/sync/ui/wifi_pairing_page.h"
#include "core/crypto.h"
#include "support/data_root.h"
#include "support/held_store.h"
#include "support/layout_misfits.h"
#include "support/counting_runner.h"
#include "support/qt_app.h"

namespace {

namespace fs = std::filesystem;

std::string decodeQr(const QImage& drawn) {
    const QImage gray = drawn.scaled(drawn.width() * 4, drawn.height() * 4).convertToFormat(QImage::Format_Grayscale8);
    app::sync::GrayImage image;
    image.width = gray.width();
    image.height = gray.height();
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        image.pixels.insert(image.pixels.end(), line, line + gray.width());
    }
    const std::vector<std::string> codes = app::sync::readQrCodes(image);
    return codes.empty() ? std::string() : codes.front();
}

struct PageFolder {
    PageFolder() : root(fs::temp_directory_path() / ("sync-page-" + core::newRandomId())) { fs::create_directories(root); }
    ~PageFolder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

TEST(SyncPages, PairingQrReadsBackAndABadPinStartsNothing) {
    qtApp();
    ASSERT_TRUE(app::sync::qrDecoderAvailable());
    for (const std::string text : {"DEVODU-DEDU:000042", "DEVODU-DEDU:987654"}) EXPECT_EQ(decodeQr(app::sync::pairingQrImage(text)), text);

    PageFolder folder;
    app::Ledger ledger(folder.root);
    app::sync::RazEvudo engine(ledger, true, "http://127.0.0.1:9");
    app::sync::WifiPairingPage page(engine, "Loja", "commercial");
    page.findPin("12345");
    EXPECT_EQ(page.errorText().toStdString(), "Digite os seis números mostrados no outro aparelho.");
    EXPECT_FALSE(engine.pairingMessage());
    auto* count = page.findChild<QLabel*>();
    ASSERT_NE(count, nullptr);
}

// The pairing page is as tall as what it shows: no band of empty space
// under its last control.
TEST(SyncPages, ThePairingPageIsAsTallAsWhatItShows) {
    qtApp();
    PageFolder folder;
    app::Ledger ledger(folder.root);
    app::sync::RazEvudo engine(ledger, true, "http://127.0.0.1:9");
    app::sync::WifiPairingPage page(engine, "Loja", "commercial");
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isBusy(); }, 10000));
    QCoreApplication::processEvents();
    auto* list = page.findChild<QScrollArea*>("pairing-list");
    ASSERT_NE(list, nullptr);
    const int empty = emptyBelowContent(*list);
    EXPECT_LT(empty, 48) << empty << " px empty under the last control, page " << page.height() << " tall";
    EXPECT_GE(empty, 0) << "the last control is cut";
}

// The drafts the engine is given to publish go out as the sync starts, from
// the engine's own copy of the books and never on the UI thread; the owner
// may reassign its own books meanwhile.
TEST(SyncPages, TheGivenDraftsArePublishedAsTheSyncStartsOffTheUiThread) {
    qtApp();
    PageFolder folder;
    PageFolder other;
    std::optional<app::Ledger> owned(std::in_place, folder.root);
    std::mutex guard;
    std::vector<fs::path> published;
    std::vector<std::thread::id> threads;
    app::sync::RazEvudo engine(*owned, true, "http://127.0.0.1:9", nullptr, [&](app::Ledger& books) {
        std::lock_guard lock(guard);
        published.push_back(books.root());
        threads.push_back(std::this_thread::get_id());
        return 0;
    });
    {
        std::lock_guard lock(guard);
        EXPECT_TRUE(published.empty()) << "nothing is published before the sync starts";
    }
    engine.enableAutomaticSync();
    owned = app::Ledger(other.root);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard lock(guard);
        return !published.empty();
    }, 10000));
    engine.dispose();
    EXPECT_EQ(published, std::vector<fs::path>{folder.root});
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

// Return in the PIN field looks the PIN up (the field outlives the redraw it
// causes), the screen is busy until the search has read the books, and once
// a link exists a stray Return neither opens the unlink question nor, in
// it, unlinks: Cancelar is the button it presses.
TEST(SyncPages, ReturnLooksThePinUpTheScreenIsBusyMeanwhileAndNeverUnlinks) {
    qtApp();
    PageFolder folder;
    const std::string key(32, 'c');
    std::ofstream(folder.root / "vinculos-unificados.json")
        << R"([{"link":")" + key + R"(","side":"a","usage":"commercial","profile":"Loja"}])";
    app::Ledger ledger(folder.root);
    app::sync::RazEvudo engine(ledger, true, "http://127.0.0.1:9");
    app::sync::WifiPairingPage page(engine, "Loja", "commercial");
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isBusy() && engine.linkedDevices().size() == 1; }, 10000));

    // The first button in the tab order is "Desvincular": Return on it opens nothing.
    auto* unlink = page.findChild<QPushButton*>("pairing-unlink");
    ASSERT_NE(unlink, nullptr);
    unlink->setFocus();
    // A question opened by the key runs its own loop, which turns this
    // check; one left for later is met by it on the next turn.
    bool opened = false;
    bool looked = false;
    QTimer::singleShot(0, [&opened, &looked] {
        looked = true;
        if (auto* question = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            question->reject();
        }
    });
    QTest::keyClick(unlink, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 10000));
    EXPECT_FALSE(opened);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Opened by a click, the question keeps the link on Return.
    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        QWidget* question = QApplication::activeModalWidget();
        asked = question != nullptr && question->findChild<QPushButton*>("unlink-confirm") != nullptr;
        if (question) QTest::keyClick(question, Qt::Key_Return);
    });
    page.findChild<QPushButton*>("pairing-unlink")->click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(engine.linkedDevices().size(), 1u);

    // The engine's store worker is still busy: the search waits, and the
    // screen shows it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> holding = false;
    engine.store().post([released, &holding](app::Ledger&) {
        holding = true;
        released.wait();
    });
    auto* field = page.findChild<QLineEdit*>("pairing-pin-field");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, "000042");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return holding.load(); }, 10000));
    QTest::qWait(50);
    EXPECT_TRUE(page.isBusy());
    EXPECT_NE(page.findChild<QProgressBar*>("pairing-busy"), nullptr);
    for (const char* name : {"pairing-invite", "pairing-scan", "pairing-use-pin", "pairing-unlink"}) {
        auto* button = page.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->isEnabled()) << name;
    }
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isBusy(); }, 10000));
    EXPECT_NE(engine.diagnosticLog().find("Iniciando encontro por PIN."), std::string::npos) << engine.diagnosticLog();
    engine.dispose();
}

using Runner = CountingRunner;

TEST(SyncPages, AKeptVersionIsPutBackFromItsScreenWhileTheWindowKeepsTurning) {
    qtApp();
    TempDataRoot root("sync-page");
    const fs::path folder = root.folder();
    const std::string name = "lancamento-" + std::string(32, 'a') + ".json";
    const std::string kept = R"({"description":"Versão antiga","amount":10,"isIncome":false,"date":"2026-01-01T00:00:00.000Z","wifiRevision":3})";
    std::ofstream(folder / ".sync-conflicts.json")
        << core::compactJson(core::Json{{"k1", {{"id", name}, {"contents", kept}, {"date", "2026-01-01T00:00:00.000Z"},
                                                {"origin", "remote"}, {"platform", "android"}}}});
    Runner home;
    // Held at first: the screen shows only its progress indicator.
    auto reading = std::make_unique<HeldStore>(folder);
    app::sync::SyncHistoryPage page(home.context());
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading->waitedOn(); }, 10000));
    EXPECT_TRUE(page.findChild<QProgressBar*>("sync-loading")->isVisible());
    EXPECT_FALSE(page.findChild<QWidget*>("sync-versions")->isVisible());
    reading.reset();
    const auto recoverButtons = [&page] { return page.findChildren<QPushButton*>("sync-recover"); };
    const auto idle = [&page] { return QTest::qWaitFor([&page] { return !page.busy(); }, 10000); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return recoverButtons().size() == 1; }, 10000)) << "the list is read on the runner";
    ASSERT_TRUE(idle());

    // Another program holds the data folder: the recovery waits on the
    // worker while the window keeps turning, and a second click does nothing.
    auto other = std::make_unique<HeldStore>(folder);
    ASSERT_TRUE(page.recover("k1", false));
    bool turned = false;
    QTimer::singleShot(0, &page, [&turned] { turned = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 5000));
    EXPECT_TRUE(page.busy());
    ASSERT_EQ(recoverButtons().size(), 1);
    EXPECT_FALSE(recoverButtons().front()->isEnabled());
    EXPECT_FALSE(page.recover("k1", false));
    EXPECT_FALSE(fs::exists(folder / name));
    other.reset();

    ASSERT_TRUE(idle());
    EXPECT_TRUE(fs::exists(folder / name));
    EXPECT_TRUE(app::Ledger(folder).sync().readSyncConflicts().empty());
    EXPECT_TRUE(recoverButtons().isEmpty()) << "the list is read again";
    EXPECT_EQ(home.refreshes, 1);
    EXPECT_FALSE(page.recover("k1", false)) << "nothing left to put back";
}

} // namespace
