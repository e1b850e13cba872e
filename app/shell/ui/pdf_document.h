#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "app/shell/pdf_model.h"
#include "app/shell/ui/pdf_fonts.h"

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace app {

// The faces a document is drawn with. Every face falls back, glyph by glyph,
// on the fonts after it: the bold and figures faces first on the bold
// fallbacks, then on the regular face; every face at last on the fallbacks.
struct PdfTheme {
    PdfFont regular;
    PdfFont bold;
    PdfFont figures;
    std::vector<PdfFont> fallbacks;
    std::vector<PdfFont> boldFallbacks;

    // Japanese base font, the Simplified Chinese fallbacks, and for bold text
    // the bold sans face with the bold Japanese face behind it.
    static PdfTheme standard();
};

// Lays the document out over its pages and writes it as a PDF with every font
// embedded. Throws ArgumentError for a table that cannot be laid out and
// FormatException for a picture that cannot be decoded.
QByteArray renderPdf(const pdf::Document& document, const PdfTheme& theme);

// Lays the document out and paints it after the pages already painted on
// `pages` (its first page starts a new one). The device must be set to the
// document's page format, without margins, as renderPdf sets its own.
void appendPdfPages(QPainter& painter, QPagedPaintDevice& pages, const pdf::Document& document, const PdfTheme& theme);

// The number of pages of a PDF, or 0 when the bytes are not one.
int pdfPageCount(const QByteArray& pdf);

// Sends the pages of a PDF to the printer, each scaled to the printer's page.
// Throws FormatException when the bytes are not a PDF.
void printPdfTo(const QByteArray& pdf, QPrinter& printer);

// The print dialog for a finished PDF, with `jobName` as the document name.
// False when the user cancels.
bool printPdf(const QByteArray& pdf, const QString& jobName, QWidget* parent);

// The paper a printer is set to, as a page format with `margin` on every side.
pdf::PageFormat pageFormatOf(const QPrinter& printer, double margin);

// Lays a document out for a given page format and renders it.
using PdfLayout = std::function<QByteArray(const pdf::PageFormat&)>;

// The print dialog for a document laid out for the paper chosen in it, not
// scaled from another size. False when the user cancels.
bool printLaidOut(const PdfLayout& layout, double margin, const QString& jobName, QWidget* parent);

} // namespace app
