/*
 * Checks the asset report as a document of blocks, then as rendered PDF bytes. Assets built from
 * JSON defaults go into a report, the report becomes a pdf::Document, and the tests read its
 * paragraphs and tables back before rendering it. Language is chosen first, because the expected
 * texts are Portuguese, with some headings in Japanese.
 */
#include "app/assets/asset_pdf.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/shell/ui/pdf_document.h"
#include "support/qt_app.h"

#include <QFile>

namespace app {
namespace {

// Builds an asset from valid defaults, then lets changes overwrite whole values key by key. The
// number is padded to 32 hex digits, so 10 ends in "0a"; the buffer's 33rd byte holds the
// terminator.
FixedAsset assetOf(int n, const core::Json& changes) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032x", n);
    core::Json map{{"id", std::string("bem-") + hex + ".json"}, {"name", "Bem " + std::to_string(n)},
                   {"kind", "computer"}, {"cost", 300'000}, {"purchaseDate", "2024-01-05"},
                   {"useDate", "2024-01-05"}, {"life", 4}, {"method", "linear"}, {"confirmed", true}};
    for (const auto& [key, value] : changes.items()) map[key] = value;
    return FixedAsset::fromJson(map);
}

std::vector<std::string> paragraphs(const pdf::Document& document) {
    std::vector<std::string> texts;
    for (const pdf::Block& block : document.blocks) {
        if (const auto* p = std::get_if<pdf::Paragraph>(&block)) texts.push_back(p->text);
    }
    return texts;
}

TEST(AssetPdfTest, SectionsOfTheReport) {
    AppLanguage::select("pt");
    const AssetInventoryReport empty({}, false, {}, 2026);
    const pdf::Document none = assetReportDocument(empty);
    EXPECT_DOUBLE_EQ(none.page.width, pdf::a4LongSide);
    EXPECT_DOUBLE_EQ(none.page.margin, 24);
    const auto noneTexts = paragraphs(none);
    EXPECT_EQ(noneTexts.front(), "Tolvek · Bens e depreciação · 2026");
    EXPECT_EQ(std::count(noneTexts.begin(), noneTexts.end(), "Cadastros pendentes de revisão"), 0);

    // One plain asset, one unconfirmed for the pending section, and one with a usage event for the
    // history table.
    const AssetInventoryReport report(
        {assetOf(1, {}), assetOf(2, {{"confirmed", false}}),
         assetOf(3, {{"usageEvents", {{{"date", "2026-07-01"}, {"usage", "private"}, {"reason", "uso particular"}}}}})},
        false, {}, 2026);
    const pdf::Document document = assetReportDocument(report);
    const auto texts = paragraphs(document);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Bem 3 — 転用履歴"), texts.end());
    const auto pending = std::find(texts.begin(), texts.end(), "Cadastros pendentes de revisão");
    ASSERT_NE(pending, texts.end());
    EXPECT_EQ(*(pending + 1), "Bem 2: Cadastro incompleto. Complete os campos para incluí-lo no cálculo.");
    std::size_t tables = 0;
    // holds_alternative yields a bool, which adds 0 or 1 to the count.
    for (const pdf::Block& block : document.blocks) tables += std::holds_alternative<pdf::Table>(block);
    EXPECT_EQ(tables, 3u);  // detail, months, one history
    for (const pdf::Block& block : document.blocks) {
        const auto* table = std::get_if<pdf::Table>(&block);
        // The history table, known by its first column title, is exempt from the shading checks.
        if (!table || table->columns.front().title == "期間") continue;
        EXPECT_EQ(table->shading.header, 0xFFEEEEEEu) << table->columns.front().title;
        EXPECT_EQ(table->shading.rows, 0xFFE6F2FCu);
        EXPECT_TRUE(table->shading.fromFirstRow);
    }

    qtApp();
    const QByteArray bytes = renderPdf(document, PdfTheme::standard());
    EXPECT_GE(pdfPageCount(bytes), 2);
    // The PDF is written out just when ASSET_SHOTS names a folder, which must exist because QFile
    // creates no folders.
    if (const char* out = std::getenv("ASSET_SHOTS")) {
        QFile file(QString("%1/assets.pdf").arg(out));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
}

} // namespace
} // namespace app

namespace app {
namespace {

TEST(AssetPdfTest, ACarriedOverCostThatCannotBeCalculatedFailsTheDocument) {
    AppLanguage::select("pt");
    // A row whose replacement record the relief calculation cannot read (the
    // record as it may reach a report row that carries a problem).
    AssetYear row;
    row.asset = assetOf(1, {});
    row.asset.fiscalRelief = core::Json{{"role", "replacement"}, {"facts", core::Json::object()}};
    row.year = 2026;
    pdf::Document document;
    EXPECT_ANY_THROW(addAssetSupplement(document, {&row}, 2026)) << "never the actual cost as the carried-over one";
    // The document is filled by reference, so paragraphs added before the throw would still be
    // found here.
    for (const std::string& text : paragraphs(document)) EXPECT_EQ(text.find("引継取得価額"), std::string::npos);
}

} // namespace
} // namespace app
