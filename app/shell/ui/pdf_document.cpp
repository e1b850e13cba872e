/*
 * Turns a document model into PDF bytes or painted pages, and sends finished PDFs to a printer.
 * Drawing runs in two passes over one Renderer: it measures the blocks in points, the page layout
 * places them by index, and the paint pass draws each placed item with the sizes and baselines
 * kept from measuring. Pictures and table metrics are cached by address, so the document must stay
 * in place and unchanged meanwhile. Printing goes the other way: a PDF is loaded, its pages are
 * rendered to images and these are drawn on the printer, after a dialog where the caller wants
 * one.
 */
#include "app/shell/ui/pdf_document.h"

#include "app/shell/ui/app_dialog.h"

#include <algorithm>
#include <map>
#include <type_traits>

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/qt_text.h"
#include "core/errors.h"

namespace app {
namespace {

// Opaque grey in ARGB order: the frame of a table, and its row rules when the table gives no
// colour of its own.
constexpr QRgb ruleColor = 0xFFB8BEC8;
constexpr double marginTextSize = 8;

int alignFlags(pdf::Align align) {
    switch (align) {
    case pdf::Align::center: return Qt::AlignHCenter;
    case pdf::Align::right: return Qt::AlignRight;
    case pdf::Align::left: break;
    }
    return Qt::AlignLeft;
}

// Qt describes paper upright and turns it by orientation, so the sides are sorted first: 842 x 595
// becomes a 595 x 842 size set to landscape. The layout has no margins because the Renderer adds
// the document's own margin to its coordinates.
QPageLayout pageLayoutOf(const pdf::PageFormat& page) {
    const bool landscape = page.width > page.height;
    const QSizeF portrait(std::min(page.width, page.height), std::max(page.width, page.height));
    QPageSize size(portrait, QPageSize::Point);
    // Sides within half a point of A4 take the named size, so rounded dimensions still count as
    // A4.
    if (std::abs(portrait.width() - pdf::a4ShortSide) < 0.5 && std::abs(portrait.height() - pdf::a4LongSide) < 0.5)
        size = QPageSize(QPageSize::A4);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point);
}

// Decodes a picture of a document, refusing one whose sides exceed the cap
// before its bitmap is allocated.
QImage decodePicture(const std::vector<std::uint8_t>& bytes) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Room for the largest accepted picture at 16 bits per channel.
    reader.setAllocationLimit(pdf::maxPictureSide * pdf::maxPictureSide * 8 / (1024 * 1024));
    const auto tooLarge = [](QSize size) {
        return size.width() > pdf::maxPictureSide || size.height() > pdf::maxPictureSide;
    };
    // Some formats do not tell their size before decoding; an invalid size passes here and the
    // decoded image is checked again below.
    if (reader.size().isValid() && tooLarge(reader.size()))
        throw core::FormatException("The picture of the document is too large");
    QImage decoded = reader.read();
    if (decoded.isNull()) throw core::FormatException("The picture of the document cannot be read");
    if (tooLarge(decoded.size())) throw core::FormatException("The picture of the document is too large");
    return decoded;
}

// Measures and paints one document. Layout is in points; the device works at
// a finer resolution, because glyph advances are kept in whole device units
// and at 72 dpi small type would drift out of its box.
constexpr int deviceDpi = 720;

// Holds positions and sizes in points and converts them with d() or k_ where they meet the device;
// what font metrics return is divided by k_ to get back to points. The document, theme and device
// are held by reference and must outlive it.
class Renderer {
public:
    Renderer(const pdf::Document& document, const PdfTheme& theme, QPaintDevice& device)
        : doc_(document), theme_(theme), device_(device), k_(device.logicalDpiY() / 72.0) {}

