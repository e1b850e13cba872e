/*
 * Renders a customer vehicle's sheet to a real PDF in Portuguese and in Japanese, then inspects
 * the file with outside tools. The helper builds one vehicle with a chosen number of income
 * entries, and the fixture prepares Qt and the language tables before a test body runs. For each
 * language the test selects it, writes the PDF, and checks page count, paper size, extracted text
 * and fonts. The selected language is shared state, so it must be set before the PDF is built.
 */
#include "app/vehicles/ui/vehicle_sheet_output.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/i18n/app_language.h"
#include "app/store/vehicles.h"
#include "app/vehicles/vehicle_ledger.h"
#include "support/pdf_tools.h"
#include "support/qt_app.h"

namespace {

using app::Entry;
using app::Vehicle;
using app::VehiclePurpose;

// A customer's car serviced many times: the table runs over several pages.
app::VehicleAccount servicedCar(int services) {
    Vehicle car;
    car.id = "veiculo-" + std::string(32, 'b') + ".json";
    car.name = "Hiace 2018 ハイエース";
    car.chassis = "TRH200-0123456";
    car.plate = "品川 300 あ 12-34";
    car.year = "2018";
    car.purpose = VehiclePurpose::customer;
    car.notes = "Cliente pede orçamento antes de cada troca de peças.";
    std::vector<Entry> entries;
    for (int n = 0; n < services; ++n) {
        Entry entry;
        // The letter cycles from a to f, which keeps the part after the prefix at 32 lower-case
        // hex digits.
        entry.id = "lancamento-" + std::string(31, 'c') + static_cast<char>('a' + n % 6) + ".json";
        entry.description = "Serviço " + std::to_string(n + 1) + " • " + car.name;
        entry.amount = 10'000 + n;
        entry.isIncome = true;
        // Month and day cycle separately: n = 11 gives 12 December 2026, the date the Japanese
        // case looks for. The pair repeats after 84 entries, so 80 services have 80 different
        // dates.
        entry.date = core::DateTime::local(2026, 1 + n % 12, 1 + n % 28, 10);
        entry.contact = "山田商店";
        entry.category = "売上（収入）金額";
        entry.vehicleId = car.id;
        entry.vehicleKind = "service";
        entries.push_back(entry);
    }
    return app::VehicleAccount(car, entries);
}

class VehicleSheetOutputTest : public ::testing::Test {
protected:
    VehicleSheetOutputTest() {
        qtApp();
        app::AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    }
    // The selection outlives the fixture, so it goes back to Portuguese for whatever test runs
    // next in the process.
    ~VehicleSheetOutputTest() override { app::AppLanguage::select("pt"); }
};

TEST_F(VehicleSheetOutputTest, RealPdfInEachLanguageWithEmbeddedFonts) {
    struct Case {
        const char* language;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"pt", {"Tolvek Veículos", "Hiace 2018 ハイエース", "TRH200-0123456", "Margem antes de despesas gerais e impostos",
                "A pagar / receber", "Ficha de controle interno.", "山田商店"}},
        {"ja", {"Tolvek Veículos", "一般経費・税金控除前利益", "回収残高" /* the bold face names its middle dot otherwise */, "日付", "社内管理台帳。", "2026年12月12日"}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        app::AppLanguage::select(c.language);
        const QString path = writePdf(dir, app::vehiclePdf(servicedCar(80), app::FinanceBook{}),
                                      QString("sheet-%1.pdf").arg(c.language));
        EXPECT_GE(pdfPages(path), 2) << c.language;
        const auto [width, height] = pdfPageSize(path);
        // A4 in points: 210 mm / 25.4 * 72 is about 595.28, and 297 mm gives 841.89.
        EXPECT_NEAR(width, 595.28, 0.5);
        EXPECT_NEAR(height, 841.89, 0.5);
        // Extracted text may use compatibility forms of a character, so both sides are normalised
        // before comparing.
        const std::string text = nfkc(pdfText(path));
        for (const std::string& expected : c.texts) EXPECT_NE(text.find(nfkc(expected)), std::string::npos) << c.language << ": " << expected;
        // The last entry, n = 79, must be printed once: neither lost at a page break nor repeated.
        EXPECT_EQ(count(text, "Serviço 80 "), 1u) << c.language;
        const std::string fonts = runTool("pdffonts", {path});
        const auto rows = pdfFontRows(fonts);
        EXPECT_GE(rows.size(), 2u) << fonts;
        for (const std::string& row : rows) EXPECT_TRUE(fontEmbedded(row)) << row;
    }
}

} // namespace
