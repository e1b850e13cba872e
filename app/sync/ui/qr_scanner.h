#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

class QCamera;
class QLabel;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoWidget;

namespace app::sync {

// "Ler QR do Tolvek": the back camera's picture over the whole screen, its
// frames read for an invitation's QR code. The first code that carries a
// PIN ends the scan once; other codes are passed over. Without a usable
// camera it shows only that the camera is unavailable.
class WifiScanner : public QWidget {
    Q_OBJECT
public:
    using PinTaken = std::function<void(const std::string& pin)>;

    explicit WifiScanner(PinTaken taken, QWidget* parent = nullptr);
    ~WifiScanner() override;

    bool cameraShown() const noexcept { return camera_ != nullptr; }
    // One detection: the codes' texts in the order found.
    void takeCodes(const std::vector<std::string>& codes);
    // One camera picture.
    void takeFrame(const QImage& frame);

private:
    void showUnavailable();
    void frameArrived(const QVideoFrame& frame);

    PinTaken taken_;
    bool pinTaken_ = false;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    QVideoWidget* view_ = nullptr;
    QLabel* unavailable_ = nullptr;
    QElapsedTimer lastRead_;
};

// Opens the scanner over parent's window and waits: the PIN it read, or
// none when the user went back.
std::optional<std::string> scanPairingQr(QWidget* parent);

} // namespace app::sync
