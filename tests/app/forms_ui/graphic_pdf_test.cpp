#include "app/forms/ui/graphic_pdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <sstream>

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "app/forms/ui/form_page_painting.h"
#include "core/errors.h"
#include "support/pdf_tools.h"
#include "support/qt_app.h"

namespace app {
namespace {

const QColor grey(0x80, 0x80, 0x80);

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(grey);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Grey page images of any size, whatever the page asks for.
AssetBytes greyAssets() {
    return [](std::string_view asset) { return png(asset.find("land") != std::string_view::npos ? 400 : 283, 300); };
}

std::vector<FiscalGraphicPage> threePages() {
    FiscalGraphicPage first{"第一表", "assets/etax/2026/r/annual-1.png", 1132, 1600, {}};
    first.texts.push_back({"1,234,567", 566, 800, 283, 100, 18, true});
    FiscalGraphicPage second{"収支内訳書（一）", "assets/etax/2026/r/land-1.png", 1600, 1132, {}};
    second.texts.push_back({"Sato", 0, 566, 800, 283, 18, false});
    FiscalGraphicPage third{"第二表", "assets/etax/2026/r/annual-2.png", 1132, 1600, {}};
    return {first, second, third};
}

// Each page's size as poppler reads it, with its numbers in the C locale
// whatever the tests run under.
std::vector<std::pair<double, double>> pageSizes(const QString& path, int pages) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C");
    process.setProcessEnvironment(environment);
    process.start("pdfinfo", {"-f", "1", "-l", QString::number(pages), path});
    EXPECT_TRUE(process.waitForFinished(120000));
    std::istringstream info(process.readAllStandardOutput().toStdString());
    std::vector<std::pair<double, double>> sizes;
    for (std::string line; std::getline(info, line);) {
        const std::size_t size = line.find(" size: ");
        if (!line.starts_with("Page ") || size == std::string::npos) continue;
        const char* at = line.c_str() + size + 7;
        const char* end = line.c_str() + line.size();
        double w = 0, h = 0;
        while (at < end && *at == ' ') ++at;
        at = std::from_chars(at, end, w).ptr;
        while (at < end && (*at == ' ' || *at == 'x')) ++at;
        std::from_chars(at, end, h);
        sizes.emplace_back(w, h);
    }
    return sizes;
}

// Page n (from 1) rendered by poppler at 72 dpi: one pixel a point.
QImage rendered(const QString& path, int page, const QTemporaryDir& dir) {
    const QString prefix = dir.filePath("page" + QString::number(page));
    runTool("pdftoppm", {"-png", "-r", "72", "-singlefile", "-f", QString::number(page), "-l", QString::number(page),
                         path, prefix});
    return QImage(prefix + ".png");
}

// Near the page images' grey, after the PDF's image compression.
bool greyish(QColor c) {
    return std::abs(c.red() - 0x80) <= 6 && std::abs(c.green() - 0x80) <= 6 && std::abs(c.blue() - 0x80) <= 6;
}

bool reddish(QColor c) { return c.red() > 180 && c.green() < 140 && c.blue() < 140; }

bool anyRed(const QImage& image, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (reddish(image.pixelColor(x, y))) return true;
    return false;
}

TEST(GraphicFiscalPdf, FormPagesAtTheirSizesWithWhiteBoxesAndTheDraftMark) {
    qtApp();
    QTemporaryDir dir;
    const QString path = writePdf(dir, graphicFiscalPdf(threePages(), true, {}, greyAssets()), "forms.pdf");
    EXPECT_EQ(pdfPages(path), 3);
    const auto sizes = pageSizes(path, 3);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_NEAR(sizes[0].first, 595, 0.005);
    EXPECT_NEAR(sizes[0].second, 840.99, 0.005);
    EXPECT_NEAR(sizes[1].second, 420.96, 0.005);
    EXPECT_NEAR(sizes[2].second, 840.99, 0.005);

    // Page 1: the image fills the page, the text's box (at 297.5, 420.5 points) is white.
    const QImage first = rendered(path, 1, dir);
    ASSERT_FALSE(first.isNull());
    EXPECT_NEAR(first.width(), 595, 1);
    EXPECT_NEAR(first.height(), 841, 1);
    EXPECT_TRUE(greyish(first.pixelColor(100, 600)));
    EXPECT_TRUE(greyish(first.pixelColor(580, 830)));
    EXPECT_EQ(first.pixelColor(300, 424), QColor(Qt::white));
    // The draft mark in red at the top left of every form page.
    EXPECT_TRUE(anyRed(first, QRect(8, 4, 200, 14)));
    EXPECT_TRUE(anyRed(rendered(path, 3, dir), QRect(8, 4, 200, 14)));
    const QImage landscape = rendered(path, 2, dir);
    EXPECT_NEAR(landscape.height(), 421, 1);
    EXPECT_EQ(landscape.pixelColor(10, 300), QColor(Qt::white)); // the box at (0, 210) points
    EXPECT_TRUE(greyish(landscape.pixelColor(500, 100)));

    // Without the draft flag, no mark.
    const QString plain = writePdf(dir, graphicFiscalPdf(threePages(), false, {}, greyAssets()), "plain.pdf");
    EXPECT_FALSE(anyRed(rendered(plain, 1, dir), QRect(0, 0, 595, 40)));
    EXPECT_EQ(pdfText(plain, 1).find("RASCUNHO"), std::string::npos);
    EXPECT_NE(pdfText(path, 1).find("RASCUNHO"), std::string::npos);
}

// Text copied out of the PDF is the text drawn: ideographs whose glyphs the
// font shares with radical look-alikes come out as the ideographs.
TEST(GraphicFiscalPdf, TheTextReadsBackAsDrawn) {
    qtApp();
    FiscalGraphicPage page{"第一表", "annual-1.png", 1132, 1600, {}};
    page.texts.push_back({"1月1日 自動車 長期 木", 100, 100, 600, 30, 18, false});
    QTemporaryDir dir;
    const QString path = writePdf(dir, graphicFiscalPdf({page}, false, {}, greyAssets()), "text.pdf");
    const std::string text = pdfText(path, 1);
    EXPECT_NE(text.find("1月1日 自動車 長期 木"), std::string::npos) << text;
    for (const char* radical : {"\u2F49", "\u2F83", "\u2F9E", "\u2FA7", "\u2F4A"})
        EXPECT_EQ(text.find(radical), std::string::npos) << text;
}

TEST(GraphicFiscalPdf, TechnicalSectionIsA4WithAnOutlineEntryPerForm) {
    qtApp();
    std::vector<FiscalFormRecord> records;
    for (const char* name : {"KOA020", "KOA110", "KOB560"}) {
        FiscalFormRecord record{name, true, {}};
        // Enough rows for the first form to run over a page.
        const int rows = std::string_view(name) == "KOA020" ? 90 : 3;
        for (int i = 0; i < rows; ++i)
            record.fields.push_back({"ABB" + std::to_string(i), "営業等（収入）" + std::to_string(i), "¥1,234,567"});
        records.push_back(std::move(record));
    }
    QTemporaryDir dir;
    const QByteArray bytes = graphicFiscalPdf(threePages(), true, records, greyAssets());
    const QString path = writePdf(dir, bytes, "technical.pdf");
    const int pages = pdfPages(path);
    EXPECT_GE(pages, 5);
    const auto sizes = pageSizes(path, pages);
    ASSERT_EQ(static_cast<int>(sizes.size()), pages);
    for (int i = 3; i < pages; ++i) {
        EXPECT_NEAR(sizes[static_cast<std::size_t>(i)].first, 595.28, 0.005);
        EXPECT_NEAR(sizes[static_cast<std::size_t>(i)].second, 841.89, 0.005);
    }
    const std::string technical = nfkc(pdfText(path, 4));
    EXPECT_NE(technical.find("申告内容の確認"), std::string::npos);
    EXPECT_NE(technical.find("/chuijiko/copy.htm"), std::string::npos);
    EXPECT_NE(technical.find("項目"), std::string::npos);
    EXPECT_NE(technical.find("KOA020"), std::string::npos);
    EXPECT_NE(nfkc(pdfText(path, 5)).find("申告内容の確認"), std::string::npos); // the header on every page
    // No draft mark on the technical pages.
    EXPECT_FALSE(anyRed(rendered(path, 4, dir), QRect(0, 0, 595, 40)));

    // The outline, read back by a real reader.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
    QPdfBookmarkModel outline;
    outline.setDocument(&document);
    ASSERT_EQ(outline.rowCount(), 3);
    std::vector<std::pair<std::string, int>> entries;
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = outline.index(row, 0);
        EXPECT_EQ(outline.rowCount(index), 0);
        entries.emplace_back(index.data(int(QPdfBookmarkModel::Role::Title)).toString().toStdString(),
                             index.data(int(QPdfBookmarkModel::Role::Page)).toInt());
    }
    EXPECT_EQ(entries[0], (std::pair<std::string, int>{"KOA020", 3}));
    EXPECT_EQ(entries[1].first, "KOA110");
    EXPECT_GT(entries[1].second, 3);
    EXPECT_EQ(entries[2].first, "KOB560");
    EXPECT_GE(entries[2].second, entries[1].second);
    // Poppler reads the updated file as well.
    EXPECT_EQ(pdfPages(path), pages);
}

