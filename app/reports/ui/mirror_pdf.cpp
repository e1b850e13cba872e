/*
 * Turns tax form mirrors into PDF bytes: a form picture on each page, field texts fitted over it,
 * then a stamp and, where one is given, a source line. whiteMirrorPdf and blueMirrorPdf turn a
 * mirror into page descriptions and, when it asks for one, an asset supplement; renderMirrorPdf
 * paints both through one QPdfWriter into memory. Pictures are read from a folder held
 * process-wide, so it has to be set before the first render. pdfPageImage goes the other way, from
 * PDF bytes to a picture.
 */
#include "app/reports/ui/mirror_pdf.h"

#include <fstream>
#include <iterator>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>

#include "app/assets/asset_pdf.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/pdf_document.h"
#include "core/errors.h"

namespace app {
namespace {

// Stays empty until setReportAssetsFolder is called; reportAssetPath takes empty to mean that no
// folder was chosen.
std::filesystem::path& chosenFolder() {
    static std::filesystem::path folder;
    return folder;
}

constexpr int deviceDpi = 720;

// The asset book's detail of every row, for the rows the form page has no
// room for.
pdf::Document assetSupplement(const MirrorAssetRows& rows, int year) {
    pdf::Document document;
    document.page = pdf::PageFormat::a4(pdf::Orientation::landscape, 24);
    std::vector<const AssetYear*> pointers;
    for (const AssetYear& row : rows.rows) pointers.push_back(&row);
    addAssetSupplement(document, pointers, year);
    return document;
}

} // namespace

// The natural width is measured on the painter's own device because the box is in that device's
// units. Metrics for another resolution would make the two widths incomparable and the shrinking
// wrong.
void drawFittedText(QPainter& painter, const QRectF& box, const QString& text, QFont font, double size) {
    font.setPointSizeF(size);
    const double natural = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
    const double fitted = pdf::fittedFontSize(size, natural, box.width(), 1);
    font.setPointSizeF(fitted);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void setReportAssetsFolder(std::filesystem::path folder) { chosenFolder() = std::move(folder); }

std::filesystem::path reportAssetPath(std::string_view asset) {
    constexpr std::string_view prefix = "assets/";
    // "assets/forms/a.png" becomes "forms/a.png" under the folder; a name without the prefix is
    // used as it stands.
    std::string_view rest = asset.starts_with(prefix) ? asset.substr(prefix.size()) : asset;
    std::filesystem::path base = chosenFolder();
#ifdef TOLVEK_BUILD_ASSET_DIR
    if (base.empty()) base = TOLVEK_BUILD_ASSET_DIR;
#endif
    // With neither a chosen nor a build folder, base is empty and the path is relative to the
    // working directory.
    return base / std::filesystem::path(std::string(rest));
}

QByteArray readReportAsset(std::string_view asset) {
    std::ifstream in(reportAssetPath(asset), std::ios::binary);
    if (!in) throw core::FileSystemException("Asset not found", std::string(asset));
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray renderMirrorPdf(const std::string& title, const std::vector<MirrorPdfPage>& pages,
                           const std::function<bool(std::string_view)>& figures, bool boldText,
                           const pdf::Document* after) {
    const PdfTheme theme = PdfTheme::standard();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(deviceDpi);
    writer.setTitle(qs(title));
    writer.setCreator(QStringLiteral("Quorrelantiva"));
    // Set before the painter begins, because beginning opens the first page with the layout then
    // in force.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Point));
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing);
    const double k = deviceDpi / 72.0;
    const double sx = pdf::a4LongSide / mirrorPageWidth * k, sy = pdf::a4ShortSide / mirrorPageHeight * k;
    const QFont documentFont = pdfQFont(boldText ? theme.bold : theme.regular,
                                        boldText ? theme.boldFallbacks : theme.fallbacks, 10);
    const QFont figuresFont = pdfQFont(theme.figures, theme.boldFallbacks, 10);
    const QFont stampFont = pdfQFont(theme.regular, theme.fallbacks, 8);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto& page = pages[p];
        // The painter has already opened the first page; a newPage() there would put a blank sheet
        // in front.
        if (p > 0) writer.newPage();
        QImage image;
        // An asset that cannot be read throws inside the call, one that cannot be decoded throws
        // here; either way no partial PDF is returned.
        if (!image.loadFromData(readReportAsset(page.image)))
            throw core::FormatException("Not a picture: " + page.image);
        painter.drawImage(QRectF(0, 0, mirrorPageWidth * sx, mirrorPageHeight * sy), image);
        painter.setPen(Qt::black);
        for (const auto& field : page.fields) {
            if (field.text.empty()) continue;
            const QRectF box(field.x * sx, field.y * sy, field.width * sx, mirrorFieldHeight(field) * sy);
            // Point sizes are in page units scaled down to points.
            drawFittedText(painter, box, qs(field.text), figures(field.text) ? figuresFont : documentFont,
                       field.size * sy / k);
        }
        const QRectF stamp(page.stampX * sx, page.stampY * sy, page.stampWidth * sx, page.stampHeight * sy);
        // Painted after the fields, so the white box covers the form and any field text beneath
        // the stamp.
        painter.fillRect(stamp, Qt::white);
        QFont font = stampFont;
        // The stamp's size and the source line's 6 are already points, so they skip the sy / k
        // step that field sizes need.
        font.setPointSizeF(page.stampSize);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(page.stampColor));
        painter.drawText(stamp, Qt::AlignCenter, qs(page.stamp));
        if (!page.source.empty()) {
            font.setPointSizeF(6);
            painter.setFont(font);
            const MirrorBox line = mirrorSourceLine;
            painter.drawText(QRectF(line.x * sx, line.y * sy, line.width * sx, line.height * sy),
                             Qt::AlignLeft | Qt::AlignVCenter, qs(page.source));
        }
    }
    if (after) appendPdfPages(painter, writer, *after, theme);
    // Ending the painter completes the PDF in the buffer, so it comes before the bytes are
    // returned.
    painter.end();
    return bytes;
}

