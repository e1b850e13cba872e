/*
 * Builds the PDF in memory in two passes. First one painter on a QPdfWriter draws the form pages
 * and, after them, the tables of fields; meanwhile a list of exact page boxes and a list of
 * outline entries are filled. Then updatedPdf takes the finished bytes with both lists and the
 * radical table and returns the final file. Boxes must be added in page order, one for each page
 * started, because the outline refers to pages by their position in the file. Layout is reckoned
 * in points and turned into device pixels at the moment of drawing.
 */
#include "app/forms/ui/graphic_pdf.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "app/forms/pdf_update.h"
#include "app/forms/ui/form_page_painting.h"
#include "app/reports/ui/mirror_pdf.h"
#include "app/shell/pdf_model.h"
#include "app/shell/ui/pdf_fonts.h"
#include "app/shell/ui/qt_text.h"
#include "core/errors.h"

namespace app {
namespace {

// Gives 10 device pixels to the point, so a form page 595 points wide is 5950 pixels across.
constexpr int deviceDpi = 720;
constexpr double pixelsPerPoint = deviceDpi / 72.0;
constexpr double formPageWidth = 595;

// The writer's page, whole points no smaller than the page; its box is set
// to the exact size afterwards.
void startPage(QPdfWriter& writer, double width, double height, bool first) {
    const QPageSize size(QSizeF(std::ceil(width), std::ceil(height)), QPageSize::Point, QString(),
                         QPageSize::ExactMatch);
    // The layout applies to the page begun next, so it must be set before newPage. The first page
    // is opened by the painter's start, hence no newPage for it.
    writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    if (!first) writer.newPage();
}

// The technical section: every form's fields as a table under a heading,
// flowing over A4 pages with the three header lines on each.
class TechnicalSection {
public:
    TechnicalSection(QPdfWriter& writer, QPainter& painter, std::size_t firstPage, std::vector<PdfPageBox>& boxes,
                     std::vector<PdfOutlineEntry>& outline, bool standin)
        : writer_(writer), painter_(painter), page_(firstPage), boxes_(boxes), outline_(outline), standin_(standin),
          base_(loadPdfFont("assets/fonts/NotoSansJP-Vehicles-Regular.ttf")), fallbacks_(pdfFallbackFonts()) {}

    // Starts on a page of its own, then walks down it with y_, which holds the next free position
    // in points from the top. Both newPage and row move y_, so nothing may keep an old value of it
    // across them.
    void write(const std::vector<FiscalFormRecord>& records) {
        newPage();
        for (const FiscalFormRecord& record : records) {
            const QFont heading = font(14);
            const double headingHeight = lineHeight(heading) + 6;
            // A heading keeps its table's header and first row with it.
            if (y_ + headingHeight + 3 * rowHeight({"", ""}, font(8)) > bottom()) newPage();
            // Recorded after the possible page break above, so page_ and y_ are those of the
            // heading as drawn.
            outline_.push_back({record.name, page_, y_});
            painter_.setFont(heading);
            painter_.setPen(Qt::black);
            painter_.drawText(QRectF(px(left), px(y_), px(contentWidth), px(headingHeight)),
                              Qt::AlignLeft | Qt::AlignVCenter, qs(record.name));
            y_ += headingHeight + 4;
            headerRow();
            for (const FiscalField& field : record.fields) row({field.label, field.value}, false);
            y_ += 12;
        }
    }

private:
    static constexpr double width = pdf::a4ShortSide;
    static constexpr double height = pdf::a4LongSide;
    static constexpr double left = pdf::twoCentimetres;
    static constexpr double contentWidth = width - 2 * pdf::twoCentimetres;
    static constexpr double padding = 3;
    static constexpr double labelShare = 0.42;

    // Positions and heights in this class are points; px is applied only where they are handed to
    // the painter.
    static double px(double points) { return points * pixelsPerPoint; }
    double bottom() const { return height - pdf::twoCentimetres; }

