// The sync screens: the pairing QR code reads back as its text, a bad PIN
// starts nothing, and a kept version can be put back from its screen.
#include <filesystem>
#include <fstream>

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>
#include <zbar.h>

#include "app/store/ledger.h"
#include "app/sync/ui/sync_history_page.h"
#include "app/sync/ui/unified_sync.h"
#include "app/sync/ui/wifi_pairing_page.h"
#include "core/crypto.h"
#include "support/qt_app.h"

namespace {

namespace fs = std::filesystem;

std::string decodeQr(const QImage& drawn) {
    const QImage gray = drawn.scaled(drawn.width() * 4, drawn.height() * 4).convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> pixels;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        pixels.insert(pixels.end(), line, line + gray.width());
    }
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image image(unsigned(gray.width()), unsigned(gray.height()), "Y800", pixels.data(), pixels.size());
    scanner.scan(image);
    for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol) return symbol->get_data();
    return {};
}

struct Folder {
    Folder() : root(fs::temp_directory_path() / ("sync-page-" + core::newRandomId())) { fs::create_directories(root); }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

TEST(SyncPages, PairingQrReadsBackAndABadPinStartsNothing) {
    qtApp();
    for (const std::string text : {"DEVODU-DEDU:000042", "DEVODU-DEDU:987654"}) EXPECT_EQ(decodeQr(app::sync::pairingQrImage(text)), text);

    Folder folder;
    app::Ledger ledger(folder.root);
    app::sync::RazEvudo engine(ledger, true, "http://127.0.0.1:9");
    app::sync::WifiPairingPage page(engine, "Loja", "commercial");
    page.findPin("12345");
    EXPECT_EQ(page.errorText().toStdString(), "Digite os seis números mostrados no outro aparelho.");
    EXPECT_FALSE(engine.pairingMessage());
    auto* count = page.findChild<QLabel*>();
    ASSERT_NE(count, nullptr);
}

TEST(SyncPages, AKeptVersionIsPutBackFromItsScreen) {
    qtApp();
    Folder folder;
    app::Ledger ledger(folder.root);
    const std::string name = "lancamento-" + std::string(32, 'a') + ".json";
    const std::string kept = R"({"description":"Versão antiga","amount":10,"isIncome":false,"date":"2026-01-01T00:00:00.000Z","wifiRevision":3})";
    std::ofstream(folder.root / ".sync-conflicts.json")
        << core::compactJson(core::Json{{"k1", {{"id", name}, {"contents", kept}, {"date", "2026-01-01T00:00:00.000Z"},
                                                {"origin", "remote"}, {"platform", "android"}}}});
    app::sync::SyncHistoryPage page(ledger);
    EXPECT_EQ(page.findChildren<QPushButton*>("sync-recover").size(), 1);
    ASSERT_TRUE(page.recover("k1", false));
    EXPECT_TRUE(ledger.sync().readSyncConflicts().empty());
    EXPECT_TRUE(fs::exists(folder.root / name));
    EXPECT_TRUE(page.findChildren<QPushButton*>("sync-recover").isEmpty());
}

} // namespace
