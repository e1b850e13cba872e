/*
 * Renders small documents to PDF bytes, writes them into a temporary folder and reads the finished
 * files back with command-line PDF tools. A test usually builds a pdf::Document, passes it through
 * renderPdf and write, then asks the path for its text, fonts, pictures or page size. The fixture
 * starts the Qt application before anything is rendered and clears the save chooser afterwards,
 * because both outlive a single test. The last two tests take other ways out: printing through a
 * QPrinter and saving to the place a chooser answers with.
 */
#include "app/shell/ui/pdf_document.h"

#include "app/i18n/app_language.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/pdf_fonts.h"
#include "core/errors.h"
#include "support/pdf_tools.h"
#include "support/qt_app.h"

namespace app {
namespace {

class PdfDocumentTest : public ::testing::Test {
protected:
    // Fonts and images need the Qt application to exist first. The assertion stops a test whose
    // temporary folder could not be made.
    void SetUp() override {
        qtApp();
        ASSERT_TRUE(dir_.isValid());
    }
    // An empty chooser replaces the one a test installed, whose lambda refers to locals of that
    // test and must not be called once they are gone.
    void TearDown() override {
        setSaveLocationChooser({});
    }

    QString write(const QByteArray& pdf, const QString& name = "doc.pdf") { return writePdf(dir_, pdf, name); }

    QTemporaryDir dir_;
};

pdf::Document statementSample(std::size_t rows) {
    pdf::Document doc;
    doc.page = pdf::PageFormat::a4(pdf::Orientation::landscape);
    doc.title = "Extrato";
    doc.runningHeader = "Contas e pagamentos · 会計帳簿";
    doc.pageNumbers = true;
    doc.blocks.push_back(pdf::Paragraph{"Extrato da conta · 口座明細", {14, pdf::Face::bold}});
    doc.blocks.push_back(pdf::Spacer{12});
    pdf::Table table;
    table.columns = {{"Data", pdf::ColumnWidth::points(70)},
                     {"Descrição 摘要", pdf::ColumnWidth::share(3)},
                     {"Categoria", pdf::ColumnWidth::share(1)},
                     {"Movimento ¥", pdf::ColumnWidth::points(90), pdf::Align::right}};
    // Ids start at 1001, so 300 rows run from R1001 to R1300, all four digits long and none a
    // prefix of another. Odd rows say Aluguel and even rows 地代家賃, which makes 150 of the latter in
    // 300 rows.
    for (std::size_t i = 1; i <= rows; ++i) {
        const auto id = std::to_string(1000 + i);
        table.rows.push_back({{"05/03/2026"},
                              {"R" + id + " Pagamento de aluguel 事務所の家賃"},
                              {i % 2 ? "Aluguel" : "地代家賃"},
                              {"\u2212¥ 12.345", pdf::Face::figures}});
    }
    doc.blocks.push_back(std::move(table));
    return doc;
}

TEST_F(PdfDocumentTest, FontsComeFromTheFontFoldersAndAreKept) {
    // Kept as a reference, because the address comparison below shows that a second call hands out
    // the same list rather than building a new one.
    const auto& first = pdfFallbackFonts();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[0].family.contains("SC")) << first[0].family.toStdString();
    EXPECT_EQ(first[1].weight, QFont::Bold);
    EXPECT_EQ(&pdfFallbackFonts(), &first);
    EXPECT_EQ(loadPdfFont("assets/fonts/NotoSansJP.ttf"), loadPdfFont("NotoSansJP.ttf"));
    EXPECT_TRUE(QFontDatabase::writingSystems(pdfBaseFont().family).contains(QFontDatabase::Japanese))
        << pdfBaseFont().family.toStdString();

