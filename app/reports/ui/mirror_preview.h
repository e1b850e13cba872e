#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include "app/reports/blue_tax_mirror.h"
#include "app/reports/mirror_preview_state.h"
#include "app/reports/white_tax_mirror.h"
#include "app/store/ui/latest_work.h"

class QAbstractButton;
class QButtonGroup;
class QDialog;
class QLabel;
class QPushButton;
class QToolButton;

namespace app {

class LinkText;

// The save (false) or print (true) of a mirror, run by the screen that
// opened its preview (it saves its own state first); it calls done once the
// output has ended, also when it failed or did not start.
using MirrorOutput = std::function<void(bool print, std::function<void()> done)>;

// A form page with its fields and stamp, drawn at the widget's width in the
// page's proportions.
class MirrorPageView : public QWidget {
public:
    explicit MirrorPageView(QWidget* parent = nullptr);

    void setPage(const MirrorPreviewPage& page, const std::string& stamp, std::optional<std::uint32_t> stampColour,
              QImage image);
    const MirrorPreviewPage* page() const { return page_ ? &*page_ : nullptr; }
    bool hasImage() const { return !image_.isNull(); }
    // Page units to pixels at the present width.
    double scale() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<MirrorPreviewPage> page_;
    std::string stamp_;
    std::optional<std::uint32_t> stampColour_;
    QImage image_;
};

// The full-window preview of a white or blue mirror: its texts, the page
// choice, the page itself and the save and print buttons, over the UI-free
// state of the preview.
class MirrorPreview : public QWidget {
    Q_OBJECT

public:
    MirrorPreview(QDialog& dialog, std::function<MirrorPreviewState()> make, MirrorOutput onOutput);

    const MirrorPreviewState& state() const { return state_; }
    MirrorPageView* pageView() const { return pageView_; }
    void choosePage(int page);
    void output(bool print);
    // Whether the form images are still being read.
    bool loading() const { return images_.empty(); }

signals:
    // A save or print ended (tests); the page images arrived.
    void outputEnded();
    void imagesLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    void refresh();
    void loadImages();

    QDialog& dialog_;
    std::function<MirrorPreviewState()> make_;
    MirrorOutput onOutput_;
    MirrorPreviewState state_;
    std::vector<QImage> images_;
    LatestWork imageWork_;
    QToolButton* close_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* body_ = nullptr;
    QLabel* warning_ = nullptr;
    QButtonGroup* pages_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* print_ = nullptr;
    MirrorPageView* pageView_ = nullptr;
    LinkText* source_ = nullptr;
};

// A full-window preview of a PDF built off the UI thread, its pages drawn as
// pictures, with a save and a print button: handed to onOutput when given,
// else saving and printing the shown bytes under fileName.
void showPdfPreview(QWidget* parent, const std::string& title, const std::string& fileName,
                    std::function<QByteArray()> build, std::function<void(bool print)> onOutput);

void showWhiteTaxMirrorPreview(QWidget* parent, const WhiteTaxMirror& mirror, MirrorOutput onOutput);
void showBlueTaxMirrorPreview(QWidget* parent, const BlueTaxMirror& mirror, MirrorOutput onOutput);

} // namespace app