    // Gives one entry for each block, in the document's order: the page layout refers to blocks by
    // that index, and paint looks them up with it.
    std::vector<pdf::BlockMetrics> measure() {
        std::vector<pdf::BlockMetrics> metrics;
        metrics.reserve(doc_.blocks.size());
        for (const auto& block : doc_.blocks)
            metrics.push_back(std::visit(
                [this](const auto& b) -> pdf::BlockMetrics {
                    // Tables go through the cache and are not measured directly, because measuring
                    // one also appends its row baselines, which a second run would double.
                    if constexpr (std::is_same_v<std::decay_t<decltype(b)>, pdf::Table>) return tableMetrics(b);
                    else return measure(b);
                },
                block));
        return metrics;
    }

    // Room the page header takes from the top of every page's content.
    double headerHeight() const {
        if (!doc_.header) return 0;
        return pdf::pageHeaderHeight(*doc_.header, lineHeight(fontFor(pdf::Face::regular, doc_.header->textSize)));
    }

    // Opens its own painter on the device and ends it, which finishes the output; the overload
    // below leaves a caller's painter open.
    void paint(QPagedPaintDevice& pages, const std::vector<pdf::PageLayout>& layout) {
        QPainter painter(&pages);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, pages, layout, false);
        painter.end();
    }

    // Onto pages already being painted; `afterOthers`: the first page of the
    // layout starts a new page too.
    void paint(QPainter& painter, QPagedPaintDevice& pages, const std::vector<pdf::PageLayout>& layout,
               bool afterOthers) {
        for (std::size_t p = 0; p < layout.size(); ++p) {
            // A paged device starts with its first page open, so a page is added only between
            // pages, or ahead of the first when others were painted before.
            if (p > 0 || afterOthers) pages.newPage();
            paintMargins(painter, p + 1, layout.size());
            paintHeader(painter);
            // Items are placed from the top of the content area, below the margin and the page
            // header. The callers take the same header height off the height they lay out for; the
            // two must agree or blocks would run into the bottom margin.
            const double top = doc_.page.margin + headerHeight();
            for (const auto& item : layout[p].items) {
                const QPointF origin(doc_.page.margin, top + item.y);
                std::visit([&](const auto& b) { paint(painter, b, item, origin); }, doc_.blocks[item.block]);
            }
        }
    }