    QFont font(double size) const { return pdfQFont(base_, fallbacks_, size); }
    // Measured against the writer, not the screen, since the metrics depend on the device's
    // resolution; the result is brought back to points.
    double lineHeight(const QFont& f) const { return QFontMetricsF(f, &writer_).height() / pixelsPerPoint; }

    void newPage() {
        // The first page of a file without form pages was laid out before painting began.
        if (started_) ++page_;
        // No boxes yet means there were no form pages. graphicFiscalPdf has then already laid out
        // the first page as A4, and another newPage would leave it blank.
        if (!boxes_.empty()) startPage(writer_, width, height, false);
        started_ = true;
        boxes_.push_back({width, height});
        y_ = pdf::twoCentimetres;
        // Forms drawn over stand-ins are not the agency's forms: the source line says what they are.
        const std::pair<const char*, double> lines[] = {
            {"申告内容の確認 — 未送信", 10},
            {standin_ ? "照合用の代替ページにTolvekが記入。国税庁の様式ではなく、国税庁の承認・受領もありません。"
                      : "出典：国税庁様式をTolvekが加工。国税庁の承認・受領ではありません。",
             7},
            {"https://www.nta.go.jp/chuijiko/copy.htm", 6},
        };
        painter_.setPen(Qt::black);
        // Each line advances y_ by its own height, so the table starts lower if a header line is
        // added or enlarged.
        for (const auto& [text, size] : lines) {
            const QFont f = font(size);
            painter_.setFont(f);
            const double h = lineHeight(f);
            painter_.drawText(QRectF(px(left), px(y_), px(contentWidth), px(h)), Qt::AlignLeft | Qt::AlignVCenter,
                              QString::fromUtf8(text));
            y_ += h;
        }
        y_ += 10;
    }

    double textHeight(const QString& text, const QFont& f, double columnWidth) const {
        // The rectangle is practically endless in height, so only the width forces line breaks.
        // That width is the column less 3 points at either side, the same as row leaves for
        // drawing; if the two differ, text can wrap to more lines than were measured.
        const QRectF measured = QFontMetricsF(f, &writer_).boundingRect(
            QRectF(0, 0, px(columnWidth - 2 * padding), 1e9), Qt::TextWordWrap | Qt::AlignLeft, text);
        return std::max(measured.height() / pixelsPerPoint, lineHeight(f));
    }

    // The cell that needs more height decides for both. Even an empty pair has one text line plus
    // 6 points of padding, which write relies on to estimate the room under a heading.
    double rowHeight(const std::pair<std::string, std::string>& cells, const QFont& f) const {
        return std::max(textHeight(qs(cells.first), f, contentWidth * labelShare),
                        textHeight(qs(cells.second), f, contentWidth * (1 - labelShare))) +
               2 * padding;
    }

    void headerRow() { row({"項目", "内容"}, true); }

