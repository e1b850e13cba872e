// Pictures of the rental, sales, annuity and shares dialogs in Portuguese and
// Japanese, to look at on a real screen. Disabled by default: run it with
//   TOLVEK_TOUR_DIR=/some/folder sections_ui_tests --gtest_also_run_disabled_tests --gtest_filter='*RealtyTour*'
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/i18n/app_language.h"
#include "app/sections/ui/etax_inherited_annuity_dialog.h"
#include "app/sections/ui/etax_investment_dialog.h"
#include "app/sections/ui/etax_realty_dialog.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

void snap(QWidget& window, const std::string& name) {
    QTest::qWait(150); // a picture, not a check: the screen is given time to paint
    window.grab().save(QString::fromUtf8(qgetenv("TOLVEK_TOUR_DIR")) + "/" + QString::fromStdString(name) + ".png");
}

// Pictures the dialog that opens next, then the record dialog behind its
// named button when there is one, and closes both.
void snapNext(const std::string& name, const char* recordButton = nullptr) {
    onNextDialog([name, recordButton](QDialog& dialog) {
        snap(dialog, name);
        if (!recordButton) {
            dialog.reject();
            return;
        }
        onNextDialog([name, &dialog](QDialog& record) {
            snap(record, name + "-record");
            record.reject();
            onNextDialog([](QDialog& again) { again.reject(); }, &record);
        }, &dialog);
        if (auto* button = dialog.findChild<QAbstractButton*>(recordButton)) button->click();
    });
}

TEST(RealtyTour, DISABLED_TheDialogsInBothLanguages) {
    qtApp();
    QWidget parent;
    Entry rent;
    rent.id = "rent-1";
    rent.isIncome = true;
    rent.category = "賃貸料";
    rent.amount = 960000;
    rent.description = "Aluguel de junho";
    rent.date = core::startOfLocalDay(core::CivilDate{std::chrono::year{2026}, std::chrono::month{6}, std::chrono::day{1}});
    Entry repair = rent;
    repair.id = "repair-1";
    repair.isIncome = false;
    repair.category = "修繕費";
    repair.amount = 30000;
    repair.description = "Pintura";
    const core::Json stored = {
        {"rental", {{"properties", {{{"id", "PROP1"}, {"kind", "apartment"}, {"address", "Chiba 1-2"}, {"tenant_name", "Kenji"}}}}}},
        {"real_estate_sales", {{{"id", "RES1"}, {"sale_date", "2026-04-01"}, {"property_address", "Chiba 3"}, {"proceeds", 1000010}}}},
        {"investments", {{"dividends", {{{"id", "dividend-1"}, {"payer", "Toyota"}, {"gross", 1000}}}}}}};
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        const std::string tag = language;
        snapNext("rental-" + tag, "rental-properties-edit-0");
        editRental(&parent, stored, {}, {rent, repair});
        snapNext("sales-" + tag, "sales-list-edit-0");
        editRealEstateSales(&parent, stored);
        snapNext("annuity-" + tag);
        editInheritedAnnuity(&parent, nullptr);
        snapNext("investments-" + tag, "investment-edit-dividends-0");
        editInvestments(&parent, stored);
    }
    AppLanguage::select("pt");
}

} // namespace
} // namespace app
