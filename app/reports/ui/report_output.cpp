/*
 * Sends report documents to the printer or to a file, with the functions supplied in PrintServices
 * taking precedence over the built-in ones, and runs PDF builds through LatestWork so that the
 * caller gets either the bytes or the exception in a callback.
 */
#include "app/reports/ui/report_output.h"

#include <QPointer>
#include <QPrinterInfo>

#include "app/reports/preparation_rules.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/pdf_document.h"
#include "app/store/ui/latest_work.h"

namespace app {

bool printLaidOutReport(const PdfLayout& layout, double margin, const std::string& name, QWidget* parent,
                        const PrintServices& services) {
    const QString jobName = QString::fromStdString(name);
    return services.printLayout ? services.printLayout(layout, margin, jobName, parent)
                                : printLaidOut(layout, margin, jobName, parent);
}

bool reportPrintAvailable(const PrintServices& services) {
    // A supplied check decides alone; the platform is asked only without one.
    if (services.available) return services.available();
#ifdef Q_OS_WIN
    return !QPrinterInfo::availablePrinterNames().isEmpty();
#else
    // Qt's own dialog can always print to a PDF file here.
    return true;
#endif
}

bool printReportPdf(const QByteArray& pdf, const std::string& name, QWidget* parent, const PrintServices& services) {
    const QString jobName = QString::fromStdString(name);
    return services.printPdf ? services.printPdf(pdf, jobName, parent) : printPdf(pdf, jobName, parent);
}

bool saveReportPdf(const QByteArray& pdf, const std::string& name) {
    auto path = chooseSaveLocation(name, {FileTypeGroup{"PDF", {"pdf"}}});
    if (!path) return false;
    // Reached only with a chosen path, so an exception here means a failed write and false means a
    // cancel.
    writeDocumentFile(withPdfExtension(path->string()), pdf);
    return true;
}

void buildPdfOffUiThread(QObject* owner, std::function<QByteArray()> build, std::function<void(QByteArray)> done,
                         std::function<void(std::exception_ptr)> failed) {
    // Each output has its own request, so none drops another; it goes with
    // its owner, or once it has handed over.
    auto* work = new LatestWork(owner);
    work->start(std::move(build),
                [work, done = std::move(done)](QByteArray bytes) {
                    // Scheduled before done is called, so the request is released even if that
                    // callback throws. A plain delete would destroy the object whose callback is
                    // still running; deleteLater waits for the event loop.
                    work->deleteLater();
                    done(std::move(bytes));
                },
                [work, failed = std::move(failed)](std::exception_ptr failure) {
                    work->deleteLater();
                    failed(failure);
                });
}

} // namespace app
