#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "core/crypto.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace app {

class HomeContext;

// Largest logo file accepted, and the largest picture it may decode to: a
// small compressed file can unpack into an enormous bitmap.
inline constexpr qint64 kMaxLogoFileBytes = 4'194'304;
inline constexpr int kMaxLogoSide = 4096;

// The chosen logo file as PNG bytes (first frame, at its own size). Too large
// a file or picture is refused with a core::FormatException carrying its
// message; a file that does not decode throws std::runtime_error. Any thread.
core::Bytes logoAsPng(const QString& path);

// The business profile: name, logo, the fixed usage of this edition and the
// two save actions.
class BusinessProfileView : public QWidget {
    Q_OBJECT

public:
    // How the logo file is chosen; an empty path means nothing was chosen.
    using ImageChooser = std::function<QString(QWidget* parent)>;
    // The image dialog.
    static ImageChooser imageDialog();

    // An empty chooser is the image dialog.
    explicit BusinessProfileView(HomeContext& home, QWidget* parent = nullptr, ImageChooser chooser = {});
    ~BusinessProfileView() override;

    // The logo the next save stores.
    const std::optional<core::Bytes>& editedLogo() const { return logo_; }

signals:
    // The profile was saved (first: no business record existed before).
    void saved(bool first);
    // The save asked to go on to the fiscal data.
    void fiscalRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void readStored();
    void showLogo();
    void pickLogo();
    void save(bool thenFiscal);
    void setBusy(bool busy);
    void showYears();
    void chooseYear(int index);

    HomeContext& home_;
    ImageChooser chooseImage_;
    std::optional<core::Bytes> logo_;
    QLabel* title_ = nullptr;
    QToolButton* logoButton_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* nameError_ = nullptr;
    QLabel* usageLabel_ = nullptr;
    QLineEdit* usage_ = nullptr;
    QLabel* yearLabel_ = nullptr;
    QComboBox* year_ = nullptr;
    QBoxLayout* actions_ = nullptr;
    QPushButton* saveAndFiscal_ = nullptr;
    QPushButton* saveOnly_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace app
