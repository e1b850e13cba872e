// The scanner screen without a camera says so; fed pictures, it takes the
// PIN of an invitation's code once and passes over everything else.
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/sync/ui/qr_scanner.h"
#include "app/sync/ui/wifi_pairing_page.h"
#include "support/qt_app.h"

namespace {

using app::sync::WifiScanner;

TEST(QrScanner, WithoutACameraOnlyTheMessageShows) {
    qtApp();
    WifiScanner scanner(nullptr);
    ASSERT_FALSE(scanner.cameraShown()) << "this machine has a camera";
    auto* message = scanner.findChild<QLabel*>("scanner-unavailable");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text().toStdString(), "Câmera indisponível. Volte e use o PIN mostrado no outro aparelho.");
}

TEST(QrScanner, TakesTheFirstInvitationOnceAndPassesOverOtherCodes) {
    qtApp();
    std::vector<std::string> taken;
    WifiScanner scanner([&](const std::string& pin) { taken.push_back(pin); });

    // A picture without a code, and codes that are no invitation.
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::lightGray);
    scanner.takeFrame(blank);
    scanner.takeCodes({"DEVODU-DEDU:12345a", "123456", "DEVODU-DEDU:12345"});
    EXPECT_TRUE(taken.empty());

    // The program's own drawn code, as a camera would see it: larger, on grey.
    const QImage code = app::sync::pairingQrImage("DEVODU-DEDU:004213");
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::gray);
    {
        QPainter painter(&frame);
        painter.drawImage(QRect(170, 90, code.width() * 9, code.height() * 9), code);
    }
    scanner.takeFrame(frame);
    ASSERT_EQ(taken, std::vector<std::string>{"004213"});

    // Later detections, two codes at once among them, end nothing more.
    scanner.takeCodes({"DEVODU-DEDU:111111", "DEVODU-DEDU:222222"});
    scanner.takeFrame(frame);
    EXPECT_EQ(taken.size(), 1u);
}

} // namespace
