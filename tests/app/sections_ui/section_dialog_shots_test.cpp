// Pictures of the section dialogs for a person to look at: run with
// TOLVEK_SECTION_SHOTS=<folder> (under tools/x_session.sh for a real X
// server); without it the test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "app/i18n/app_language.h"
#include "app/sections/ui/etax_extended_dialog.h"
#include "app/sections/ui/etax_inventory_dialog.h"
#include "app/sections/ui/etax_salary_adjustment_dialog.h"
#include "app/sections/ui/etax_white_carry_dialog.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Both pictures of a pair go through here. Pending events are handled first, so the grab shows the
// finished layout and not the state before the last change.
void shoot(QDialog& dialog, const std::filesystem::path& file) {
    // Boxes just ticked relayout on the next turn of the event loop.
    QApplication::processEvents();
    dialog.grab().save(QString::fromStdString(file.string()));
}

// Pictures the list dialog, then the record dialog its add button opens,
// and closes both.
void shootListAndRecord(const std::filesystem::path& folder, const std::string& name, const char* add,
                        const std::function<void()> open) {
    // Each handler is registered before the step that opens its dialog: this one before open() at
    // the end, the record's before the click on the add button. In the other order the dialog
    // would appear with no handler waiting for it.
    onNextDialog([folder, name, add](QDialog& list) {
        shoot(list, folder / (name + "-list.png"));
        onNextDialog([folder, name, &list](QDialog& record) {
            // Ticks every box except the one named "resident", which is cleared, so the picture
            // shows the fields that depend on those states.
            for (QCheckBox* box : record.findChildren<QCheckBox*>()) box->setChecked(box->objectName() != "resident");
            shoot(record, folder / (name + "-record.png"));
            record.reject();
            // Rejecting the record leads back to the list, so one more handler is needed to close
            // it; without it open() would have nobody to end the list dialog.
            onNextDialog([](QDialog& again) { again.reject(); }, &record);
        }, &list);
        list.findChild<QPushButton*>(add)->click();
    });
    open();
}

TEST(SectionDialogShots, EveryDialogInPortugueseAndJapanese) {
    const char* target = std::getenv("TOLVEK_SECTION_SHOTS");
    // The skip comes before qtApp(), so an ordinary run starts no application for this test.
    if (!target) GTEST_SKIP() << "TOLVEK_SECTION_SHOTS not set";
    qtApp();
    QWidget parent;
    const core::Json book = {{"opening_inventory", 50000}, {"closing_inventory", 100000}};
    // One sample record for each list. There is no "self_medication" entry, so that dialog is
    // pictured without saved data.
    const core::Json sections = {
        {"inventory_disasters",
         {{{"id", "STOCK1"}, {"description", "Peças de reposição"}, {"date", "2026-08-01"}, {"quantity", 10},
           {"unit_cost", 10000}}}},
        {"pensions", {{{"id", "EXT1"}, {"payer", "Nenkin Kikou"}, {"gross", 1200000}}}},
        {"salary_adjustment", {{"persons", {{{"id", "ADJ1"}, {"name", "Ana"}, {"birth", "2016-05-01"}}}}}},
        {"carryforward",
         {{{"id", "LOSS1"}, {"year", 2024}, {"kind", "casualty"}, {"five_year_extension", true},
           {"original_loss", 500000}, {"previously_used", 0}}}}};
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        const std::filesystem::path folder = std::filesystem::path(target) / language;
        // Saving a picture does not create missing folders. Each language has its own, as in
        // ja/pensions-record.png; five dialogs, two pictures each and two languages give 20 files.
        std::filesystem::create_directories(folder);
        shootListAndRecord(folder, "inventory", "inventory-add",
                           [&] { editFiscalInventory(&parent, sections, book); });
        shootListAndRecord(folder, "pensions", "extended-add",
                           [&] { editExtendedFiscal(&parent, "pensions", sections, "1950-04-01"); });
        // Same function and add button as for the pensions; only the section key and the file name
        // differ.
        shootListAndRecord(folder, "self-medication", "extended-add",
                           [&] { editExtendedFiscal(&parent, "self_medication", sections, ""); });
        shootListAndRecord(folder, "salary-adjustment", "salary-adjustment-add",
                           [&] { editSalaryAdjustment(&parent, sections); });
        shootListAndRecord(folder, "white-carry", "white-carry-add", [&] { editWhiteCarry(&parent, sections); });
    }
    // The language is shared by the whole process, so it goes back to Portuguese for the tests
    // that follow.
    AppLanguage::select("pt");
}

} // namespace
} // namespace app
