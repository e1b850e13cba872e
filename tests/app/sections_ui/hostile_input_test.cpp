// Every dialog of the return's sections, each field given the values a user
// may type or paste: nothing throws out of a handler, and each dialog either
// takes what it can read or stays open saying why.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QToolButton>
#include <QWidget>

#include "app/assets/asset_report.h"
#include "app/i18n/app_language.h"
#include "app/sections/ui/etax_aoiro_dialog.h"
#include "app/sections/ui/etax_casualty_dialog.h"
#include "app/sections/ui/etax_disposal_dialog.h"
#include "app/sections/ui/etax_extended_dialog.h"
#include "app/sections/ui/etax_inherited_annuity_dialog.h"
#include "app/sections/ui/etax_inventory_dialog.h"
#include "app/sections/ui/etax_investment_dialog.h"
#include "app/sections/ui/etax_realty_dialog.h"
#include "app/sections/ui/etax_salary_adjustment_dialog.h"
#include "app/sections/ui/etax_wages_dialog.h"
#include "app/sections/ui/etax_white_carry_dialog.h"
#include "app/shell/record_ids.h"
#include "support/hostile_input.h"
#include "support/qt_app.h"

namespace app {
namespace {

using core::Json;

// A complete and confirmed asset that leaves the books on 2026-08-31, inside the report year 2026,
// which gives the disposal dialog a real case to work on.
FixedAsset machine() {
    return FixedAsset::fromJson({{"id", "bem-" + std::string(32, '1') + ".json"}, {"name", "Torno"}, {"kind", "machine"},
                                 {"cost", 1000000}, {"purchaseDate", "2022-04-01"}, {"useDate", "2022-04-01"},
                                 {"life", 10}, {"method", "linear"}, {"confirmed", true},
                                 {"disposalDate", "2026-08-31"}});
}

// An entry in the wage category, so that the dialogs that receive the book entries have one to
// show.
Entry wage(std::string id, std::int64_t amount) {
    Entry entry;
    entry.id = std::move(id);
    entry.amount = amount;
    entry.description = "Folha de maio";
    entry.date = core::DateTime::utc(2026, 5, 25);
    entry.category = "給料賃金";
    return entry;
}

// Runs one pass per dialog, plus a second one for the blue return with its panels open. What the
// edit calls return is ignored: the test is about the dialogs surviving the input, and the log
// gathers what happened for the two checks at the end.
TEST(HostileInput, EverySectionDialogTakesOrRefusesEveryValueWithoutAnExceptionOutOfAHandler) {
    // There is no fixture here, so the Qt application has to be created by hand, before the first
    // widget.
    qtApp();
    AppLanguage::select("pt");
    auto parent = std::make_unique<QWidget>();
    std::int64_t now = 1'780'000'000'000'000;
    // The clock counts up before it answers, so the first id number is 1780000000000001 and no two
    // calls get the same one. The wages pass shares the counter.
    RecordIdClock ids{[&now] { return ++now; }};
    AoiroFigures figures;
    figures.businessIncome = 3000000;
    figures.hasBusiness = true;
    figures.preferBlue = true;
    const std::vector<Entry> entries{wage("lancamento-1", 300000)};
    // One machine gives the report a row for 2026. front() relies on that, as it must not be
    // called on an empty list.
    AssetInventoryReport report{{machine()}, false, {}, 2026};
    const AssetYear& row = report.rows().front();
    const Json wageRow{{"id", "WAGE-1"}, {"year", 2026}, {"name", "Sato"}, {"age", 30}, {"months", 12},
                       {"salary", 300000}, {"bonus", 0}, {"withholding", 0}, {"not_family_confirmed", true}};
    // The nested rows hold little more than an id. The dialogs therefore start with rows to type
    // into while most of their keys are absent, which tests loading incomplete data as well.
    const Json blue{{"aoiro", {{"deduction", 650000}, {"workers", Json::array({Json{{"id", "BLUE-1"}}})},
                               {"provision", {{"mode", "collective"}}}}}};
    // Again a bare minimum: a receipt without anything but its amount and an expense with just its
    // id.
    const Json disposal{{"kind", "sale"}, {"receipts", Json::array({Json{{"amount", 1}}})},
                        {"expense_rows", Json::array({Json{{"id", "e1"}}})}};

    HostileLog log;
    // A dialog left open keeps what was typed and shows why.
    const HostileChecks kept{true, false, {}};
    hostilePass("blue return", [&] { editAoiro(parent.get(), blue, figures, entries, ids); }, log, kept);
    // Its folded panels opened: both balance sheets, the prior losses, and a
    // provision assessed debt by debt.
    const Json everyPanel{{"aoiro", {{"deduction", 650000}, {"business_activity", true}, {"rental_business_scale", true},
                                     {"prior_losses", Json::array({Json{{"id", "BLUE-LOSS-1"}}})},
                                     {"provision", {{"mode", "individual"},
                                                    {"assessments", Json::array({Json{{"id", "DEBT-1"}}})}}}}}};
    // A copy, so the panels get the same checks as the other passes while kept itself stays
    // without the extra preparation.
    HostileChecks panels = kept;
    panels.prepare = [](QDialog& dialog) {
        for (const char* name : {"blue-balance-toggle", "blue-rental_balance-toggle", "blue-losses-toggle"}) {
            // A toggle that is already open is left alone, because a click would fold it and take
            // its fields out of reach. One that does not exist is skipped.
            if (auto* toggle = dialog.findChild<QToolButton*>(name); toggle && !toggle->isChecked()) toggle->click();
        }
    };
    hostilePass("blue return, every panel", [&] { editAoiro(parent.get(), everyPanel, figures, entries, ids); }, log,
                panels);
    hostilePass("employee wages", [&] { editEmployeeWages(parent.get(), {wageRow}, entries, false, 300000, [&] { return ++now; }); }, log, kept);
    hostilePass("disposal", [&] { editFiscalDisposal(parent.get(), row, disposal, entries); }, log, kept);
    hostilePass("casualties", [&] { editPersonalCasualties(parent.get(), Json::object(), ids); }, log, kept);
    // The same editor serves pensions and self medication, chosen by the key. The pension pass
    // also gives a birth date, while the other leaves it empty.
    hostilePass("pensions", [&] { editExtendedFiscal(parent.get(), "pensions", Json::object(), "1950-04-01", ids); }, log, kept);
    hostilePass("self medication", [&] { editExtendedFiscal(parent.get(), "self_medication", Json::object(), "", ids); }, log, kept);
    // A null pointer is passed here where the other sections get an empty object: there is no
    // stored annuity to start from.
    hostilePass("inherited annuity", [&] { editInheritedAnnuity(parent.get(), nullptr, ids); }, log, kept);
    hostilePass("inventory", [&] {
        editFiscalInventory(parent.get(), Json::object(), Json{{"opening_inventory", 0}, {"closing_inventory", 0}, {"other_revenue", 0}}, ids);
    }, log, kept);
    hostilePass("investments", [&] { editInvestments(parent.get(), Json::object(), ids); }, log, kept);
    hostilePass("rental", [&] { editRental(parent.get(), Json::object(), {}, entries, ids); }, log, kept);
    hostilePass("real estate sales", [&] { editRealEstateSales(parent.get(), Json::object(), ids); }, log, kept);
    hostilePass("salary adjustment", [&] { editSalaryAdjustment(parent.get(), Json::object(), ids); }, log, kept);
    hostilePass("white carry", [&] { editWhiteCarry(parent.get(), Json::object(), ids); }, log, kept);
    log.print();
    // Fourteen passes run above. This lower limit guards against a run that found next to nothing
    // to type into and so had nothing to fail on. It still holds when a pass is added.
    EXPECT_GE(log.fields.size(), 14u);
    EXPECT_EQ(log.failedEvents, 0);
}

} // namespace
} // namespace app
