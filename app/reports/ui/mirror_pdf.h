#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QFont>
#include <QImage>

class QPainter;
class QRectF;

#include "app/reports/blue_tax_mirror.h"
#include "app/shell/pdf_model.h"
#include "app/reports/white_tax_mirror.h"

namespace app {

// Where "assets/…" files of the reports are read from: the program's asset
// folder (set at start-up), else the build's.
void setReportAssetsFolder(std::filesystem::path folder);
std::filesystem::path reportAssetPath(std::string_view asset);
// The bytes of an asset; FileSystemException when it cannot be read.
QByteArray readReportAsset(std::string_view asset);

// A mirror field's text: right-aligned on one line in its box, shrunk
// (never enlarged) from the point size until it fits the box's width.
void drawFittedText(QPainter& painter, const QRectF& box, const QString& text, QFont font, double pointSize);

// One page of a mirror: the form image stretched over the page, the fields
// over it, a stamp box and an optional source line, all in page units.
struct MirrorPdfPage {
    std::string image;
    std::vector<MirrorField> fields;
    double stampX = 0, stampY = 0, stampWidth = 0, stampHeight = 0;
    std::string stamp;
    double stampSize = 8;
    std::uint32_t stampColor = 0xFF0D47A1;
    std::string source; // drawn at (24, 775) at size 6 when not empty
};

// A4 landscape pages without margins. A field whose text passes `figures`
// is drawn in the figures face, any other in the document font, bold when
// `boldText`; everything is embedded. `after`, when given, flows on the
// pages after them.
QByteArray renderMirrorPdf(const std::string& title, const std::vector<MirrorPdfPage>& pages,
                           const std::function<bool(std::string_view)>& figures, bool boldText,
                           const pdf::Document* after = nullptr);

QByteArray whiteMirrorPdf(const WhiteTaxMirror& mirror);
QByteArray blueMirrorPdf(const BlueTaxMirror& mirror);

// A page of a PDF drawn as a picture `width` pixels wide (for previews and
// checks); a null image when the page does not exist.
QImage pdfPageImage(const QByteArray& pdf, int page, int width);

} // namespace app
