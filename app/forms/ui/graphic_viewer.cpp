/*
 * Shows the form pages one at a time with zoom and drag, and saves or prints them all as a PDF.
 * The dialog owns the pages; the page view holds a pointer to the current one and paints it
 * through a single transform that combines zoom and offset. Changing the page shows its texts on a
 * blank sheet at once and requests its image, which is added when it arrives. Building the PDF
 * works on copies, and its result comes back through callbacks that update one status line shared
 * with the image errors.
 */
#include "app/forms/ui/graphic_viewer.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/forms/ui/form_page_painting.h"
#include "app/i18n/app_language.h"
#include "app/reports/ui/report_output.h"
#include "app/shell/failure.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/app_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/store/ui/latest_work.h"

namespace app {
namespace {

constexpr const char* logCategory = "forms";

QFont safeFace() {
    try {
        return formPageFace();
    } catch (...) {
        // The viewer still shows the pages in the system's face.
        reportFailure(logCategory, "loading the form pages' font");
        return QFont();
    }
}

} // namespace

// Takes focus on click and by Tab. It handles no keys itself, so Qt passes them to the dialog,
// where paging and zooming are decided.
FormPageView::FormPageView(QWidget* parent) : QWidget(parent), face_(safeFace()) {
    setObjectName("graphic-page");
    setMinimumSize(320, 320);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
}

// Keeps the pointer without owning the page, so the page must outlive its display; the dialog
// passes addresses inside its own pages_. Resetting the transform also asks for the repaint.
void FormPageView::showPage(const FiscalGraphicPage* page, QImage image) {
    page_ = page;
    image_ = std::move(image);
    resetTransform();
}

// Tries the full width first and falls back to the full height. In a view of 800 by 600, a page
// half as wide as high would need 1600 of height, so it becomes 300 by 600 with its left edge at
// 250. The early return also keeps a zero height out of the division.
QRectF FormPageView::fittedRect() const {
    if (!page_ || page_->width <= 0 || page_->height <= 0) return {};
    const double ratio = page_->width / page_->height;
    double w = width(), h = width() / ratio;
    if (h > height()) {
        h = height();
        w = h * ratio;
    }
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void FormPageView::zoomIn() {
    // A step that would pass the maximum is refused whole, not shortened to reach it, unlike in
    // scaleAbout.
    if (transform_.m11() * 1.25 > maximumScale) return;
    // In Qt's order the left factor is applied first, so the offset is unchanged and the page
    // grows from the view's top left corner until clampPan corrects it.
    transform_ = QTransform::fromScale(1.25, 1.25) * transform_;
    clampPan();
    update();
}

void FormPageView::resetTransform() {
    transform_ = QTransform();
    update();
}

void FormPageView::scaleAbout(double factor, QPointF anchor) {
    const double scale = std::clamp(transform_.m11() * factor, minimumScale, maximumScale);
    // Recomputed from the limited scale: at a limit it becomes 1, and the wheel then no longer
    // moves the page.
    factor = scale / transform_.m11();
    // Must be read before the scale changes. With scale 1, no offset, an anchor at 100 and a
    // factor of 1.1, the point moves to 110 and is then shifted back by 10.
    const QPointF local = transform_.inverted().map(anchor);
    transform_ = QTransform::fromScale(factor, factor) * transform_;
    // Keep the point under the pointer where it was.
    const QPointF moved = transform_.map(local);
    transform_ *= QTransform::fromTranslate(anchor.x() - moved.x(), anchor.y() - moved.y());
    clampPan();
    update();
}

// Keeps the scaled view within boundary of the widget's edges. If it is too small for that, low
// exceeds high, and std::clamp may not be called with such limits; the midpoint centres it
// instead. For an extent of 800 at scale 0.5 that is 200, as boundary cancels out.
void FormPageView::clampPan() {
    const double s = transform_.m11();
    auto clamp = [&](double offset, double extent) {
        const double low = extent - boundary - s * extent, high = boundary;
        return low > high ? (low + high) / 2 : std::clamp(offset, low, high);
    };
    transform_ = QTransform(s, 0, 0, s, clamp(transform_.dx(), width()), clamp(transform_.dy(), height()));
}

void FormPageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Filled before the transform is set, so the background covers the widget at any zoom or
    // offset.
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    if (!page_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(transform_);
    const QRectF target = fittedRect();
    // While the image is loading or could not be read, a white sheet stands in its place and the
    // texts are drawn on it.
    if (image_.isNull()) painter.fillRect(target, Qt::white);
    paintFormPage(painter, *page_, image_, target, face_);
}

void FormPageView::wheelEvent(QWheelEvent* event) {
    // Purely horizontal scrolling has no direction to zoom in and is left unaccepted.
    if (event->angleDelta().y() == 0) return;
    scaleAbout(event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1, event->position());
    event->accept();
}

void FormPageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragFrom_ = event->position();
}

// dragFrom_ is set only while a drag lasts and follows the pointer, so each move adds the distance
// since the last one. At the limit of clampPan, movement beyond it is not stored up.
void FormPageView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_) return;
    const QPointF delta = event->position() - *dragFrom_;
    dragFrom_ = event->position();
    transform_ *= QTransform::fromTranslate(delta.x(), delta.y());
    clampPan();
    update();
}

