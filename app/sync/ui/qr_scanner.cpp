/*
 * Shows the camera in a dialog until a pairing code is seen, then hands its PIN to the caller. A
 * picture passes through frameArrived, takeFrame and takeCodes, which hold back frames that come
 * too soon, read the codes in the picture, and look for a PIN among them. All three return at once
 * when pinTaken_ is set, so the callback runs at most once. Without a decoder or a camera the page
 * shows a text in place of the view, and the back button still works.
 */
#include "app/sync/ui/qr_scanner.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDialog>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"
#include "app/sync/qr_codes.h"
#include "app/sync/ui/qr_library.h"

namespace app::sync {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Frames are read a few times a second, at most this wide.
constexpr int kReadEveryMs = 200;
constexpr int kReadWidth = 960;

// Only shrinks, never enlarges: 1920 x 1080 becomes 960 x 540, a quarter of the pixels, while a
// picture 640 wide keeps its size.
GrayImage grayOf(const QImage& picture) {
    QImage gray = picture.width() > kReadWidth ? picture.scaledToWidth(kReadWidth, Qt::SmoothTransformation) : picture;
    gray = gray.convertToFormat(QImage::Format_Grayscale8);
    GrayImage image;
    image.width = gray.width();
    image.height = gray.height();
    image.pixels.reserve(std::size_t(image.width) * std::size_t(image.height));
    for (int y = 0; y < gray.height(); ++y) {
        // Copied line by line because QImage pads its lines to a multiple of 4 bytes: at a width
        // of 958 each takes 960. GrayImage holds the pixels without gaps.
        const uchar* line = gray.constScanLine(y);
        image.pixels.insert(image.pixels.end(), line, line + gray.width());
    }
    return image;
}

std::optional<QCameraDevice> backCamera() {
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice& camera : cameras) {
        if (camera.position() == QCameraDevice::BackFace) return camera;
    }
    // No camera says it faces back, as is usual on a desktop, so the system's default is taken.
    if (!cameras.isEmpty()) return QMediaDevices::defaultVideoInput();
    return std::nullopt;
}

} // namespace

WifiScanner::WifiScanner(PinTaken taken, QWidget* parent) : QWidget(parent), taken_(std::move(taken)) {
    auto* column = new QVBoxLayout(this);
    QLabel* title = newPageTitle();
    title->setText(qs(app::tr("Ler QR do Tolvek")));
    column->addWidget(title);
    // Without the decoder the camera would show codes it never reads.
    const std::optional<QCameraDevice> device = qrDecoderAvailable() ? backCamera() : std::nullopt;
    if (!device) {
        showUnavailable();
    } else {
        view_ = new QVideoWidget(this);
        view_->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
        column->addWidget(view_, 1);
        session_ = std::make_unique<QMediaCaptureSession>();
        camera_ = std::make_unique<QCamera>(*device);
        session_->setCamera(camera_.get());
        session_->setVideoOutput(view_);
        // An error can come at any time after the start, so showUnavailable has to be able to take
        // down a running view.
        connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString&) {
            if (error != QCamera::NoError) showUnavailable();
        });
        connect(view_->videoSink(), &QVideoSink::videoFrameChanged, this, &WifiScanner::frameArrived);
        camera_->start();
    }
    auto* back = new QPushButton(qs(app::tr("Voltar")), this);
    back->setObjectName("scanner-back");
    connect(back, &QPushButton::clicked, this, [this] {
        // Does nothing when the page's window is not a dialog.
        if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->reject();
    });
    column->addWidget(back, 0, Qt::AlignRight);
}

WifiScanner::~WifiScanner() {
    if (camera_) camera_->stop();
}

// Reached from the constructor, with no camera or view yet, and from a camera error, with both in
// place.
void WifiScanner::showUnavailable() {
    if (camera_) {
        // Cut off first, so that stopping the camera cannot call back into this method.
        disconnect(camera_.get(), nullptr, this, nullptr);
        camera_->stop();
        session_->setCamera(nullptr);
        camera_.reset();
    }
    if (view_ != nullptr) view_->hide();
    // A further error finds the label already there and adds no second one.
    if (unavailable_ != nullptr) return;
    unavailable_ = new QLabel(qs(app::tr("Câmera indisponível. Volte e use o PIN mostrado no outro aparelho.")), this);
    unavailable_->setObjectName("scanner-unavailable");
    unavailable_->setWordWrap(true);
    unavailable_->setAlignment(Qt::AlignCenter);
    // Index 1 is the place right below the title. The cast holds because the constructor gives the
    // page a QVBoxLayout before anything can call this.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, unavailable_, 1);
}

void WifiScanner::frameArrived(const QVideoFrame& frame) {
    // The timer is not valid before the first frame, so that one is read at once. At 25 frames a
    // second, 40 ms apart, the fifth after it is the next: 200 < 200 is false.
    if (pinTaken_ || (lastRead_.isValid() && lastRead_.elapsed() < kReadEveryMs)) return;
    // Restarted before the picture is read, so the reading time counts towards the pause.
    lastRead_.start();
    takeFrame(frame.toImage());
}

void WifiScanner::takeFrame(const QImage& frame) {
    if (pinTaken_ || frame.isNull()) return;
    takeCodes(readQrCodes(grayOf(frame)));
}

void WifiScanner::takeCodes(const std::vector<std::string>& codes) {
    if (pinTaken_) return;
    const std::optional<std::string> pin = pairingPinOf(codes);
    // Codes without a pairing PIN are passed over and the camera goes on.
    if (!pin) return;
    // Set before the camera stops and the callback runs, so a frame that arrives meanwhile cannot
    // hand over a second PIN.
    pinTaken_ = true;
    if (camera_) camera_->stop();
    // Kept last, because in scanPairingQr the callback closes the dialog this page sits in.
    if (taken_) taken_(*pin);
}

std::optional<std::string> scanPairingQr(QWidget* parent) {
    const QVariant result = showFullWindowDialog(parent, [](QDialog& dialog) -> QWidget* {
        dialog.setWindowTitle(qs(app::tr("Ler QR do Tolvek")));
        // The page's callback runs long after this function has returned, so it keeps a copy of
        // the dialog's address.
        QDialog* target = &dialog;
        return new WifiScanner([target](const std::string& pin) { closeDialog(*target, qs(pin)); }, &dialog);
    });
    // Only a string counts as a PIN; any other end of the dialog gives no value.
    if (!result.isValid() || result.typeId() != QMetaType::QString) return std::nullopt;
    return result.toString().toStdString();
}

} // namespace app::sync
