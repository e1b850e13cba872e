#include "app/reports/ui/report_output.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QPrinterInfo>
#include <QtConcurrent>

#include "app/reports/preparation_rules.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/pdf_document.h"

namespace app {
namespace {

ReportPrintService& printService() {
    static ReportPrintService service;
    return service;
}

ReportLayoutPrintService& layoutPrintService() {
    static ReportLayoutPrintService service;
    return service;
}

std::function<bool()>& printAvailable() {
    static std::function<bool()> available;
    return available;
}

struct Built {
    QByteArray bytes;
    std::exception_ptr failure;
};

} // namespace

void setReportPrintService(ReportPrintService service) { printService() = std::move(service); }
void setReportLayoutPrintService(ReportLayoutPrintService service) { layoutPrintService() = std::move(service); }

bool printLaidOutReport(const PdfLayout& layout, double margin, const std::string& name, QWidget* parent) {
    const QString jobName = QString::fromStdString(name);
    return layoutPrintService() ? layoutPrintService()(layout, margin, jobName, parent)
                                : printLaidOut(layout, margin, jobName, parent);
}

void setReportPrintAvailable(std::function<bool()> available) { printAvailable() = std::move(available); }

bool reportPrintAvailable() {
    if (printAvailable()) return printAvailable()();
#ifdef Q_OS_WIN
    return !QPrinterInfo::availablePrinterNames().isEmpty();
#else
    // Qt's own dialog can always print to a PDF file here.
    return true;
#endif
}

bool printReportPdf(const QByteArray& pdf, const std::string& name, QWidget* parent) {
    const QString jobName = QString::fromStdString(name);
    return printService() ? printService()(pdf, jobName, parent) : printPdf(pdf, jobName, parent);
}

bool saveReportPdf(const QByteArray& pdf, const std::string& name) {
    auto path = chooseSaveLocation(name, {FileTypeGroup{"PDF", {"pdf"}}});
    if (!path) return false;
    writeDocumentFile(withPdfExtension(path->string()), pdf);
    return true;
}

void buildPdfOffUiThread(QObject* owner, std::function<QByteArray()> build, std::function<void(QByteArray)> done,
                         std::function<void(std::exception_ptr)> failed) {
    auto* watcher = new QFutureWatcher<Built>(owner);
    QObject::connect(watcher, &QFutureWatcher<Built>::finished, owner,
                     [watcher, done = std::move(done), failed = std::move(failed)] {
                         Built built = watcher->result();
                         watcher->deleteLater();
                         if (built.failure)
                             failed(built.failure);
                         else
                             done(std::move(built.bytes));
                     });
    watcher->setFuture(QtConcurrent::run([build = std::move(build)] {
        Built built;
        try {
            built.bytes = build();
        } catch (...) {
            built.failure = std::current_exception();
        }
        return built;
    }));
}

} // namespace app