private:
    // Bold and figures search the bold fallbacks before the regular face, so a glyph they lack is
    // still taken from a bold face where one has it.
    QFont fontFor(pdf::Face face, double size) const {
        switch (face) {
        case pdf::Face::bold: return pdfQFont(theme_.bold, boldFallbacks(), size);
        case pdf::Face::figures: return pdfQFont(theme_.figures, boldFallbacks(), size);
        case pdf::Face::regular: break;
        }
        return pdfQFont(theme_.regular, theme_.fallbacks, size);
    }

    std::vector<PdfFont> boldFallbacks() const {
        auto fonts = theme_.boldFallbacks;
        fonts.push_back(theme_.regular);
        fonts.insert(fonts.end(), theme_.fallbacks.begin(), theme_.fallbacks.end());
        return fonts;
    }

    // Height in points of the text wrapped to the width. The measuring box is made practically
    // endless so that its own height never limits the result, and an empty text still counts as
    // one line.
    double wrappedHeight(const QFont& font, const QString& text, double width, int flags = Qt::AlignLeft) const {
        const QFontMetricsF metrics(font, &device_);
        if (text.isEmpty()) return metrics.height() / k_;
        return metrics.boundingRect(QRectF(0, 0, width * k_, 1e9), flags | Qt::TextWordWrap, text).height() / k_;
    }

    // Lays out just the first line to learn how far it rises above its baseline. Fallback glyphs
    // can rise higher than the main face, so the font's own ascent serves only when no line could
    // be made.
    double firstLineAscent(const QFont& font, const QString& text, double width) const {
        QTextLayout layout(text, font, &device_);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) line.setLineWidth(width * k_);
        layout.endLayout();
        return line.isValid() ? line.ascent() / k_ : ascent(font);
    }

    double lineHeight(const QFont& font) const { return QFontMetricsF(font, &device_).height() / k_; }
    double ascent(const QFont& font) const { return QFontMetricsF(font, &device_).ascent() / k_; }
    double advance(const QFont& font, const QString& text) const {
        return QFontMetricsF(font, &device_).horizontalAdvance(text) / k_;
    }
    // Points to device units.
    QRectF d(const QRectF& r) const { return {r.x() * k_, r.y() * k_, r.width() * k_, r.height() * k_}; }
    QPointF d(const QPointF& p) const { return p * k_; }

    // Decodes a picture on first use and keeps it under the address of its bytes, so measuring and
    // painting share one bitmap. The returned reference stays valid when more pictures are added,
    // since map entries do not move.
    const QImage& image(const std::vector<std::uint8_t>& bytes) {
        auto found = images_.find(&bytes);
        if (found != images_.end()) return found->second;
        return images_.emplace(&bytes, decodePicture(bytes)).first->second;
    }
    const QImage& image(const pdf::Image& block) { return image(block.bytes); }

    // A width of zero means the picture's pixel width read as points, capped at the content width;
    // a height of zero follows the proportions. An 800 x 400 picture on 500 points of content
    // becomes 500 x 250.
    QSizeF imageSize(const pdf::Image& block) {
        const QImage& picture = image(block);
        double width = block.width > 0 ? block.width : picture.width();
        width = std::min(width, doc_.page.contentWidth());
        const double height = block.height > 0 ? block.height : width * picture.height() / picture.width();
        return {width, height};
    }

    std::vector<double> columnWidths(const pdf::Table& table) const {
        std::vector<pdf::ColumnWidth> widths;
        for (const auto& column : table.columns) widths.push_back(column.width);
        // Gaps lie between columns, so three columns with a gap of 6 give up 12 points. The test
        // for no columns keeps the unsigned count from wrapping round below zero.
        const double gaps = table.columnGap * static_cast<double>(table.columns.empty() ? 0 : table.columns.size() - 1);
        return pdf::resolveColumnWidths(widths, doc_.page.contentWidth() - gaps);
    }

    // Inner space left and right of a cell's text: none in a plain list,
    // whose cells line up with the margins.
    static double sidePadding(const pdf::Table& table) { return table.plainRows ? 0 : table.padding; }

    // A row may hold fewer cells than the table has columns; the missing ones come back as null
    // and are treated like empty cells.
    const pdf::Cell* cellAt(const pdf::Table& table, std::size_t row, std::size_t column) const {
        const auto& cells = table.rows[row];
        return column < cells.size() ? &cells[column] : nullptr;
    }

    // The padding narrows the text on both sides before it wraps and is then added above and
    // below; painting insets the box the same way, so the lines break where they were measured.
    pdf::BlockMetrics measure(const pdf::Paragraph& p) {
        pdf::BlockMetrics m;
        m.height = wrappedHeight(fontFor(p.style.face, p.style.size), qs(p.text),
                                 doc_.page.contentWidth() - 2 * p.padding, alignFlags(p.style.align)) +
                   2 * p.padding;
        return m;
    }
    // The block keeps the height the document gives it; painting shrinks the type to the width, so
    // the text does not affect the layout.
    pdf::BlockMetrics measure(const pdf::FittedText& t) {
        pdf::BlockMetrics m;
        m.height = t.height;
        return m;
    }
    pdf::BlockMetrics measure(const pdf::Spacer& s) {
        pdf::BlockMetrics m;
        m.isSpacer = true;
        m.height = s.height;
        return m;
    }
    pdf::BlockMetrics measure(const pdf::Image& i) {
        pdf::BlockMetrics m;
        m.height = imageSize(i).height();
        return m;
    }
    pdf::BlockMetrics measure(const pdf::PageBreak&) {
        pdf::BlockMetrics m;
        m.isPageBreak = true;
        return m;
    }
    // Finds the heights of the header and rows and stores, for painting, the baseline that the
    // first lines of each row share. Call it through tableMetrics, once per table.
    pdf::BlockMetrics measure(const pdf::Table& t) {
        pdf::BlockMetrics m;
        m.isTable = true;
        const auto widths = columnWidths(t);
        const double pad = t.padding;
        const QFont headerFont = fontFor(pdf::Face::bold, t.fontSize);
        // The header baseline is the largest first-line ascent among the titles, and at least the
        // font's own ascent.
        double headerBaseline = ascent(headerFont);
        for (std::size_t c = 0; c < t.columns.size(); ++c)
            headerBaseline = std::max(headerBaseline, firstLineAscent(headerFont, qs(t.columns[c].title), widths[c] - 2 * pad));
        for (std::size_t c = 0; c < t.columns.size(); ++c) {
            const QString title = qs(t.columns[c].title);
            const double width = widths[c] - 2 * pad;
            // A title with a lower ascent is pushed down to the shared baseline and needs that
            // much more room. With ascents 8 and 10 and heights 10 and 24, the columns need 10 - 8
            // + 10 = 12 and 10 - 10 + 24 = 24, so the header takes 24 plus padding.
            m.headerHeight = std::max(m.headerHeight, headerBaseline - firstLineAscent(headerFont, title, width) +
                                                          wrappedHeight(headerFont, title, width));
        }
        m.headerHeight += 2 * pad;
        // A plain list draws no header, and a height of zero lets painting add it to the position
        // without a special case.
        if (t.plainRows) m.headerHeight = 0;
        headerBaselines_[&t] = headerBaseline;
        const QFont regular = fontFor(pdf::Face::regular, t.fontSize);
        auto& baselines = baselines_[&t];
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            // The cells of a row share the baseline of their first lines, the
            // lowest that any face or fallback glyph in the row needs.
            double baseline = ascent(regular);
            std::vector<std::pair<double, double>> cells; // first-line ascent, height
            for (std::size_t c = 0; c < t.columns.size(); ++c) {
                const auto* cell = cellAt(t, r, c);
                // Empty cells affect neither the baseline nor the height, whatever face they name.
                if (!cell || cell->text.empty()) continue;
                const QFont font = fontFor(cell->face.value_or(pdf::Face::regular), t.fontSize);
                const double width = widths[c] - 2 * sidePadding(t);
                // A fitted cell is one line: a shrunk type is never taller.
                const double height = cell->fitted ? lineHeight(font) : wrappedHeight(font, qs(cell->text), width);
                cells.emplace_back(firstLineAscent(font, qs(cell->text), width), height);
                baseline = std::max(baseline, cells.back().first);
            }
            // Starting from one regular line keeps a row of empty cells from collapsing. The cells
            // are compared in a second pass because the baseline is known only after the last of
            // them has been seen.
            double height = lineHeight(regular);
            for (const auto& [cellAscent, cellHeight] : cells) height = std::max(height, baseline - cellAscent + cellHeight);
            baselines.push_back(baseline);
            m.rowHeights.push_back(height + 2 * pad);
        }
        return m;
    }

    // Draws the logo, if there is one, and one line of text beside it at the top of the content
    // area. Both are centred on a band as tall as the larger of the two.
    void paintHeader(QPainter& painter) {
        if (!doc_.header) return;
        const pdf::PageHeader& header = *doc_.header;
        const QFont font = fontFor(pdf::Face::regular, header.textSize);
        const double band = std::max(header.logo.empty() ? 0 : header.logoSide, lineHeight(font));
        double x = doc_.page.margin;
        const double top = doc_.page.margin;
        if (!header.logo.empty()) {
            const QImage& logo = image(header.logo);
            // The logo keeps its proportions inside a square of fixed side. The text starts after
            // the whole square, so its position does not depend on the shape of the logo.
            const auto [w, h] = pdf::fittedInSquare(logo.width(), logo.height(), header.logoSide);
            const QRectF square(x, top + (band - header.logoSide) / 2, header.logoSide, header.logoSide);
            painter.drawImage(d(QRectF(square.center() - QPointF(w / 2, h / 2), QSizeF(w, h))), logo);
            x += header.logoSide + header.logoGap;
        }
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QRectF line(x, top, doc_.page.margin + doc_.page.contentWidth() - x, band);
        // Elision compares against widths in device units, hence the scaled line width; the text
        // is cut with an ellipsis and never wraps, which keeps the header at its measured height.
        const QString text = QFontMetricsF(font, &device_).elidedText(qs(header.text), Qt::ElideRight, line.width() * k_);
        painter.drawText(d(line), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // Draws inside the page margins, so neither line takes room from the content.
    void paintMargins(QPainter& painter, std::size_t page, std::size_t pageCount) {
        const double margin = doc_.page.margin;
        const QRectF band(margin, 0, doc_.page.contentWidth(), margin);
        painter.setPen(QColor(0xFF505560));
        if (!doc_.runningHeader.empty()) {
            painter.setFont(fontFor(pdf::Face::regular, marginTextSize));
            // The text sits on a line a quarter of the margin above the content: with a margin of
            // 40 the box ends at 30. The page number below mirrors this, starting 10 points under
            // the content.
            painter.drawText(d(band.adjusted(0, 0, 0, -margin / 4)), Qt::AlignLeft | Qt::AlignBottom, qs(doc_.runningHeader));
        }
        if (doc_.pageNumbers) {
            painter.setFont(fontFor(pdf::Face::regular, marginTextSize));
            const QRectF foot = band.translated(0, doc_.page.height - margin).adjusted(0, margin / 4, 0, 0);
            painter.drawText(d(foot), alignFlags(doc_.pageNumberAlign) | Qt::AlignTop,
                             qs(pdf::pageNumberLabel(page, pageCount)));
        }
    }

    // Fills the full content width first and then draws the text inside the padding. A background
    // of 0 means none.
    void paint(QPainter& painter, const pdf::Paragraph& p, const pdf::Placement& item, QPointF origin) {
        const QRectF box(origin, QSizeF(doc_.page.contentWidth(), item.height));
        if (p.background != 0) painter.fillRect(d(box), QColor::fromRgba(p.background));
        painter.setFont(fontFor(p.style.face, p.style.size));
        painter.setPen(QColor::fromRgba(p.style.color));
        painter.drawText(d(box.adjusted(p.padding, p.padding, -p.padding, -p.padding)),
                         alignFlags(p.style.align) | Qt::TextWordWrap, qs(p.text));
    }

    // The font shrunk from its size until the text fits the width on one line.
    QFont shrunkToFit(QFont font, const QString& text, double width, double minimumSize) const {
        // Size in points, while the width it is fitted to is also in points, so the device
        // resolution does not enter here.
        double size = font.pointSizeF();
        // Advances do not scale exactly with the size; shrink until it fits.
        for (int attempt = 0; attempt < 6; ++attempt) {
            const double natural = advance(font, text);
            const double fitted = pdf::fittedFontSize(size, natural, width, minimumSize);
            // The text already fits at this size; a font that fits at first is returned unchanged.
            if (fitted >= size) break;
            // The first try takes the computed size as it is. Later tries go 2% below it, so a
            // computed 10 becomes 9.8, to get past widths that shrink less than the type. The size
            // never drops below the minimum, where the loop stops even if the text is still wider.
            size = std::max(minimumSize, fitted * (attempt == 0 ? 1.0 : 0.98));
            font.setPointSizeF(size);
            if (size <= minimumSize) break;
        }
        return font;
    }

    // Fits and aligns the text within the block's own width, not the content width, and centres it
    // vertically in the fixed height.
    void paint(QPainter& painter, const pdf::FittedText& t, const pdf::Placement&, QPointF origin) {
        const QString text = qs(t.text);
        const QFont font = shrunkToFit(fontFor(t.style.face, t.style.size), text, t.width, t.minimumSize);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(t.style.color));
        painter.drawText(d(QRectF(origin, QSizeF(t.width, t.height))), alignFlags(t.style.align) | Qt::AlignVCenter, text);
    }

    void paint(QPainter&, const pdf::Spacer&, const pdf::Placement&, QPointF) {}
    void paint(QPainter&, const pdf::PageBreak&, const pdf::Placement&, QPointF) {}

    // Uses the same size as measuring did, so the picture fills exactly the height reserved for
    // it; left alignment needs no shift.
    void paint(QPainter& painter, const pdf::Image& i, const pdf::Placement&, QPointF origin) {
        const QSizeF size = imageSize(i);
        double x = origin.x();
        if (i.align == pdf::Align::center) x += (doc_.page.contentWidth() - size.width()) / 2;
        if (i.align == pdf::Align::right) x += doc_.page.contentWidth() - size.width();
        painter.drawImage(d(QRectF(QPointF(x, origin.y()), size)), image(i));
    }

    // Draws the part of a table that falls on one page: the rows from firstRow up to but not
    // including endRow. The header is drawn again for each part unless the table is a plain list.
    void paint(QPainter& painter, const pdf::Table& t, const pdf::Placement& item, QPointF origin) {
        const auto widths = columnWidths(t);
        const double pad = t.padding;
        // This comes before the baselines are looked up below, because measuring is what fills
        // them; at() would throw for a table not yet measured.
        const auto& metrics = tableMetrics(t);
        const double width = doc_.page.contentWidth();

        const double side = sidePadding(t);
        const QRgb rule = t.ruleColor != 0 ? t.ruleColor : ruleColor;
        // Draws one row in the order shade, cells, bottom rule, so that the rule lies over any
        // fill. The callback gets the column and the inner box of its cell, already without
        // padding.
        auto drawRow = [&](double y, double height, QRgb shade, auto&& cellText) {
            // Inside the rules, which the fill would otherwise half cover.
            if (shade) painter.fillRect(d(QRectF(origin.x(), y + 0.3, width, height - 0.6)), QColor::fromRgba(shade));
            double x = origin.x();
            for (std::size_t c = 0; c < widths.size(); ++c) {
                cellText(c, QRectF(x + side, y + pad, widths[c] - 2 * side, height - 2 * pad));
                x += widths[c] + t.columnGap;
            }
            painter.setPen(QPen(QColor::fromRgba(rule), t.ruleWidth * k_));
            painter.drawLine(d(QPointF(origin.x(), y + height)), d(QPointF(origin.x() + width, y + height)));
        };

        const auto& baselines = baselines_.at(&t);
        double y = origin.y();
        if (!t.plainRows) drawRow(y, metrics.headerHeight, t.shading.header, [&](std::size_t c, QRectF box) {
            const QFont font = fontFor(pdf::Face::bold, t.fontSize);
            const QString title = qs(t.columns[c].title);
            // How far the title must move down to reach the shared baseline: with a baseline of 10
            // and an ascent of 8 it drops by 2.
            const double drop = headerBaselines_.at(&t) - firstLineAscent(font, title, box.width());
            painter.setPen(Qt::black);
            painter.setFont(font);
            painter.drawText(d(box.adjusted(0, std::max(0.0, drop), 0, 0)),
                             alignFlags(t.columns[c].align) | Qt::AlignTop | Qt::TextWordWrap, title);
        });
        y += metrics.headerHeight;
        for (std::size_t r = item.firstRow; r < item.endRow; ++r) {
            const double height = metrics.rowHeights[r];
            // Counts rows from the start of the table and not of the page, so the stripes carry on
            // over a page break. Shading from the first row colours rows 0, 2, 4; otherwise rows
            // 1, 3, 5.
            const bool shaded = t.shadeAlternateRows && r % 2 == (t.shading.fromFirstRow ? 0u : 1u);
            drawRow(y, height, shaded ? t.shading.rows : 0, [&](std::size_t c, QRectF box) {
                const auto* cell = cellAt(t, r, c);
                if (!cell || cell->text.empty()) return;
                // The box is widened again by the padding so that the colour fills the whole cell
                // and not just the area of its text.
                if (cell->background != 0)
                    painter.fillRect(d(box.adjusted(-side, -t.padding, side, t.padding)),
                                     QColor::fromRgba(cell->background));
                QFont font = fontFor(cell->face.value_or(pdf::Face::regular), t.fontSize);
                // Shrinking comes before the ascent is measured: smaller type rises less, so it
                // drops further and stands on the same baseline as its neighbours. Four points is
                // the smallest size used.
                if (cell->fitted) font = shrunkToFit(font, qs(cell->text), box.width(), 4);
                const double drop = baselines[r] - firstLineAscent(font, qs(cell->text), box.width());
                painter.setPen(QColor::fromRgba(cell->color));
                painter.setFont(font);
                painter.drawText(d(box.adjusted(0, std::max(0.0, drop), 0, 0)),
                                 alignFlags(t.columns[c].align) | Qt::AlignTop |
                                     (cell->fitted ? Qt::TextSingleLine : Qt::TextWordWrap),
                                 qs(cell->text));
            });
            y += height;
        }
        if (t.plainRows) return;
        // Frames the part drawn on this page, from its top to the bottom of its last row; it comes
        // last so that no fill covers it.
        painter.setPen(QPen(QColor::fromRgba(ruleColor), 0.6 * k_));
        painter.drawRect(d(QRectF(origin.x(), origin.y(), width, y - origin.y())));
    }

    // Measures a table on first request and keeps the result, so layout and the painting of each
    // page part use the same numbers.
    const pdf::BlockMetrics& tableMetrics(const pdf::Table& t) {
        auto found = tables_.find(&t);
        if (found == tables_.end()) found = tables_.emplace(&t, measure(t)).first;
        return found->second;
    }

    const pdf::Document& doc_;
    const PdfTheme& theme_;
    QPaintDevice& device_;
    double k_;
    // The keys of these maps are addresses inside the document, so copying or changing it during
    // rendering would leave them pointing at the wrong data.
    std::map<const std::vector<std::uint8_t>*, QImage> images_;
    std::map<const pdf::Table*, pdf::BlockMetrics> tables_;
    // One baseline per row, in points below the top of the row's text area, with the same index as
    // rowHeights.
    std::map<const pdf::Table*, std::vector<double>> baselines_;
    std::map<const pdf::Table*, double> headerBaselines_;
};

} // namespace

