#pragma once

#include <exception>
#include <functional>
#include <string>

#include <QByteArray>
#include <QString>

#include "app/shell/ui/pdf_document.h"
#include "app/shell/ui/print_services.h"

class QObject;
class QWidget;

namespace app {

// The print dialog for a document that is laid out for the paper chosen in
// it (the services' own when they have one).
bool printLaidOutReport(const PdfLayout& layout, double margin, const std::string& name, QWidget* parent,
                        const PrintServices& services);

bool reportPrintAvailable(const PrintServices& services);
// Takes finished PDF bytes to the printer under the job name; false when the
// user cancelled.
bool printReportPdf(const QByteArray& pdf, const std::string& name, QWidget* parent, const PrintServices& services);
// The save dialog with one "PDF" type; ".pdf" is added unless the chosen path
// ends so in any case. False when the user cancelled; a failed write throws.
bool saveReportPdf(const QByteArray& pdf, const std::string& name);

// Builds a PDF on a worker (the build gets only copies and must not touch
// widgets) and hands the bytes, or the failure, to the UI thread; nothing is
// handed to an owner that no longer exists.
void buildPdfOffUiThread(QObject* owner, std::function<QByteArray()> build, std::function<void(QByteArray)> done,
                         std::function<void(std::exception_ptr)> failed);

} // namespace app