QByteArray whiteMirrorPdf(const WhiteTaxMirror& mirror) {
    std::vector<MirrorPdfPage> pages;
    for (int page = 1; page <= 2; ++page) {
        const MirrorBox stamp = WhiteTaxMirror::stampBox(page);
        pages.push_back({WhiteTaxMirror::asset(page), mirror.fields(page), stamp.x, stamp.y, stamp.width, stamp.height,
                         mirrorStamp(mirror.year()), 8, 0xFF0D47A1,
                         whiteMirrorSource() + " · " + whiteMirrorSourceUrl()});
    }
    // Kept in a local because renderMirrorPdf gets only a pointer to it; a null pointer means that
    // nothing follows the form pages.
    const std::optional<pdf::Document> supplement =
        mirror.needsAssetSupplement() ? std::optional(assetSupplement(mirror.assetRows(), mirror.year())) : std::nullopt;
    return renderMirrorPdf(WhiteTaxMirror::pdfTitle(mirror.year()), pages, isFigureText, true,
                           supplement ? &*supplement : nullptr);
}

// Besides having four pages, it differs from the white mirror in its empty title, black 9 point
// stamp, missing source line, regular document font and its own test for the figures face.
QByteArray blueMirrorPdf(const BlueTaxMirror& mirror) {
    std::vector<MirrorPdfPage> pages;
    for (int page = 1; page <= 4; ++page) {
        const MirrorBox stamp = BlueTaxMirror::stampBox(page);
        pages.push_back({BlueTaxMirror::asset(page), mirror.fields(page), stamp.x, stamp.y, stamp.width, stamp.height,
                         mirrorStamp(mirror.year()), 9, 0xFF000000, {}});
    }
    const std::optional<pdf::Document> supplement =
        mirror.needsAssetSupplement() ? std::optional(assetSupplement(mirror.assetRows(), mirror.year())) : std::nullopt;
    return renderMirrorPdf("", pages, isSignedDigitsText, false, supplement ? &*supplement : nullptr);
}

// Pages count from 0 here, while the mirrors count from 1. A PDF that fails to load has no pages
// and so gives a null image too. The height keeps the page's proportions: 1100 wide for 842 by 595
// points gives 777.
QImage pdfPageImage(const QByteArray& pdf, int page, int width) {
    // Declared before the document so that it outlives it: the document reads from the buffer
    // without owning it.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (page < 0 || page >= document.pageCount()) return {};
    const QSizeF size = document.pagePointSize(page);
    return document.render(page, QSize(width, static_cast<int>(width * size.height() / size.width())));
}

} // namespace app