    void row(const std::pair<std::string, std::string>& cells, bool header) {
        const QFont f = font(8);
        const double h = rowHeight(cells, f);
        // A row is not split: if it does not fit, it moves whole to a new page under a repeated
        // column header. The header flag keeps headerRow, which itself calls row, from asking for
        // another header. The break happens once, so a row taller than a page is still drawn and
        // the loop in write goes on.
        if (y_ + h > bottom()) {
            newPage();
            if (!header) headerRow();
        }
        const double widths[] = {contentWidth * labelShare, contentWidth * (1 - labelShare)};
        const std::string* texts[] = {&cells.first, &cells.second};
        double x = left;
        painter_.setFont(f);
        for (int i = 0; i < 2; ++i) {
            const QRectF cell(px(x), px(y_), px(widths[i]), px(h));
            // The fill comes first because the border and the text are drawn over it.
            if (header) painter_.fillRect(cell, QColor(0xE8, 0xEC, 0xF0));
            painter_.setPen(QPen(QColor(0xB0, 0xB8, 0xC0), px(0.4)));
            painter_.drawRect(cell);
            painter_.setPen(Qt::black);
            painter_.drawText(cell.adjusted(px(padding), px(padding), -px(padding), -px(padding)),
                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, qs(*texts[i]));
            x += widths[i];
        }
        y_ += h;
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    // Position in the file, counted from zero: with three form pages the section begins at 3,
    // which is also the index of its first entry in boxes_.
    std::size_t page_;
    std::vector<PdfPageBox>& boxes_;
    std::vector<PdfOutlineEntry>& outline_;
    bool standin_;
    PdfFont base_;
    std::vector<PdfFont> fallbacks_;
    double y_ = 0;
    // False until the first newPage, which must not advance page_, since firstPage already names
    // that page.
    bool started_ = false;
};

} // namespace

AssetBytes bundleAssets() {
    return [](std::string_view asset) { return readReportAsset(asset); };
}

QByteArray graphicFiscalPdf(const std::vector<FiscalGraphicPage>& pages, bool draft,
                            const std::vector<FiscalFormRecord>& technical, const AssetBytes& assets) {
    const QFont face = formPageFace();
    QByteArray bytes;
    // The buffer writes into bytes without owning it, and the writer uses the buffer, so the order
    // of declaration matters: they are destroyed in reverse.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(deviceDpi);
    writer.setCreator(QStringLiteral("Tolvek"));
    std::vector<PdfPageBox> boxes;
    std::vector<PdfOutlineEntry> outline;
    // The first page's size has to be known before the painter is created below, since beginning
    // to paint opens that page.
    if (!pages.empty())
        startPage(writer, formPageWidth, pages.front().height * formPageWidth / pages.front().width, true);
    else
        startPage(writer, pdf::a4ShortSide, pdf::a4LongSide, true);
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const FiscalGraphicPage& page = pages[i];
        // A page of 1190 by 1684 gives 0.5 and so 595 by 842 points. The width is the same for all
        // form pages; the height follows each page's own proportions.
        const double s = formPageWidth / page.width;
        const double pageHeight = page.height * s;
        if (i > 0) startPage(writer, formPageWidth, pageHeight, false);
        boxes.push_back({formPageWidth, pageHeight});
        QImage image;
        // One unreadable picture ends the whole build; no PDF with a missing page is returned.
        if (!image.loadFromData(assets(page.imagePath))) throw core::FormatException("Not a picture: " + page.imagePath);
        paintFormPage(painter, page, image, QRectF(0, 0, formPageWidth * pixelsPerPoint, pageHeight * pixelsPerPoint),
                      face);
        if (draft) {
            // Drawn after the page so that the image and the white boxes do not cover it. It
            // starts 8 points from the left and 4 from the top.
            QFont mark = face;
            mark.setPointSizeF(11);
            painter.setFont(mark);
            painter.setPen(QColor(244, 67, 54));
            painter.drawText(QRectF(8 * pixelsPerPoint, 4 * pixelsPerPoint, (formPageWidth - 16) * pixelsPerPoint,
                                    20 * pixelsPerPoint),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromUtf8(draftMark));
        }
    }
    // Without a page to show for it, the agency's forms are not claimed either.
    const bool standin = pages.empty() || std::any_of(pages.begin(), pages.end(), [](const FiscalGraphicPage& page) {
        return page.standin;
    });
    if (!technical.empty()) TechnicalSection(writer, painter, pages.size(), boxes, outline, standin).write(technical);
    // Ending the painter makes the writer complete the file. Only after this does bytes hold a
    // whole PDF that updatedPdf can work on.
    painter.end();
    buffer.close();
    // The view refers to bytes without copying, so bytes must stay unchanged during this call.
    const std::string finished = updatedPdf(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                            outline, boxes, radicalIdeographs(face));
    // Copies the data, since finished ends with this function.
    return QByteArray(finished.data(), static_cast<qsizetype>(finished.size()));
}

} // namespace app
