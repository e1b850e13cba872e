/*
 * Renders the tax mirrors, the worksheet and the cash-flow report to real PDF files and reads them
 * back with command-line PDF tools. Most tests build figures from the two entries of year2025,
 * write the bytes into a temporary folder, then look at page count, page size, extracted text and
 * embedded fonts. The supplement test adds generated assets to push the forms past their row
 * limits. Tests select a language before building a document and go back to "pt" if they chose
 * another.
 */
#include "app/reports/ui/mirror_pdf.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/i18n/app_language.h"
#include "app/reports/preparation_inputs.h"
#include "app/reports/report_pdf.h"
#include "app/reports/tax_worksheet.h"
#include "app/i18n/formats.h"
#include "app/shell/ui/pdf_document.h"
#include "app/reports/report_entries.h"
#include "support/pdf_tools.h"
#include "support/qt_app.h"

namespace app {
namespace {

using L = DeclarationLine;
using test::bookEntry;

// TOLVEK_KEEP_PDFS names a folder that receives a copy of every PDF, to look at.
void keep(const QString& path) {
    // QFile::copy does not overwrite, so a file of the same name from an earlier run stays as it
    // was; empty the folder to see new output.
    if (const char* folder = std::getenv("TOLVEK_KEEP_PDFS"))
        QFile::copy(path, QString::fromLocal8Bit(folder) + "/" + QFileInfo(path).fileName());
}

// Requires at least one font row before checking each of them, since a loop over an empty list
// would pass without having checked anything. It also keeps a copy of the file when that is asked
// for.
void expectEmbedded(const QString& path) {
    keep(path);
    const auto rows = pdfFontRows(runTool("pdffonts", {path}));
    EXPECT_FALSE(rows.empty());
    for (const auto& row : rows) EXPECT_TRUE(fontEmbedded(row)) << row;
}

// A year with a loss: 1,234,567 of sales less 2,000,000 of purchases is -765,433, the figure the
// tests search for. The contact goes on the sale, and the blue mirror test expects it on page 3.
std::vector<Entry> year2025() {
    std::vector<Entry> entries{bookEntry(true, 1'234'567, "売上（収入）金額", 2025, 3),
                               bookEntry(false, 2'000'000, "仕入金額", 2025, 4)};
    entries[0].contact = "株式会社みなと商店";
    return entries;
}

TEST(MirrorPdfTest, WhiteMirrorPrintsItsFiguresOverTheTwoPageImages) {
    qtApp();
    AppLanguage::select("pt");
    const WhiteTaxMirror mirror(
        DeclarationSummary(year2025(), 2025, {{L::depreciation, 0}, {L::badDebt, 0}, {L::familyDeduction, 0}}), 2025);
    const QByteArray pdf = whiteMirrorPdf(mirror);
    QTemporaryDir dir;
    const QString path = writePdf(dir, pdf, "shiro-espelho-2025.pdf");
    EXPECT_EQ(pdfPages(path), 2);
    const auto [width, height] = pdfPageSize(path);
    // A4 lying on its side, in points; the half point allows for rounding by the writer or the
    // tool.
    EXPECT_NEAR(width, 841.89, 0.5);
    EXPECT_NEAR(height, 595.28, 0.5);
    const std::string page1 = pdfText(path, 1);
    EXPECT_NE(page1.find("1,234,567"), std::string::npos);
    EXPECT_NE(page1.find("-765,433"), std::string::npos); // a negative result keeps its "-"
    EXPECT_NE(page1.find("CONFERÊNCIA"), std::string::npos);
    EXPECT_NE(page1.find("Receita Nacional do Japão"), std::string::npos);
    expectEmbedded(path);
}

TEST(MirrorPdfTest, BlueMirrorHasFourPagesWithNamesInTheDocumentFont) {
    qtApp();
    AppLanguage::select("ja");
    const BlueTaxMirror mirror({{L::depreciation, 0}, {L::badDebt, 0}}, {}, "みなと自動車",
                               {{"reversals", 0}, {"allocations", 0}, {"familySalary", 0}, {"deduction", 100'000}},
                               year2025(), 2025);
    QTemporaryDir dir;
    const QString path = writePdf(dir, blueMirrorPdf(mirror), "ao-espelho-2025.pdf");
    EXPECT_EQ(pdfPages(path), 4);
    // Text taken from a PDF can come back in compatibility forms of the same characters, so it is
    // normalised with NFKC before Japanese names are searched for.
    EXPECT_NE(nfkc(pdfText(path, 1)).find("みなと自動車"), std::string::npos);
    EXPECT_NE(nfkc(pdfText(path, 3)).find("株式会社みなと商店"), std::string::npos);
    EXPECT_NE(pdfText(path, 2).find("1,234,567"), std::string::npos);
    expectEmbedded(path);
    AppLanguage::select("pt");
}

TEST(MirrorPdfTest, WorksheetPrintsNegativeAmountsWithAnAsciiMinus) {
    qtApp();
    AppLanguage::select("ja");
    const ManualValues manual{{L::ownUse, 0}, {L::openingInventory, 0}, {L::closingInventory, 0},
                              {L::depreciation, 0}, {L::badDebt, 0}, {L::familyDeduction, 0}};
    const DeclarationSummary summary(year2025(), 2025, manual);
    const auto doc = taxWorksheetDocument("みなと自動車", TaxRegime::white,
                                          worksheetRows(summary, TaxRegime::white, {}, nullptr), 2025);
    QTemporaryDir dir;
    const QString path = writePdf(dir, renderPdf(doc, PdfTheme::standard()), "shiro-folha-de-conferencia-2025.pdf");
    const std::string text = nfkc(pdfText(path));
    EXPECT_NE(text.find("21 所得金額"), std::string::npos); // ㉑ in compatibility form
    EXPECT_NE(text.find("-¥ 765,433"), std::string::npos);
    // U+2212 is the typographic minus. NFKC leaves it unchanged, so the normalised text would
    // still show one if it had been printed.
    EXPECT_EQ(text.find("\u2212"), std::string::npos);
    expectEmbedded(path);
    AppLanguage::select("pt");
}


// n computers in use since 2024, each a depreciation row of 2025.
MirrorAssetRows computers(int n, bool blueReturn) {
    std::vector<FixedAsset> assets;
    for (int i = 1; i <= n; ++i) {
        // Room for 32 hexadecimal digits and the closing zero byte. For i = 1 the id is "bem-",
        // then 31 zeros and a 1, then ".json", so each asset gets an id of its own.
        char hex[33];
        std::snprintf(hex, sizeof hex, "%032x", i);
        assets.push_back(FixedAsset::fromJson(core::Json{
            {"id", std::string("bem-") + hex + ".json"}, {"name", "Computador " + std::to_string(i)},
            {"kind", "computer"}, {"cost", 300'000}, {"purchaseDate", "2024-01-05"}, {"useDate", "2024-01-05"},
            {"life", 4}, {"method", "linear"}, {"confirmed", true}}));
    }
    // With a life of 4 years from January 2024, 2025 falls inside the depreciation period, so no
    // computer drops out of the rows.
    return preparationAssetRows(AssetInventoryReport(assets, false, {}, 2025), true, blueReturn);
}

TEST(MirrorPdfTest, RowsBeyondTheFormPageGoToTheAssetSupplement) {
    qtApp();
    AppLanguage::select("pt");
    const DeclarationSummary summary(year2025(), 2025, {{L::depreciation, 0}, {L::badDebt, 0}, {L::familyDeduction, 0}});
    QTemporaryDir dir;
    struct Case {
        const char* name;
        bool blue;
        int rows;
        int formPages;
        bool supplement;
    };
    // Each form is tried at its limit and one row past it: the white page takes six rows and the
    // blue one seven. Seven rows therefore need a supplement in white and none in blue.
    for (const Case& c : {Case{"white, six rows", false, 6, 2, false}, Case{"white, seven rows", false, 7, 2, true},
                          Case{"blue, seven rows", true, 7, 4, false}, Case{"blue, eight rows", true, 8, 4, true}}) {
        SCOPED_TRACE(c.name);
        const MirrorAssetRows rows = computers(c.rows, c.blue);
        // Stops here if an asset was lost on the way, since a page count for fewer rows would say
        // nothing about the limit.
        ASSERT_EQ(rows.count, std::size_t(c.rows));
        const QByteArray pdf =
            c.blue ? blueMirrorPdf(BlueTaxMirror({{L::depreciation, 0}, {L::badDebt, 0}}, rows, "", {}, year2025(), 2025))
                   : whiteMirrorPdf(WhiteTaxMirror(summary, 2025, rows));
        const QString path = writePdf(dir, pdf, QString("espelho-%1.pdf").arg(c.name));
        if (!c.supplement) {
            EXPECT_EQ(pdfPages(path), c.formPages);
            continue;
        }
        // The supplement may run to more than one page, so just a lower bound is checked. Its
        // first page follows the form: page 3 for white, page 5 for blue.
        ASSERT_GT(pdfPages(path), c.formPages);
        const auto [width, height] = pdfPageSize(path);
        EXPECT_NEAR(width, 841.89, 0.5);
        const std::string detail = pdfText(path, c.formPages + 1);
        EXPECT_NE(detail.find("Tolvek · Bens e depreciação · 2025"), std::string::npos) << detail;
        // Every row, also those the form page shows.
        for (int i = 1; i <= c.rows; ++i) {
            EXPECT_NE(detail.find("Computador " + std::to_string(i)), std::string::npos) << i;
        }
        expectEmbedded(path);
    }
}

// Every date of the cash-flow report stands whole inside its 58-point column
// (after the cell's padding).
TEST(CashFlowPdfTest, DatesFitTheirColumn) {
    qtApp();
    for (const char* language : {"pt", "en"}) {
        SCOPED_TRACE(language);
        AppLanguage::select(language);
        std::vector<Entry> entries{bookEntry(false, 1'500, "仕入金額", 2026, 12, 5),
                                   bookEntry(true, 88'000, "売上（収入）金額", 2026, 11, 28)};
        const pdf::Document doc = cashFlowReportDocument([](const Entry&) { return std::string("x"); },
                                                         Business{"Oficina", std::nullopt}, entries, "2026");
        QTemporaryDir dir;
        const QString path = writePdf(dir, renderPdf(doc, PdfTheme::standard()), "relatorio-2026.pdf");
        keep(path);
        const std::string boxes = runTool("pdftotext", {"-bbox", path, "-"});
        // The first column starts at the page margin, so with 3 points of padding its text must
        // end by margin + 55.
        const double columnRight = doc.page.margin + 58 - 3; // the cell's padding on the right
        int dates = 0;
        for (const Entry& entry : entries) {
            const std::string date = reportDate(entry.date);
            // The tool writes one element per word, so the full date is found between the tags
            // just when it was not broken over two lines or split by a space.
            const auto word = boxes.find(">" + date + "</word>");
            ASSERT_NE(word, std::string::npos) << date << " is not one whole word";
            // Searches backwards from the date to the nearest opening tag, which is that word's
            // own and carries its box.
            const auto open = boxes.rfind("<word xMin=\"", word);
            double xMin = 0, yMin = 0, xMax = 0;
            // yMin is read to get past it to xMax. A result below 3 means the tag had another
            // shape, and xMax would still be 0 and pass the check below.
            ASSERT_EQ(std::sscanf(boxes.c_str() + open, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\"", &xMin, &yMin, &xMax), 3);
            EXPECT_LE(xMax, columnRight + 0.5) << date;
            ++dates;
        }
        EXPECT_EQ(dates, 2);
    }
    AppLanguage::select("pt");
}

} // namespace
} // namespace app