    // The folder given replaces the usual search. NotoSansJP.ttf is not in it, so loading fails as
    // a missing file although the same font was loaded above. Broken.ttf is found by its bare name
    // but holds no font, so it fails as a format error.
    const std::filesystem::path folder = dir_.path().toStdString();
    std::ofstream(folder / "Broken.ttf") << "not a font";
    EXPECT_THROW(loadPdfFont("assets/fonts/NotoSansJP.ttf", QFont::Normal, {folder}), core::FileSystemException);
    EXPECT_THROW(loadPdfFont("assets/fonts/Broken.ttf", QFont::Normal, {folder}), core::FormatException);
}

TEST_F(PdfDocumentTest, LongTableRepeatsItsHeaderAndNumbersEveryPage) {
    const QByteArray pdf = renderPdf(statementSample(300), PdfTheme::standard());
    const QString path = write(pdf);
    // The pages are counted twice, from the written file and from the bytes in memory, and both
    // counts must agree.
    const int pageCount = pdfPages(path);
    ASSERT_GT(pageCount, 5);
    EXPECT_EQ(pdfPageCount(pdf), pageCount);

    std::string all;
    for (int page = 1; page <= pageCount; ++page) {
        SCOPED_TRACE(page);
        // NFKC folds compatibility forms of characters, which text extraction can return, so the
        // text can be compared with plain literals.
        const std::string text = nfkc(pdfText(path, page));
        EXPECT_NE(text.find("Movimento ¥"), std::string::npos);
        EXPECT_NE(text.find("Descrição 摘要"), std::string::npos);
        EXPECT_NE(text.find("Contas e pagamentos · 会計帳簿"), std::string::npos);
        EXPECT_NE(text.find(std::to_string(page) + " / " + std::to_string(pageCount)), std::string::npos);
        all += text;
    }
    // The loop found the heading at least once on each page, so a total equal to the page count
    // means exactly once per page.
    EXPECT_EQ(count(all, "Movimento ¥"), static_cast<std::size_t>(pageCount));
    // The space ends the id. First, middle and last row each appear once, so no page break dropped
    // or repeated them.
    for (const auto* row : {"R1001 ", "R1150 ", "R1300 "}) EXPECT_EQ(count(all, row), 1u) << row;
    EXPECT_EQ(count(all, "Pagamento de aluguel 事務所の家賃"), 300u);
    EXPECT_EQ(count(all, "地代家賃"), 150u);
    EXPECT_EQ(count(all, "\u2212¥ 12.345"), 300u);
    EXPECT_NE(pdfText(path, 1).find("R1001"), std::string::npos);
    EXPECT_NE(pdfText(path, pageCount).find("R1300"), std::string::npos);
}

TEST_F(PdfDocumentTest, EveryFontIsEmbeddedAndMissingGlyphsFallBack) {
    pdf::Document doc;
    doc.blocks.push_back(pdf::Paragraph{"Ação 日本語 简体中文", {}});
    doc.blocks.push_back(pdf::Paragraph{"¥ 1.234 請求書", {9, pdf::Face::figures}});
    const QString path = write(renderPdf(doc, PdfTheme::standard()));

    const std::string fonts = runTool("pdffonts", {path});
    const std::vector<std::string> rows = pdfFontRows(fonts);
    // This loop would pass on an empty list; the size check after it proves that some font rows
    // were read.
    for (const std::string& row : rows) EXPECT_TRUE(fontEmbedded(row)) << row;
    EXPECT_GE(rows.size(), 2u);
    EXPECT_NE(fonts.find("LiberationSans-Bold"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("CJK"), std::string::npos) << fonts;

    // Reading the text back shows that glyphs taken from a fallback font still map to their
    // characters.
    const std::string text = nfkc(pdfText(path, 1));
    EXPECT_NE(text.find("Ação 日本語 简体中文"), std::string::npos) << text;
    EXPECT_NE(text.find("¥ 1.234 請求書"), std::string::npos) << text;
}

// In Chinese a label is drawn in one face, regular and bold alike: no
// character of it comes from the Japanese face beside another's.
TEST_F(PdfDocumentTest, ChineseLabelsKeepOneFace) {
    // The language outlives the test, so it goes back to pt as soon as rendering is done; the tool
    // below reads only the file.
    AppLanguage::select("zh");
    pdf::Document doc;
    doc.blocks.push_back(pdf::Paragraph{"仪表板 历史 供应商", {}});
    doc.blocks.push_back(pdf::Paragraph{"仪表板 历史 供应商", {10, pdf::Face::bold}});
    const QString path = write(renderPdf(doc, PdfTheme::standard()));
    AppLanguage::select("pt");
    const std::vector<std::string> rows = pdfFontRows(runTool("pdffonts", {path}));
    // Two weights give two font rows. A single character taken from another font would add a
    // third.
    EXPECT_EQ(rows.size(), 2u) << "one face for the regular label, one for the bold";
    for (const std::string& row : rows) {
        EXPECT_EQ(row.find("IPA"), std::string::npos) << row;
        EXPECT_NE(row.find("CJK"), std::string::npos) << row;
    }
}

TEST_F(PdfDocumentTest, PageFormatsAndPageBreaks) {
    for (const auto orientation : {pdf::Orientation::portrait, pdf::Orientation::landscape}) {
        const bool landscape = orientation == pdf::Orientation::landscape;
        SCOPED_TRACE(landscape);
        pdf::Document doc;
        doc.page = pdf::PageFormat::a4(orientation);
        // Both paragraphs would fit on one page, so a second page can come only from the break.
        doc.blocks = {pdf::Paragraph{"um"}, pdf::PageBreak{}, pdf::Paragraph{"dois"}};
        const QString path = write(renderPdf(doc, PdfTheme::standard()));
        const auto size = pdfPageSize(path);
        // A4 is 210 × 297 mm, and 210 / 25.4 × 72 = 595.28 points by 841.89; landscape swaps the
        // two.
        EXPECT_NEAR(size.first, landscape ? 841.89 : 595.28, 0.5);
        EXPECT_NEAR(size.second, landscape ? 595.28 : 841.89, 0.5);
        EXPECT_EQ(pdfPages(path), 2);
        EXPECT_NE(pdfText(path, 2).find("dois"), std::string::npos);
    }
}

TEST_F(PdfDocumentTest, FittedTextShrinksIntoItsBox) {
    pdf::Document doc;
    doc.page = pdf::PageFormat::a4(pdf::Orientation::portrait, 50);
    // At size 12 the four Japanese characters alone take about 48 of the 80 points, so the line
    // fits only when drawn smaller. With the margin of 50, the words must lie between x = 50 and x
    // = 130.
    doc.blocks.push_back(pdf::FittedText{"Contribuinte 山田太郎 da Silva Pereira", 80, 14, {12}});
    const QString path = write(renderPdf(doc, PdfTheme::standard()));
    // Every word of the line stays on one line inside the 80-point box.
    const std::string boxes = runTool("pdftotext", {"-bbox", path, "-"});
    int words = 0;
    // Negative means no word seen yet. The first word sets the height of the line, and a wrapped
    // word would lie further from it than the 2 points allowed.
    double top = -1;
    for (auto at = boxes.find("<word xMin=\""); at != std::string::npos; at = boxes.find("<word xMin=\"", at + 1), ++words) {
        double xMin = 0, yMin = 0, xMax = 0;
        // All three numbers must be read, or the checks below would compare the zeros they start
        // with.
        ASSERT_EQ(std::sscanf(boxes.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\"", &xMin, &yMin, &xMax), 3);
        EXPECT_GE(xMin, 50 - 0.5);
        EXPECT_LE(xMax, 50 + 80 + 0.5);
        if (top < 0) top = yMin;
        EXPECT_NEAR(yMin, top, 2.0);
    }
    // The count also proves that the loop ran and that no word was cut off to make the line fit.
    EXPECT_EQ(words, 5);
}

TEST_F(PdfDocumentTest, ImagesAreDrawnAndBadPicturesRefused) {
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    pdf::Document doc;
    doc.blocks.push_back(pdf::Image{{png.begin(), png.end()}, 200, 0, pdf::Align::center});
    const QString path = write(renderPdf(doc, PdfTheme::standard()));
    const std::string list = runTool("pdfimages", {"-list", path});
    // The listing pads its columns, so the spaces belong to the match. It gives the stored pixels,
    // whatever size the picture is drawn at.
    EXPECT_NE(list.find("   40    20"), std::string::npos) << list;

    doc.blocks = {pdf::Image{{1, 2, 3}, 100, 0}};
    EXPECT_THROW(renderPdf(doc, PdfTheme::standard()), core::FormatException);

    // A valid PNG, one pixel too long on one side and one pixel high, so the side length alone
    // must cause the refusal.
    QImage huge(pdf::maxPictureSide + 1, 1, QImage::Format_Mono);
    huge.fill(0);
    QByteArray hugePng;
    QBuffer hugeBuffer(&hugePng);
    hugeBuffer.open(QIODevice::WriteOnly);
    huge.save(&hugeBuffer, "PNG");
    doc.blocks = {pdf::Image{{hugePng.begin(), hugePng.end()}, 100, 0}};
    EXPECT_THROW(renderPdf(doc, PdfTheme::standard()), core::FormatException) << "past the pixel cap";
    // With no blocks left, the logo is the only picture that can raise the error.
    doc.blocks.clear();
    doc.header = pdf::PageHeader{{hugePng.begin(), hugePng.end()}};
    EXPECT_THROW(renderPdf(doc, PdfTheme::standard()), core::FormatException) << "a header logo too";
}

TEST_F(PdfDocumentTest, PageHeaderWithLogoOnEveryPage) {
    QImage picture(50, 25, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    pdf::Document doc = statementSample(80);
    doc.runningHeader.clear();
    doc.header = pdf::PageHeader{{png.begin(), png.end()}, 30, 8, "Oficina Sol · 太陽工房"};
    const QString path = write(renderPdf(doc, PdfTheme::standard()));
    const int pages = pdfPages(path);
    // With a single page the loop could not show that the header repeats.
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page)
        EXPECT_NE(nfkc(pdfText(path, page)).find("Oficina Sol · 太陽工房"), std::string::npos) << "page " << page;
    const std::string list = runTool("pdfimages", {"-list", path});
    EXPECT_NE(list.find("   50    25"), std::string::npos) << list;
    // The band takes room from the content: the header costs rows per page.
    doc.header.reset();
    // Not strictly fewer pages: the room the header gives back may be too little to save a whole
    // one.
    EXPECT_LE(pdfPages(write(renderPdf(doc, PdfTheme::standard()), "plain.pdf")), pages);
}

TEST_F(PdfDocumentTest, PrintingSendsEveryPageToThePrinter) {
    const QByteArray pdf = renderPdf(statementSample(60), PdfTheme::standard());
    // Printing into a PDF file needs no device and leaves pages that can be counted.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString out = dir_.filePath("printed.pdf");
    printer.setOutputFileName(out);
    printPdfTo(pdf, printer);
    EXPECT_EQ(pdfPages(out), pdfPageCount(pdf));
    const auto size = pdfPageSize(out);
    EXPECT_GT(size.first, size.second) << "landscape pages stay landscape";

    EXPECT_THROW(printPdfTo("not a pdf", printer), core::FormatException);
}

TEST_F(PdfDocumentTest, SaveDocumentWritesWhereTheUserChose) {
    const std::filesystem::path folder = dir_.path().toStdString();
    std::vector<std::string> asked;
    // The chooser reads this by reference, so each later assignment changes its next answer. Empty
    // stands for a user who cancelled: saveDocument then returns false and writes nothing.
    std::optional<std::filesystem::path> answer;
    setSaveLocationChooser([&](const std::string& name, const std::vector<FileTypeGroup>& groups) {
        asked.push_back(name);
        EXPECT_TRUE(groups.empty());
        return answer;
    });

    EXPECT_FALSE(saveDocument("Relatorio.pdf", "%PDF-1"));
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    answer = folder / "relatorio";
    // These 28 bytes are more than the 7 written next, so a file that was not cut to length would
    // show a leftover tail.
    std::ofstream(*answer) << "old contents that are longer";
    // The length is given because a zero byte sits inside: five characters, the zero and the x
    // make 7.
    EXPECT_TRUE(saveDocument("Relatorio.pdf", QByteArray("%PDF-\0x", 7)));
    EXPECT_EQ(asked, (std::vector<std::string>{"Relatorio.pdf", "Relatorio.pdf"}));
    std::ifstream in(*answer, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("%PDF-\0x", 7));
    // The chosen name is used as it stands, with no extension added.
    EXPECT_FALSE(std::filesystem::exists(folder / "relatorio.pdf"));

    // A folder that does not exist makes the write fail, which is thrown and so stays distinct
    // from the false of a cancel.
    answer = folder / "missing" / "relatorio.pdf";
    EXPECT_THROW(saveDocument("Relatorio.pdf", "%PDF-1"), core::FileSystemException);
}

} // namespace
} // namespace app