void FormPageView::mouseReleaseEvent(QMouseEvent*) { dragFrom_.reset(); }

GraphicFormsViewer::GraphicFormsViewer(std::vector<FiscalGraphicPage> pages, std::vector<FiscalFormRecord> technical,
                                       bool draft, AssetBytes assets, QWidget* parent)
    : QDialog(parent), pages_(std::move(pages)), technical_(std::move(technical)), draft_(draft),
      assets_(std::move(assets)), images_(new LatestWork(this)) {
    setObjectName("graphic-viewer");
    setWindowTitle(qs(app::tr("Formulários oficiais")));
    auto* layout = new QVBoxLayout(this);

    auto* controls = new QHBoxLayout;
    controls->addStretch();
    list_ = new QComboBox;
    list_->setObjectName("graphic-page-list");
    for (std::size_t i = 0; i < pages_.size(); ++i)
        list_->addItem(QString::number(i + 1) + ". " + qs(pages_[i].title));
    list_->setToolTip(qs(app::tr("Página")));
    controls->addWidget(list_);
    // Adds each button to the row as it is made, so the order of the calls is the order on screen.
    auto tool = [&](const char* name, const QIcon& icon, QString tip) {
        auto* button = new QToolButton;
        button->setObjectName(name);
        button->setIcon(icon);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        controls->addWidget(button);
        return button;
    };
    previous_ = tool("graphic-previous", programIcon(ProgramIcon::back),
                     qs(app::tr("Página anterior")));
    next_ = tool("graphic-next", programIcon(ProgramIcon::forward), qs(app::tr("Página seguinte")));
    zoom_ = tool("graphic-zoom", zoomIcon(true), qs(app::tr("Ampliar")));
    fit_ = tool("graphic-fit", zoomIcon(false), qs(app::tr("Ajustar à tela")));
    controls->addStretch();
    layout->addLayout(controls);

    auto* notice = new QLabel(qs(app::tr("Confira os formulários antes de confirmar sua declaração.")));
    notice->setObjectName("graphic-notice");
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    // A scroll area with a capped height, so that a long translation or a large font scrolls
    // instead of taking room from the page.
    auto* band = new QScrollArea;
    band->setWidget(notice);
    band->setWidgetResizable(true);
    band->setFrameShape(QFrame::NoFrame);
    band->setMaximumHeight(100);
    band->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(band);

    view_ = new FormPageView;
    layout->addWidget(view_, 1);

    auto* buttons = new QHBoxLayout;
    status_ = new QLabel;
    status_->setObjectName("graphic-status");
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    buttons->addWidget(status_, 1);
    save_ = new QPushButton(programIcon(ProgramIcon::save), qs(app::trIn("graphic_viewer", "Salvar PDF")));
    save_->setObjectName("graphic-save");
    print_ = new QPushButton(QIcon::fromTheme("document-print"), qs(app::tr("Imprimir")));
    print_->setObjectName("graphic-print");
    auto* close = new QPushButton(qs(app::tr("Fechar")));
    close->setObjectName("graphic-close");
    for (QPushButton* button : {save_, print_, close}) {
        // Push buttons in a QDialog are otherwise triggered by Enter, which could start saving or
        // printing unasked.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    // activated reports choices made by the user only; setCurrentIndex in showIndex does not emit
    // it and so does not call back here.
    connect(list_, &QComboBox::activated, this, [this](int i) { showIndex(i); });
    connect(previous_, &QToolButton::clicked, this, [this] { showIndex(index_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { showIndex(index_ + 1); });
    connect(zoom_, &QToolButton::clicked, view_, &FormPageView::zoomIn);
    connect(fit_, &QToolButton::clicked, view_, &FormPageView::resetTransform);
    connect(save_, &QPushButton::clicked, this, [this] { buildPdf(false); });
    connect(print_, &QPushButton::clicked, this, [this] { buildPdf(true); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    fitOverWindow(this, QSize(900, 980));
    // Comes last because it uses the list, the arrows, the view and the status label. With no
    // pages it returns without touching them.
    showIndex(0);
}

GraphicFormsViewer::~GraphicFormsViewer() = default;

bool GraphicFormsViewer::busy() const { return building_ > 0; }

bool GraphicFormsViewer::loadingImage() const { return images_->running(); }

// Ignores an index outside the pages, which is why the buttons and keys may pass index_ - 1 or
// index_ + 1 unchecked.
void GraphicFormsViewer::showIndex(int index) {
    if (pages_.empty() || index < 0 || index >= static_cast<int>(pages_.size())) return;
    index_ = index;
    list_->setCurrentIndex(index);
    previous_->setEnabled(index_ >= 1);
    next_->setEnabled(index_ + 1 < static_cast<int>(pages_.size()));
    // The empty image replaces the previous one at once, so the new texts are not seen over the
    // old page's picture.
    view_->showPage(&pages_[static_cast<std::size_t>(index_)], {});
    loadImage();
}

void GraphicFormsViewer::loadImage() {
    const std::string path = pages_[static_cast<std::size_t>(index_)].imagePath;
    showImageProblem({});
    // The job captures copies of the reader and the path, not the dialog, and so does not depend
    // on index_ or pages_ while it runs.
    images_->start(
        [assets = assets_, path] {
            QImage image;
            image.loadFromData(assets(path));
            return image;
        },
        [this](QImage image) {
            // Undecodable data raises no exception: loadFromData leaves the image null, which has
            // to be tested here. Errors thrown by the reader arrive in the other callback.
            if (image.isNull()) showImageProblem(qs(app::tr("A imagem desta página não pôde ser lida.")));
            view_->setImage(std::move(image));
        },
        [this](std::exception_ptr failure) {
            showImageProblem(qs(reportFailure(logCategory, "reading a form page image", failure,
                                              app::tr("A imagem desta página não pôde ser lida."))));
        });
}

void GraphicFormsViewer::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Right: showIndex(index_ + 1); return;
    case Qt::Key_PageUp:
    case Qt::Key_Left: showIndex(index_ - 1); return;
    case Qt::Key_Plus: view_->zoomIn(); return;
    case Qt::Key_0: view_->resetTransform(); return;
    // Passes on everything else, so that Escape still closes the dialog.
    default: QDialog::keyPressEvent(event);
    }
}

void GraphicFormsViewer::showStatus(const QString& text, bool failure) {
    output_ = text;
    outputFailed_ = failure;
    refreshStatus();
}

void GraphicFormsViewer::showImageProblem(const QString& text) {
    imageProblem_ = text;
    refreshStatus();
}

// One label serves two sources. A failed output comes first, then an image problem, then ordinary
// output text. So a missing image hides the message of a successful save but not that of a failed
// one, and reappears when the failure is cleared.
void GraphicFormsViewer::refreshStatus() {
    const bool imageFirst = !outputFailed_ && !imageProblem_.isEmpty();
    status_->setText(imageFirst ? imageProblem_ : output_);
    status_->setStyleSheet(imageFirst || outputFailed_ ? "color: #C62828;" : QString());
}

void GraphicFormsViewer::buildPdf(bool print) {
    // Raised here and lowered in settle; both callbacks must call settle, or the buttons stay
    // disabled and busy stays true.
    ++building_;
    save_->setEnabled(false);
    print_->setEnabled(false);
    showStatus(qs(app::tr("Gerando o PDF…")), false);
    // The QPointer becomes null when the viewer is destroyed, and settle then does nothing.
    auto settle = [self = QPointer(this)] {
        if (!self) return;
        --self->building_;
        self->save_->setEnabled(self->building_ == 0);
        self->print_->setEnabled(self->building_ == 0);
        emit self->outputSettled();
    };
    // The build gets its own copies of the pages, fields and reader, so it reads no member of the
    // dialog.
    buildPdfOffUiThread(
        this, [pages = pages_, draft = draft_, technical = technical_, assets = assets_] {
            return graphicFiscalPdf(pages, draft, technical, assets);
        },
        [this, print, settle](QByteArray pdf) {
            outputDone(print, pdf);
            // After outputDone, so that listeners to outputSettled find the final status text in
            // place.
            settle();
        },
        [this, settle](std::exception_ptr failure) {
            showStatus(qs(reportFailure(logCategory, "building the form pages' PDF", failure,
                                        app::tr("Não foi possível gerar o PDF dos formulários."))),
                       true);
            settle();
        });
}

// Catches every exception, so settle in buildPdf still runs after a failed save or print. A false
// result is not treated as an error: it just clears the message about building.
void GraphicFormsViewer::outputDone(bool print, const QByteArray& pdf) {
    try {
        const bool done = print ? printReportPdf(pdf, pdfName, this, PrintServices{}) : saveReportPdf(pdf, pdfName);
        if (!done) {
            showStatus({}, false);
            return;
        }
        showStatus(print ? qs(app::tr("PDF enviado para impressão."))
                         : qs(app::tr("PDF salvo.")),
                   false);
    } catch (...) {
        showStatus(qs(reportFailure(logCategory, print ? "printing the form pages" : "saving the form pages' PDF",
                                    print ? app::tr("Não foi possível imprimir os formulários.")
                                          : app::tr("Não foi possível salvar o PDF. Nada foi gravado."))),
                   true);
    }
}

void showGraphicForms(QWidget* parent, std::vector<FiscalGraphicPage> pages, std::vector<FiscalFormRecord> technical,
                      bool draft) {
    // The dialog host may delete the viewer while its event loop runs; the pointer is then null
    // and the delete below has no effect.
    QPointer<GraphicFormsViewer> viewer =
        new GraphicFormsViewer(std::move(pages), std::move(technical), draft, bundleAssets(), dialogHost(parent));
    viewer->setModal(true);
    execDialog(viewer);
    delete viewer.data();
}

} // namespace app
