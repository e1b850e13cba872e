#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

#include "app/shell/ui/pdf_document.h"

class QWidget;

namespace app {

// How the screens print, handed down with the page's services; an empty
// member is the system's own.
struct PrintServices {
    // Takes finished PDF bytes to the printer under the job name; false when
    // the user cancelled.
    std::function<bool(const QByteArray& pdf, const QString& jobName, QWidget* parent)> printPdf;
    // The print dialog for a document laid out for the paper chosen in it.
    std::function<bool(const PdfLayout& layout, double margin, const QString& jobName, QWidget* parent)> printLayout;
    // Whether the system can print at all.
    std::function<bool()> available;
};

} // namespace app
