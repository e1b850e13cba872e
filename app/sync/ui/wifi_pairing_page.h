#pragma once

#include <exception>
#include <functional>
#include <string>

#include <QDialog>
#include <QImage>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace app::sync {

class RazEvudo;

// The QR code of a text: byte mode, level M, the smallest version; one
// pixel per module with a quiet zone of four modules (scaled when drawn).
QImage pairingQrImage(const std::string& text);

// "Vincular aparelhos": the links of this device, an invitation (QR code
// and PIN) or the answer to another device's, the comparison code both
// users confirm, and unlinking. Closes with Accepted once a pairing
// completed while it was on top.
class WifiPairingPage : public QDialog {
    Q_OBJECT
public:
    WifiPairingPage(RazEvudo& engine, std::string profile, std::string usage, QWidget* parent = nullptr);

    void findPin(const QString& text);
    const QString& errorText() const { return error_; }
    bool isBusy() const { return busy_; }

private:
    void rebuild();
    // As tall as what the page shows (never past the window it opens over),
    // until the user gives it a size of their own.
    void fitToContent();
    // One pairing action at a time: busy from its start until the engine says
    // it is done.
    void run(const std::function<void(std::function<void(std::exception_ptr)>)>& action);
    void failed(std::exception_ptr failure);
    void scan();
    void unlink(const std::string& key, const std::string& label);

    RazEvudo& engine_;
    std::string profile_;
    std::string usage_;
    int initialRevision_ = 0;
    bool busy_ = false;
    QString error_;
    QString pinText_;
    QString announced_;
    QVBoxLayout* column_ = nullptr;
    QSize fitted_;
};

} // namespace app::sync
