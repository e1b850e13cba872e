#pragma once

#include <vector>

#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QTransform>
#include <QWidget>

#include "app/forms/etax_document.h"
#include "app/forms/etax_graphic.h"
#include "app/forms/ui/graphic_pdf.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace app {

class LatestWork;

// The shown form page, fitted to the view at its own proportions, under a
// zoom and pan that the user changes (scale 0.5 to 8; the page may be
// dragged up to 80 pixels beyond each edge).
class FormPageView : public QWidget {
    Q_OBJECT

public:
    explicit FormPageView(QWidget* parent = nullptr);

    void showPage(const FiscalGraphicPage* page, QImage image);
    void setImage(QImage image) { image_ = std::move(image); update(); }
    bool hasImage() const { return !image_.isNull(); }

    const QTransform& transform() const { return transform_; }
    void zoomIn();
    void resetTransform();
    // Where the page stands at the identity transformation.
    QRectF fittedRect() const;

    static constexpr double minimumScale = 0.5;
    static constexpr double maximumScale = 8;
    static constexpr double boundary = 80;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void scaleAbout(double factor, QPointF anchor);
    void clampPan();

    const FiscalGraphicPage* page_ = nullptr;
    QImage image_;
    QFont face_;
    QTransform transform_;
    std::optional<QPointF> dragFrom_;
};

// The dialog that pages through the official form pages: page list, previous
// and next, zoom in and fit, the notice, the page, and saving, printing or
// closing. The pages come from the review and are only read.
class GraphicFormsViewer : public QDialog {
    Q_OBJECT

public:
    GraphicFormsViewer(std::vector<FiscalGraphicPage> pages, std::vector<FiscalFormRecord> technical, bool draft,
                       AssetBytes assets = bundleAssets(), QWidget* parent = nullptr);
    ~GraphicFormsViewer() override;

    int index() const { return index_; }
    void showIndex(int index);
    FormPageView* pageView() const { return view_; }
    // True while a PDF is being built for saving or printing.
    bool busy() const;
    // True while the shown page's image is being read.
    bool loadingImage() const;

    static constexpr const char* pdfName = "Tolvek-2026.pdf";

signals:
    // A save or print has finished, written, cancelled or failed (tests).
    void outputSettled();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildPdf(bool print);
    void outputDone(bool print, const QByteArray& pdf);
    // The status line says what the last save or print came to and, below
    // it in rank, why the shown page's image is missing: a failed output
    // stays in sight whatever an image read says after it.
    void showStatus(const QString& text, bool failure);
    void showImageProblem(const QString& text);
    void refreshStatus();
    void loadImage();

    std::vector<FiscalGraphicPage> pages_;
    std::vector<FiscalFormRecord> technical_;
    bool draft_;
    AssetBytes assets_;
    int index_ = 0;

    QComboBox* list_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* zoom_ = nullptr;
    QToolButton* fit_ = nullptr;
    FormPageView* view_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* print_ = nullptr;
    QLabel* status_ = nullptr;
    LatestWork* images_ = nullptr;
    int building_ = 0;
    QString output_;
    bool outputFailed_ = false;
    QString imageProblem_;
};

// Opens the viewer over parent and returns once it is closed.
void showGraphicForms(QWidget* parent, std::vector<FiscalGraphicPage> pages, std::vector<FiscalFormRecord> technical,
                      bool draft);

} // namespace app
