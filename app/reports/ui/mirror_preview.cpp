/*
 * Shows reports in full-window dialogs before they are saved or printed. showPdfPreview builds the
 * PDF in the background and shows pictures of its pages, so what is seen is what is output.
 * MirrorPreview instead draws the form picture and fields straight onto a MirrorPageView and
 * leaves output to a callback while its dialog stays open. Its MirrorPreviewState holds the
 * current page and whether an output is running; each change to that state is followed by
 * refresh(), which carries it to the controls and the page.
 */
#include "app/reports/ui/mirror_preview.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <QButtonGroup>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/reports/ui/mirror_pdf.h"
#include "app/reports/ui/report_output.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/link_text_view.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/shell/ui/wrapping_row.h"
#include "app/shell/ui/notices.h"
#include "app/shell/ui/pdf_document.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/failure.h"

namespace app {

// Returns once the dialog is closed. With onOutput, a click on save or print closes the preview
// first and onOutput runs afterwards, with true for print; without it, the preview does the work
// itself and stays open. If the fonts fail to load, a notice is posted and no dialog opens.
void showPdfPreview(QWidget* parent, const std::string& title, const std::string& fileName,
                    std::function<QByteArray()> build, std::function<void(bool print)> onOutput) {
    try {
        PdfTheme::standard(); // registers the fonts on this thread
    } catch (...) {
        postNotice(parent, qs(reportFailure("tolvek.reports", "loading the PDF fonts",
                                            app::tr("Não foi possível abrir ou salvar o PDF."))));
        return;
    }
    // Shared by the build callback, which fills it, and the two button handlers, which read it.
    // The buttons stay disabled until it is filled, so no handler outputs an empty PDF.
    auto bytes = std::make_shared<QByteArray>();
    bool handedBack = false;
    const QVariant answer = showFullWindowDialog(parent, [&](QDialog& dialog) -> QWidget* {
        auto* frame = new QWidget;
        frame->setObjectName("pdf-preview");
        auto* layout = new QVBoxLayout(frame);
        auto* bar = new QHBoxLayout;
        auto* close = new QToolButton;
        close->setObjectName("preview-close");
        close->setText(QStringLiteral("✕"));
        QObject::connect(close, &QToolButton::clicked, &dialog, [&dialog] { dialog.reject(); });
        bar->addWidget(close);
        auto* heading = newPageTitle();
        heading->setText(qs(title));
        bar->addWidget(heading, 1);
        auto* save = new QPushButton(qs(app::tr("Salvar PDF")));
        save->setObjectName("preview-save");
        auto* print = new QPushButton(qs(app::tr("Imprimir")));
        print->setObjectName("preview-print");
        for (QPushButton* b : {save, print}) {
            b->setEnabled(false);
            bar->addWidget(b);
        }
        layout->addLayout(bar);
        auto* scroll = new QScrollArea;
        scroll->setObjectName("preview-pages");
        scroll->setWidgetResizable(true);
        scroll->setAlignment(Qt::AlignHCenter);
        auto* pages = new QWidget;
        auto* column = new QVBoxLayout(pages);
        auto* waiting = new QLabel(qs(app::tr("Carregando…")));
        column->addWidget(waiting);
        scroll->setWidget(pages);
        layout->addWidget(scroll, 1);
        // The screen that opened the preview saves or prints after it closed,
        // so that its own busy state is not hidden behind this dialog.
        for (const bool printing : {false, true}) {
            QObject::connect(printing ? print : save, &QPushButton::clicked, &dialog,
                             [&dialog, &handedBack, onOutput, bytes, fileName, printing, frame] {
                                 // The flag separates these two buttons from the other ways to
                                 // close: after a dismissal it is still false and onOutput is not
                                 // called.
                                 if (onOutput) {
                                     handedBack = true;
                                     closeDialog(dialog, printing);
                                     return;
                                 }
                                 try {
                                     if (printing)
                                         printReportPdf(*bytes, fileName, frame, PrintServices{});
                                     else
                                         saveReportPdf(*bytes, fileName);
                                 } catch (...) {
                                     postNotice(frame, qs(reportFailure(
                                                           "tolvek.reports", printing ? "printing a preview" : "saving a preview",
                                                           app::tr("Não foi possível abrir ou salvar o PDF."))));
                                 }
                             });
        }
        // The build may end after the dialog has closed. The raw pointers captured below are used
        // only while this one shows that the page area still exists.
        const QPointer<QWidget> alive(pages);
        buildPdfOffUiThread(
            pages, build,
            [alive, bytes, column, waiting, save, print](QByteArray built) {
                if (!alive) return;
                *bytes = built;
                waiting->deleteLater();
                for (int page = 0; page < pdfPageCount(built); ++page) {
                    auto* picture = new QLabel;
                    picture->setObjectName("preview-page");
                    picture->setPixmap(QPixmap::fromImage(pdfPageImage(built, page, 1100)));
                    column->addWidget(picture, 0, Qt::AlignHCenter);
                }
                save->setEnabled(true);
                print->setEnabled(true);
            },
            [alive, waiting](std::exception_ptr) {
                if (alive) waiting->setText(qs(app::tr("Não foi possível abrir ou salvar o PDF.")));
            });
        return frame;
    });
    // The answer says which button closed the preview.
    if (handedBack && answer.isValid()) onOutput(answer.toBool());
}


namespace {

constexpr double kPageWidth = mirrorPageWidth;
constexpr double kPageHeight = mirrorPageHeight;

// The text can be selected with the mouse, so a user can copy it.
QLabel* wrapped(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The height-for-width flag makes layouts ask heightForWidth(), which keeps the page's proportions
// as the window changes width.
MirrorPageView::MirrorPageView(QWidget* parent) : QWidget(parent) {
    setObjectName("mirror-page");
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(200);
}

void MirrorPageView::setPage(const MirrorPreviewPage& page, const std::string& stamp,
                             std::optional<std::uint32_t> stampColour, QImage image) {
    page_ = page;
    stamp_ = stamp;
    stampColour_ = stampColour;
    image_ = std::move(image);
    update();
}

// Widget pixels per page unit, from the width alone. In a view twice kPageWidth wide the scale is
// 2, and a field at x = 100 is drawn at pixel 200.
double MirrorPageView::scale() const { return width() / kPageWidth; }

int MirrorPageView::heightForWidth(int width) const { return qRound(width * kPageHeight / kPageWidth); }

QSize MirrorPageView::sizeHint() const { return {1123, 794}; }

void MirrorPageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double b = scale();
    const QRectF whole(0, 0, kPageWidth * b, kPageHeight * b);
    // White goes down first, so the page still looks like paper while its picture is loading or
    // when it is missing.
    painter.fillRect(whole, Qt::white);
    if (!image_.isNull()) painter.drawImage(whole, image_);
    // Until the first setPage() there are no fields and no stamp to draw.
    if (!page_) return;
    // Sizes are logical pixels, whatever the system's text scale.
    const double pointsPerPixel = 72.0 / logicalDpiY();
    QFont bold = font();
    bold.setBold(true);
    painter.setPen(Qt::black);
    for (const MirrorField& field : page_->fields) {
        if (field.text.empty()) continue;
        const QRectF box(field.x * b, field.y * b, field.width * b, mirrorFieldHeight(field) * b);
        // Fonts take points while the boxes are in pixels. At 96 dpi the factor is 0.75, so a size
        // of 12 at scale 1 becomes 9 points, which is 12 pixels again.
        drawFittedText(painter, box, qs(field.text), bold, field.size * b * pointsPerPixel);
    }
    const MirrorBox& s = page_->stamp;
    const QRectF stamp(s.x * b, s.y * b, s.width * b, s.height * b);
    painter.fillRect(stamp, Qt::white);
    QFont stampFont = font();
    // QFont accepts only sizes above zero, so a very narrow view is held at 1 point.
    stampFont.setPointSizeF(std::max(1.0, 10 * b * pointsPerPixel));
    painter.setFont(stampFont);
    painter.setPen(stampColour_ ? QColor::fromRgba(*stampColour_) : palette().color(QPalette::WindowText));
    painter.drawText(stamp, Qt::AlignCenter, qs(stamp_));
}

// state_ is built by calling make_, so the class has to declare make_ before state_: members are
// initialised in declaration order. The controls are created here without their texts, which
// retranslate() fills in, and the dialog has to outlive this widget because only a reference is
// kept.
MirrorPreview::MirrorPreview(QDialog& dialog, std::function<MirrorPreviewState()> make, MirrorOutput onOutput)
    : dialog_(dialog), make_(std::move(make)), onOutput_(std::move(onOutput)), state_(make_()) {
    setObjectName("mirror-preview");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName("mirror-app-bar");
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 16, 4);
    close_ = new QToolButton;
    close_->setObjectName("mirror-close");
    close_->setIcon(programIcon(ProgramIcon::close));
    // A picture alone is nothing a screen reader can read.
    close_->setToolTip(qs(app::tr("Fechar")));
    close_->setIconSize(QSize(24, 24));
    close_->setAutoRaise(true);
    connect(close_, &QToolButton::clicked, this, [this] {
        if (state_.mayClose()) dialog_.reject();
    });
    barRow->addWidget(close_);
    title_ = newPageTitle();
    title_->setObjectName("mirror-title");
    barRow->addWidget(title_, 1);
    outer->addWidget(bar);

