// A complete golden return through the whole road of its form pages: the
// engine's paper document, the year's layout and field table from the
// program's own asset bundle (the stand-ins), the pages, the viewer and the
// PDF that poppler reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QComboBox>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include "app/forms/etax_graphic_pages.h"
#include "app/forms/standin_marks.h"
#include "app/forms/ui/form_page_painting.h"
#include "app/forms/ui/graphic_pdf.h"
#include "app/forms/ui/graphic_viewer.h"
#include "app/i18n/app_language.h"
#include "etax_lab/integrated_declaration.h"
#include "support/pdf_tools.h"
#include "support/qt_app.h"

namespace app {
namespace {

struct GoldenReturn {
    std::vector<FiscalGraphicPage> pages;
    std::vector<FiscalFormRecord> technical;
};

// A return of the engine's cases, or a path below the source tree.
GoldenReturn drawn(const std::string& name) {
    const std::filesystem::path source(TOLVEK_SOURCE_DIR);
    std::ifstream in(name.find('/') == std::string::npos ? source / "tests/cases" / name : source / name);
    std::stringstream text;
    text << in.rdbuf();
    const core::Json golden = core::parseObject(text.str());
    const core::Json result = etax::IntegratedDeclaration().evaluate(golden.at("input"));
    const FiscalDocument document(result.at("paper_document").get<std::string>());
    const AssetBytes assets = bundleAssets();
    auto asText = [&](std::string_view asset) {
        const QByteArray bytes = assets(asset);
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    const FiscalModels models = loadFiscalModels(2026, asText);
    const core::Json& input = result.contains("normalized_input") ? result["normalized_input"] : golden["input"];
    std::vector<FiscalGraphicPage> pages = fiscalGraphicPages(document, input, models);
    const FiscalFieldTable table = FiscalFieldTable::fromText(asText("assets/etax/2026/nta-r07plus/fields.json"));
    markStandInPages(pages, table);
    // As the review lists them: every amount the pages show reads as one.
    std::vector<FiscalFormRecord> technical = document.fields(withDrawnAmounts(table, pages));
    return {std::move(pages), std::move(technical)};
}

// The review field table names each first-sheet item for what it holds.
TEST(GoldenReturnPages, TheFieldTableNamesTheFirstSheetItems) {
    const QByteArray bytes = bundleAssets()("assets/etax/2026/nta-r07plus/fields.json");
    const core::Json table = core::parseObject(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const core::Json& labels = table.at("labels");
    const std::pair<const char*, const char*> items[] = {
        {"ABB00050", "不動産（収入）"},     {"ABB00080", "給与（収入）"},       {"ABB00100", "公的年金等（収入）"},
        {"ABB00340", "不動産（所得）"},     {"ABB01060", "公的年金等（所得）"}, {"ABB01130", "雑（所得）"},
        {"ABB00430", "雑損控除"},           {"ABB00440", "医療費控除"},         {"ABB00510", "障害者控除"},
    };
    for (const auto& [code, label] : items) {
        ASSERT_TRUE(labels.contains(code)) << code;
        EXPECT_EQ(labels.at(code), label) << code;
    }
}

TEST(GoldenReturnPages, TheBlueFamilyReturnAsPdf) {
    qtApp();
    const GoldenReturn blue = drawn("complete_return_blue_proprietor_family.json");
    ASSERT_GE(blue.pages.size(), 2u);
    EXPECT_EQ(blue.pages[0].imagePath, "assets/etax/2026/nta-r07plus/annual-1.png");
    ASSERT_FALSE(blue.technical.empty());
    QTemporaryDir dir;
    const QString path = writePdf(dir, graphicFiscalPdf(blue.pages, true, blue.technical), "blue.pdf");
    if (const char* keep = std::getenv("TOLVEK_KEEP_PDF")) std::filesystem::copy_file(path.toStdString(), keep,
                                                                                     std::filesystem::copy_options::overwrite_existing);
    EXPECT_GT(pdfPages(path), static_cast<int>(blue.pages.size()));
    const std::string first = nfkc(pdfText(path, 1));
    EXPECT_NE(first.find("Sato Hanako"), std::string::npos);
    EXPECT_NE(first.find("4,900,000"), std::string::npos);
    EXPECT_NE(first.find("RASCUNHO"), std::string::npos);
    const std::string technical = nfkc(pdfText(path, static_cast<int>(blue.pages.size()) + 1));
    EXPECT_NE(technical.find("KOA020"), std::string::npos);
    EXPECT_NE(technical.find("営業等"), std::string::npos);
}

const char* const kReturnsOfEveryKind[] = {"complete_return_land_sale.json", "complete_return_blue_proprietor_family.json",
                                          "complete_return_pensioner_rental.json",
                                          "tests/app/forms/data/returns/shares_withholding_account.json"};

struct DrawnArea {
    double x, y, width, height;
};

bool drawnAreasMeet(const DrawnArea& a, const DrawnArea& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Nothing drawn on a stand-in page lies on anything else: no two amounts
// touch, no caption covers a box, and the key and notice are drawn whole
// inside the page.
TEST(GoldenReturnPages, NothingOnAStandInPageCoversAnythingElse) {
    for (const std::string name : kReturnsOfEveryKind) {
        const GoldenReturn drawnReturn = drawn(name);
        for (const FiscalGraphicPage& page : drawnReturn.pages) {
            SCOPED_TRACE(name + " " + page.imagePath);
            ASSERT_TRUE(page.standin);
            std::vector<std::pair<DrawnArea, std::string>> drawnThings;
            for (const PlacedFiscalText& text : page.texts)
                drawnThings.push_back({{text.x, text.y, text.width, text.height}, text.text});
            int captions = 0, keys = 0;
            for (const StandInMark& mark : page.marks) {
                drawnThings.push_back({{mark.x, mark.y, mark.width, mark.height}, mark.text});
                captions += mark.kind == StandInMark::Kind::caption;
                if (mark.kind == StandInMark::Kind::key) {
                    ++keys;
                    EXPECT_EQ(mark.text, pageKeyOf(page));
                }
                EXPECT_GE(mark.x, 0);
                EXPECT_GE(mark.y, 0);
                EXPECT_LE(mark.x + mark.width, page.width);
                EXPECT_LE(mark.y + mark.height, page.height);
            }
            EXPECT_EQ(keys, 1);
            const auto items = std::count_if(page.texts.begin(), page.texts.end(),
                                             [](const PlacedFiscalText& text) { return !text.item.empty(); });
            // Most boxes say what they hold; a crowded corner may leave one to the field list.
            EXPECT_GE(captions * 10, items * 8) << captions << " of " << items;
            for (std::size_t i = 0; i < drawnThings.size(); ++i)
                for (std::size_t j = i + 1; j < drawnThings.size(); ++j)
                    EXPECT_FALSE(drawnAreasMeet(drawnThings[i].first, drawnThings[j].first))
                        << '"' << drawnThings[i].second << "\" and \"" << drawnThings[j].second << '"';
        }
    }
}

// The WCAG contrast of a colour against white.
double contrastOnWhite(QColor colour) {
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance = 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
                             0.0722 * channel(colour.blueF());
    return 1.05 / (luminance + 0.05);
}

// A person reads the stand-in as a printed page: its PDF's text holds every
// page's whole key, the notice and the names of the boxes, and the captions
// are drawn dark enough to read (the ink of their darkest pixels).
TEST(GoldenReturnPages, TheStandInPagesSayWhatEachFigureIs) {
    qtApp();
    const GoldenReturn blue = drawn("complete_return_blue_proprietor_family.json");
    QTemporaryDir dir;
    const QString path = writePdf(dir, graphicFiscalPdf(blue.pages, true, blue.technical), "blue.pdf");
    for (std::size_t i = 0; i < blue.pages.size(); ++i) {
        SCOPED_TRACE(blue.pages[i].imagePath);
        const std::string text = nfkc(pdfText(path, static_cast<int>(i) + 1));
        EXPECT_NE(text.find(pageKeyOf(blue.pages[i])), std::string::npos) << text;
        EXPECT_NE(text.find(nfkc(standInNoticeJa)), std::string::npos);
        EXPECT_NE(text.find("não é o formulário oficial"), std::string::npos);
    }
    const std::string first = nfkc(pdfText(path, 1));
    for (const char* label : {"営業等（収入）", "課税される所得金額", "基礎控除", "氏名"})
        EXPECT_NE(first.find(nfkc(label)), std::string::npos) << label;
    const auto statement = std::find_if(blue.pages.begin(), blue.pages.end(),
                                        [](const FiscalGraphicPage& page) { return pageKeyOf(page) == "koa210-1"; });
    ASSERT_NE(statement, blue.pages.end());
    const std::string statementText = nfkc(pdfText(path, static_cast<int>(statement - blue.pages.begin()) + 1));
    for (const char* label : {"売上（収入）金額", "減価償却費", "青色申告特別控除額", "所得金額"})
        EXPECT_NE(statementText.find(nfkc(label)), std::string::npos) << label;

    const FiscalGraphicPage& page = blue.pages[0];
    const QImage background(QSize(static_cast<int>(page.width), static_cast<int>(page.height)), QImage::Format_RGB32);
    QImage white = background;
    white.fill(Qt::white);
    QImage drawnPage(white.size() * 2, QImage::Format_RGB32);
    QPainter painter(&drawnPage);
    paintFormPage(painter, page, white, QRectF(QPointF(0, 0), QSizeF(drawnPage.size())), formPageFace());
    painter.end();
    int measured = 0;
    for (const StandInMark& mark : page.marks) {
        if (mark.kind != StandInMark::Kind::caption) continue;
        QColor darkest = Qt::white;
        for (int y = static_cast<int>(mark.y * 2); y < static_cast<int>((mark.y + mark.height) * 2); ++y)
            for (int x = static_cast<int>(mark.x * 2); x < static_cast<int>((mark.x + mark.width) * 2); ++x) {
                const QColor pixel = drawnPage.pixelColor(x, y);
                if (pixel.lightnessF() < darkest.lightnessF()) darkest = pixel;
            }
        EXPECT_GE(contrastOnWhite(darkest), 4.5) << mark.text << " " << darkest.name().toStdString();
        ++measured;
    }
    EXPECT_GT(measured, 20);
}

// Every box drawn on the blue statement's pages has its name beside it, on
// the second sheet too (the provision and the deduction box here), not its
// bare code.
TEST(GoldenReturnPages, EveryBoxOfTheBlueStatementSaysItsName) {
    const QRegularExpression bareCode("^[A-Z]{3}[0-9]{5}$");
    int secondSheetNames = 0;
    for (const std::string name : kReturnsOfEveryKind) {
        for (const FiscalGraphicPage& page : drawn(name).pages) {
            const std::string key = pageKeyOf(page);
            if (!key.starts_with("koa210-1") && !key.starts_with("koa210-2")) continue;
            SCOPED_TRACE(name + " " + key);
            for (const StandInMark& mark : page.marks) {
                if (mark.kind != StandInMark::Kind::caption) continue;
                EXPECT_FALSE(bareCode.match(QString::fromStdString(mark.text)).hasMatch()) << mark.text;
                if (key.starts_with("koa210-2")) ++secondSheetNames;
            }
        }
    }
    EXPECT_GT(secondSheetNames, 0) << "no second sheet was drawn";
}

// Shown on the screen in Portuguese and Japanese; with TOLVEK_SCREENSHOT_DIR
// the windows are saved there as pictures.
TEST(GoldenReturnPages, TheViewerShowsTheStandInPages) {
    qtApp();
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    const GoldenReturn rental = drawn("complete_return_pensioner_rental.json");
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        GraphicFormsViewer viewer(rental.pages, rental.technical, true);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        // The page image arrives from the worker.
        QTRY_VERIFY_WITH_TIMEOUT(viewer.pageView()->hasImage() && !viewer.loadingImage(), 10000);
        finishWorkers();
        EXPECT_EQ(viewer.findChild<QComboBox*>("graphic-page-list")->count(), static_cast<int>(rental.pages.size()));
        if (const char* folder = std::getenv("TOLVEK_SCREENSHOT_DIR")) {
            viewer.grab().save(QString::fromUtf8(folder) + "/viewer-" + language + ".png");
            viewer.pageView()->zoomIn();
            viewer.pageView()->zoomIn();
            viewer.grab().save(QString::fromUtf8(folder) + "/viewer-" + language + "-zoomed.png");
        }
    }
    AppLanguage::select("pt");
}

// For looking at: with TOLVEK_SCREENSHOT_DIR, every page of four returns of
// different kinds as the viewer shows it, and their PDFs, saved there.
TEST(GoldenReturnPages, PicturesOfEveryPage) {
    const char* folder = std::getenv("TOLVEK_SCREENSHOT_DIR");
    if (!folder) GTEST_SKIP() << "set TOLVEK_SCREENSHOT_DIR to keep the pictures";
    qtApp();
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    AppLanguage::select("ja");
    for (const std::string name : kReturnsOfEveryKind) {
        SCOPED_TRACE(name);
        const GoldenReturn drawnReturn = drawn(name);
        const std::string stem = std::filesystem::path(name).stem().string();
        GraphicFormsViewer viewer(drawnReturn.pages, drawnReturn.technical, false);
        viewer.resize(900, 1000);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        for (int i = 0; i < static_cast<int>(drawnReturn.pages.size()); ++i) {
            viewer.showIndex(i);
            QTRY_VERIFY_WITH_TIMEOUT(viewer.pageView()->hasImage() && !viewer.loadingImage(), 10000);
            viewer.grab().save(QString::fromStdString(std::string(folder) + "/" + stem + "-" + std::to_string(i + 1) + ".png"));
        }
        finishWorkers();
        QTemporaryDir dir;
        const QString pdf = writePdf(dir, graphicFiscalPdf(drawnReturn.pages, false, drawnReturn.technical), "pages.pdf");
        std::filesystem::copy_file(pdf.toStdString(), std::string(folder) + "/" + stem + ".pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    AppLanguage::select("pt");
}

} // namespace
} // namespace app