// The technical pages' source line names the agency's forms only over their
// real pages; over stand-ins it says what the pages are.
TEST(GraphicFiscalPdf, TheSourceLineSaysWhatThePagesAre) {
    qtApp();
    const std::vector<FiscalFormRecord> records{{"KOA020", true, {{"ABB00030", "営業等（収入）", "¥1,000"}}}};
    std::vector<FiscalGraphicPage> standins = threePages();
    for (FiscalGraphicPage& page : standins) page.standin = true;
    QTemporaryDir dir;
    const auto sourceLine = [&](const std::vector<FiscalGraphicPage>& pages, const char* name) {
        const QString path = writePdf(dir, graphicFiscalPdf(pages, false, records, greyAssets()), name);
        return nfkc(pdfText(path, static_cast<int>(pages.size()) + 1));
    };
    const std::string overStandins = sourceLine(standins, "standins.pdf");
    EXPECT_EQ(overStandins.find("国税庁様式をTolvekが加工"), std::string::npos) << overStandins;
    EXPECT_NE(overStandins.find("代替ページ"), std::string::npos) << overStandins;
    EXPECT_NE(sourceLine(threePages(), "forms.pdf").find("国税庁様式をTolvekが加工"), std::string::npos);
}

TEST(GraphicFiscalPdf, MissingImageFails) {
    qtApp();
    auto none = [](std::string_view) -> QByteArray { throw core::FileSystemException("Asset not found", "x"); };
    EXPECT_THROW(graphicFiscalPdf(threePages(), false, {}, none), core::FileSystemException);
    auto broken = [](std::string_view) { return QByteArray("not a picture"); };
    EXPECT_THROW(graphicFiscalPdf(threePages(), false, {}, broken), core::FormatException);
}