PdfTheme PdfTheme::standard() {
    if (AppLanguage::selected() == "zh") {
        // The Japanese face lacks the simplified characters, which would come
        // from the fallback in another design: in Chinese the Simplified
        // Chinese faces draw every character of a label, bold included.
        const std::vector<PdfFont>& chinese = pdfFallbackFonts();
        // Relies on the order of the fallback list, regular first and bold second; at() throws
        // should an entry be missing.
        return {chinese.at(0), chinese.at(1), pdfFiguresFont(), chinese, {chinese.at(1)}};
    }
    return {pdfBaseFont(), pdfFiguresFont(), pdfFiguresFont(), pdfFallbackFonts(), {pdfBaseFont(QFont::Bold)}};
}

// Writes into memory. The inner scope ends the writer and closes the buffer before the bytes are
// returned.
QByteArray renderPdf(const pdf::Document& document, const PdfTheme& theme) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // The resolution must be set before the Renderer is built, which reads it once: 720 / 72
        // gives 10 device units to the point.
        writer.setResolution(deviceDpi);
        writer.setPageLayout(pageLayoutOf(document.page));
        writer.setTitle(qs(document.title));
        Renderer renderer(document, theme, writer);
        const auto layout =
            pdf::layoutPages(renderer.measure(), document.page.contentHeight() - renderer.headerHeight());
        renderer.paint(writer, layout);
    }
    return bytes;
}

