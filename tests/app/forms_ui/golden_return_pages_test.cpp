// A complete golden return through the whole road of its form pages: the
// engine's paper document, the year's layout and field table from the
// program's own asset bundle (the stand-ins), the pages, the viewer and the
// PDF that poppler reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QComboBox>
#include <QScreen>
#include <QTest>

#include "app/forms/etax_graphic_pages.h"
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
    // As the review lists them: every amount the pages show reads as one.
    std::vector<FiscalFormRecord> technical = document.fields(
        withDrawnAmounts(FiscalFieldTable::fromText(asText("assets/etax/2026/nta-r07plus/fields.json")), pages));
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
    const char* returns[] = {"complete_return_land_sale.json", "complete_return_blue_proprietor_family.json",
                             "complete_return_pensioner_rental.json",
                             "tests/app/forms/data/returns/shares_withholding_account.json"};
    for (const std::string name : returns) {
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