TEST(FormPagePainting, LongTextsShrinkIntoTheirBoxAndShortOnesKeepTheirSize) {
    qtApp();
    FiscalGraphicPage page{"p", "x.png", 200, 100, {}};
    page.texts.push_back({"A very long name that cannot fit in this box at all", 10, 10, 60, 20, 18, false});
    page.texts.push_back({"8", 100, 60, 90, 30, 18, true});
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(grey);
    QImage canvas(400, 200, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        paintFormPage(painter, page, image, QRectF(0, 0, 400, 200), formPageFace());
    }
    // Twice the page's size: the long text stays inside its box (20..140 × 20..60).
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 400; ++x) {
            const bool inBox = (x >= 20 && x < 140 && y >= 20 && y < 60) || (x >= 200 && x < 380 && y >= 120 && y < 180);
            if (!inBox) {
                ASSERT_EQ(canvas.pixelColor(x, y), grey) << x << "," << y;
            }
        }
    }
    // The short text keeps its size (36 pixels here): its ink is taller than a shrunk one's would be,
    // and it stands at the right edge of its box.
    int top = 200, bottom = -1, leftmost = 400;
    for (int y = 120; y < 180; ++y)
        for (int x = 200; x < 380; ++x)
            if (canvas.pixelColor(x, y).lightness() < 100) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                leftmost = std::min(leftmost, x);
            }
    EXPECT_GT(bottom - top, 18);
    EXPECT_GT(leftmost, 330);
}

// A device that keeps the runs of text drawn on it, to measure them.
class RunDevice : public QPaintDevice {
public:
    struct Run {
        QPointF at;
        QString text;
        QFont font;
    };
    std::vector<Run> runs;

    QPaintEngine* paintEngine() const override { return &engine_; }
    // The right end of everything drawn, from the left end of the first run.
    double drawnRight() const {
        double right = 0;
        for (const Run& run : runs) right = std::max(right, run.at.x() + QFontMetricsF(run.font, this).horizontalAdvance(run.text));
        return right;
    }
    QString drawnText() const {
        QString all;
        for (const Run& run : runs) all += run.text;
        return all;
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return 2000;
        case PdmHeight: return 400;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 1;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(RunDevice& device) : QPaintEngine(QPaintEngine::AllFeatures), device_(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            device_.runs.push_back({at, item.text(), item.font()});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        RunDevice& device_;
    };
    mutable Engine engine_{*this};
};

// A text shrunk into its box is drawn whole: its run ends inside the box,
// so nothing of its end is cut off at the box's edge.
TEST(FormPagePainting, AShrunkTextIsDrawnWholeInsideItsBox) {
    qtApp();
    const std::vector<std::pair<std::string, double>> cases = {
        {"東京都港区南青山三丁目二一〇一号室", 150}, {"東京都港区南青山三丁目二一〇一号室", 97},
        {"山本 太郎", 31}, {"9000000", 23}, {"Seguradora Sakura do Brasil", 88}, {"アパート・二一〇一", 41}};
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(grey);
    for (const auto& [text, width] : cases) {
        SCOPED_TRACE(text + " in " + std::to_string(width));
        FiscalGraphicPage page{"p", "x.png", 1000, 200, {}};
        page.texts.push_back({text, 10, 10, width, 12, 10, false});
        RunDevice device;
        {
            QPainter painter(&device);
            paintFormPage(painter, page, image, QRectF(0, 0, 2000, 400), formPageFace());
        }
        ASSERT_FALSE(device.runs.empty());
        EXPECT_EQ(device.drawnText().toStdString(), text);
        // The box is 20 .. 20 + 2 × width on the device.
        EXPECT_LE(device.drawnRight(), 20 + 2 * width + 0.01);
    }
}

} // namespace
} // namespace app