    // On a wide window the body stops at 1250 pixels and the row around it centres it.
    auto* body = new QWidget;
    body->setMaximumWidth(1250);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    heading_ = new QLabel;
    heading_->setObjectName("mirror-heading");
    heading_->setWordWrap(true);
    QFont large = heading_->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    heading_->setFont(large);
    column->addWidget(heading_);
    body_ = wrapped("mirror-body");
    column->addWidget(body_);
    warning_ = wrapped("mirror-balance-warning");
    warning_->setStyleSheet(QStringLiteral("color:#8A4B00;"));
    column->addWidget(warning_);

    // The page choice and the two outputs wrap at phone width.
    auto* controls = new QWidget;
    auto* row = new WrappingRow(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setCentred(true);
    auto* segments = new QWidget;
    segments->setObjectName("mirror-pages");
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    // The ids are the page numbers, counted from 1; retranslate() and refresh() find the segments
    // by them.
    pages_ = new QButtonGroup(this);
    for (int page = 1; page <= state_.pageCount(); ++page) {
        auto* segment = new QPushButton;
        segment->setObjectName(QString("mirror-page-%1").arg(page));
        segment->setCheckable(true);
        segment->setStyleSheet(QStringLiteral(
            "QPushButton { border:1px solid #73808C; padding:6px 12px; background:white; }"
            "QPushButton:checked { background:#C9DEF0; border-color:#163E63; }"
            "QPushButton:disabled { color:#8A949C; }"));
        pages_->addButton(segment, page);
        segmentRow->addWidget(segment);
    }
    // idClicked comes from clicks only, so the setChecked() calls in refresh() do not lead back
    // into choosePage().
    connect(pages_, &QButtonGroup::idClicked, this, [this](int page) { choosePage(page); });
    row->addWidget(segments);
    save_ = new QPushButton;
    save_->setObjectName("mirror-save");
    connect(save_, &QPushButton::clicked, this, [this] { output(false); });
    row->addWidget(save_);
    print_ = new QPushButton;
    print_->setObjectName("mirror-print");
    setFilledButton(print_);
    connect(print_, &QPushButton::clicked, this, [this] { output(true); });
    row->addWidget(print_);
    column->addWidget(controls);

    pageView_ = new MirrorPageView;
    column->addWidget(pageView_);
    source_ = new LinkText;
    source_->setObjectName("mirror-source");
    source_->setWordWrap(true);
    column->addWidget(source_);
    column->addStretch();

    auto* holder = new QWidget;
    auto* centred = new QHBoxLayout(holder);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(body);
    outer->addWidget(new ScrollToTopList(QMargins(16, 16, 16, 16), {holder}), 1);

    // Escape and the window's own close wait for a running output too.
    dialog_.installEventFilter(this);
    new LanguageScope(this, [this] { retranslate(); });
    // Fills in the first texts. It touches the controls built above, so it has to come after them.
    retranslate();
    loadImages();
}

// Makes a fresh state, whose texts come out in the current language, and hands it to the existing
// state instead of replacing that one. It ends in refresh() because the page view holds its own
// copy of the page and stamp.
void MirrorPreview::retranslate() {
    state_.retranslateFrom(make_());
    dialog_.setWindowTitle(qs(state_.title()));
    title_->setText(qs(state_.title()));
    heading_->setText(qs(state_.heading()));
    body_->setText(qs(state_.body()));
    warning_->setText(state_.warning() ? qs(*state_.warning()) : QString());
    warning_->setVisible(state_.warning().has_value());
    const std::vector<std::string> labels = state_.pageLabels();
    for (int page = 1; page <= state_.pageCount(); ++page)
        pages_->button(page)->setText(qs(labels[static_cast<std::size_t>(page - 1)]));
    save_->setText(qs(app::tr("Salvar espelho em PDF")));
    print_->setText(qs(app::tr("Imprimir espelho")));
    source_->setLinkedText(qs(state_.source()));
    refresh();
}

// Copies the state to the segments, buttons and page view. Call it after every change to state_ or
// images_, or the screen keeps showing the old one.
void MirrorPreview::refresh() {
    for (int page = 1; page <= state_.pageCount(); ++page) {
        QAbstractButton* segment = pages_->button(page);
        // An exclusive group ignores unchecking its checked button, so going from page 1 to 2 the
        // first call does nothing and checking 2 then clears 1.
        segment->setChecked(page == state_.page());
        segment->setEnabled(state_.pageChoiceEnabled());
    }
    save_->setEnabled(state_.outputEnabled());
    print_->setEnabled(state_.outputEnabled());
    close_->setEnabled(state_.closeEnabled());
    // Pages count from 1 and images from 0. Before the pictures have arrived images_ is empty, and
    // the view gets a null image.
    const std::size_t index = static_cast<std::size_t>(state_.page() - 1);
    pageView_->setPage(state_.shownPage(), state_.stampText(), state_.stampColour(),
                       index < images_.size() ? images_[index] : QImage());
}

// The paths are collected here, so the work itself holds only a copy of them and never touches
// state_ or a widget.
void MirrorPreview::loadImages() {
    std::vector<std::filesystem::path> paths;
    for (int page = 1; page <= state_.pageCount(); ++page) paths.push_back(reportAssetPath(state_.pageAt(page).image));
    imageWork_.start(
        [paths] {
            // A missing picture leaves its page white: the fields still show.
            std::vector<QImage> images;
            // A failed load still adds a null image, which keeps each picture at its page's index.
            for (const auto& path : paths) images.emplace_back(QString::fromStdString(path.string()));
            return images;
        },
        [this](std::vector<QImage> images) {
            images_ = std::move(images);
            refresh();
            emit imagesLoaded();
        });
}

// The clicked segment has already checked itself; refresh() brings the segments back in line with
// the page the state holds.
void MirrorPreview::choosePage(int page) {
    state_.choosePage(page);
    refresh();
}

// Does nothing without a callback or when beginOutput() refuses. The receiver has to call the
// function it is given when the output ends, also after a failure, since only that reaches
// endOutput().
void MirrorPreview::output(bool print) {
    if (!onOutput_ || !state_.beginOutput()) return;
    // Comes before the callback, so that if the output ends within the call, the refresh after
    // endOutput() is the last one.
    refresh();
    // An output can end after the preview is gone; the callback then does nothing.
    const QPointer<MirrorPreview> self(this);
    onOutput_(print, [self] {
        if (!self) return;
        self->state_.endOutput();
        self->refresh();
        emit self->outputEnded();
    });
}

// While the state forbids closing, the dialog sees neither the close event nor Escape. The close
// event is also marked ignored, because Qt reads that flag to decide whether the window closes.
// Other events pass through.
bool MirrorPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &dialog_ && !state_.mayClose()) {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The mirror is copied into the maker because retranslate() calls it again later. onOutput is
// moved out, so the dialog's content may be built only once.
void showWhiteTaxMirrorPreview(QWidget* parent, const WhiteTaxMirror& mirror, MirrorOutput onOutput) {
    showFullWindowDialog(parent, [&](QDialog& dialog) -> QWidget* {
        return new MirrorPreview(dialog, [mirror] { return MirrorPreviewState::white(mirror); }, std::move(onOutput));
    });
}

// Works like the white preview, with the blue state's maker in its place.
void showBlueTaxMirrorPreview(QWidget* parent, const BlueTaxMirror& mirror, MirrorOutput onOutput) {
    showFullWindowDialog(parent, [&](QDialog& dialog) -> QWidget* {
        return new MirrorPreview(dialog, [mirror] { return MirrorPreviewState::blue(mirror); }, std::move(onOutput));
    });
}

} // namespace app