// Measures against the caller's device, so its resolution must already be final. Page numbers
// start again at 1 and count this document's pages alone.
void appendPdfPages(QPainter& painter, QPagedPaintDevice& pages, const pdf::Document& document, const PdfTheme& theme) {
    Renderer renderer(document, theme, pages);
    const auto layout = pdf::layoutPages(renderer.measure(), document.page.contentHeight() - renderer.headerHeight());
    renderer.paint(painter, pages, layout, true);
}

namespace {

// True for a readable PDF with at least one page. The document goes on reading from the buffer, so
// the buffer must outlive it; the callers declare it first for that reason.
bool loadPdf(QPdfDocument& document, QBuffer& buffer) {
    buffer.open(QIODevice::ReadOnly);
    document.load(&buffer);
    return document.status() == QPdfDocument::Status::Ready && document.pageCount() > 0;
}

} // namespace

int pdfPageCount(const QByteArray& pdf) {
    // QBuffer wants a byte array it may modify; the copy shares its data with the original until
    // one of them is written to.
    QByteArray copy = pdf;
    QBuffer buffer(&copy);
    QPdfDocument document;
    return loadPdf(document, buffer) ? document.pageCount() : 0;
}

void printPdfTo(const QByteArray& pdf, QPrinter& printer) {
    QByteArray copy = pdf;
    QBuffer buffer(&copy);
    QPdfDocument document;
    if (!loadPdf(document, buffer)) throw core::FormatException("The document to print is not a PDF");

    const QSizeF first = document.pagePointSize(0);
    // Coordinates run from the edge of the paper instead of the printable area, since the PDF
    // pages bring their own margins.
    printer.setFullPage(true);
    // The first page decides the orientation of the whole job; later pages of another shape are
    // scaled to fit.
    printer.setPageOrientation(first.width() > first.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Pages are drawn as pictures; 200 dpi keeps text sharp without huge jobs.
    const double dpi = std::min(200, printer.resolution());
    QPainter painter;
    if (!painter.begin(&printer)) throw core::StateError("The printer cannot start the job");
    for (int p = 0; p < document.pageCount(); ++p) {
        if (p > 0) printer.newPage();
        const QSizeF points = document.pagePointSize(p);
        // Points become pixels at dpi / 72: an A4 page of 595 x 842 at 200 dpi is rendered at 1653
        // x 2339.
        const QImage page = document.render(p, (points * dpi / 72).toSize());
        const QRectF target = painter.viewport();
        // Keeps the proportions, centres across and aligns to the top: a 600 x 800 page on a 900 x
        // 800 viewport keeps its size and moves 150 to the right.
        QSizeF fitted = points.scaled(target.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(target.topLeft() + QPointF((target.width() - fitted.width()) / 2, 0), fitted), page);
    }
    painter.end();
}

namespace {

bool askPrinter(QPrinter& printer, const QString& jobName, QWidget* parent) {
    printer.setDocName(jobName);
    // Lives on the heap because it can be destroyed along with its window while it runs. Without a
    // result code it must not be touched again; otherwise it is deleted here.
    auto* dialog = new QPrintDialog(&printer, dialogHost(parent));
    // Keeps the dialog a window of its own when the parent is shown inside a graphics scene,
    // instead of being embedded there.
    dialog->setWindowFlag(Qt::BypassGraphicsProxyWidget);
    const std::optional<int> code = execDialog(dialog);
    if (!code) return false; // the window it belonged to was closed
    delete dialog;
    return *code == QDialog::Accepted;
}

} // namespace

bool printPdf(const QByteArray& pdf, const QString& jobName, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    if (!askPrinter(printer, jobName, parent)) return false;
    printPdfTo(pdf, printer);
    return true;
}

// The full paper in its current orientation, without the printer's own margins; the caller's
// margin takes their place.
pdf::PageFormat pageFormatOf(const QPrinter& printer, double margin) {
    const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Point);
    return {paper.width(), paper.height(), margin};
}

bool printLaidOut(const PdfLayout& layout, double margin, const QString& jobName, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    if (!askPrinter(printer, jobName, parent)) return false;
    // The layout runs only after the dialog is accepted, because the paper size it is given is
    // chosen there.
    printPdfTo(layout(pageFormatOf(printer, margin)), printer);
    return true;
}

} // namespace app
