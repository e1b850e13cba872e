#include "app/reports/ui/mirror_preview.h"

#include <memory>

#include <QDialog>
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
#include "app/shell/ui/notices.h"
#include "app/shell/ui/pdf_document.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/failure.h"

namespace app {

void showPdfPreview(QWidget* parent, const std::string& title, const std::string& fileName,
                    std::function<QByteArray()> build, MirrorOutput onOutput) {
    try {
        PdfTheme::standard(); // registers the fonts on this thread
    } catch (...) {
        postNotice(parent, qs(reportFailure("tolvek.reports", "loading the PDF fonts",
                                            app::tr("Não foi possível abrir ou salvar o PDF."))));
        return;
    }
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
                                 if (onOutput) {
                                     handedBack = true;
                                     closeDialog(dialog, printing);
                                     return;
                                 }
                                 try {
                                     if (printing)
                                         printReportPdf(*bytes, fileName, frame);
                                     else
                                         saveReportPdf(*bytes, fileName);
                                 } catch (...) {
                                     postNotice(frame, qs(reportFailure(
                                                           "tolvek.reports", printing ? "printing a preview" : "saving a preview",
                                                           app::tr("Não foi possível abrir ou salvar o PDF."))));
                                 }
                             });
        }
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

void showWhiteTaxMirrorPreview(QWidget* parent, const WhiteTaxMirror& mirror, MirrorOutput onOutput) {
    showPdfPreview(parent, WhiteTaxMirror::pdfTitle(mirror.year()), WhiteTaxMirror::pdfName(mirror.year()),
                   [mirror] { return whiteMirrorPdf(mirror); }, std::move(onOutput));
}

void showBlueTaxMirrorPreview(QWidget* parent, const BlueTaxMirror& mirror, MirrorOutput onOutput) {
    showPdfPreview(parent, "青色申告決算書 · " + std::to_string(mirror.year()), BlueTaxMirror::pdfName(mirror.year()),
                   [mirror] { return blueMirrorPdf(mirror); }, std::move(onOutput));
}

} // namespace app

