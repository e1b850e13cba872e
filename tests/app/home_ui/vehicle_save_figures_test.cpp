/*
 * Sells a car with a trade-in through the vehicle form and checks that the screens then show what
 * a newly opened window reads from the same store. The fixture's constructor fills a temporary
 * store and lets go of it before a window is made. The first window saves the sale, has its card
 * and dashboard recorded, and is destroyed before the second one opens. The card is compared as
 * text and the dashboard pixel by pixel, so both windows need the same size and language.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListView>
#include <QTest>

#include "app/home/ui/accounting_app.h"
#include "app/i18n/app_language.h"
#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "app/vehicles/vehicle_book_fixture.h"
#include "support/data_root.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace {


// Every text shown under a widget, in the order of its children.
QStringList shownTexts(const QWidget* under) {
    QStringList texts;
    // Callers pass the result of findChild straight in, so a part that is not there yet gives an
    // empty list and a wait can simply try again.
    if (!under) return texts;
    for (const QLabel* label : under->findChildren<QLabel*>()) {
        // isVisible is also false when a parent is hidden, so labels on a page that is not showing
        // are left out.
        if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
    }
    return texts;
}

// The dashboard's month figures and its year's chart as drawn.
std::vector<QImage> dashboardDrawn(const app::AccountingApp& window) {
    std::vector<QImage> drawn;
    for (const char* name : {"dashboard-metrics", "dashboard-chart"}) {
        QWidget* part = window.home()->findChild<QWidget*>(name);
        // A part that is not found still takes its place as a null image, which keeps the indexes
        // of two drawings in step.
        drawn.push_back(part ? part->grab().toImage() : QImage());
    }
    return drawn;
}

// What the user reads after a vehicle save: the card's figures, then, back
// home, the dashboard.
struct Shown {
    QStringList card;
    std::vector<QImage> dashboard;
};

class VehicleSaveFigures : public ::testing::Test {
protected:
    // The members below are initialised before this body runs, so the root, the car and the
    // account's id are ready to use here. The store is a local and is gone when the constructor
    // ends.
    VehicleSaveFigures() {
        qtApp();
        // The test waits for a Portuguese label and an amount grouped with dots, so the language
        // has to be fixed.
        app::AppLanguage::select("pt");
        app::Ledger store(root.folder());
        store.saveBusiness({"Revenda Sol", std::nullopt, app::Usage::commercial});
        app::MoneyAccount account;
        account.id = bank;
        account.name = "Banco";
        account.kind = app::AccountKind::bank;
        // The account opens in 2025, before the purchase of March 2026 that is paid from it.
        account.openingDate = core::DateTime::local(2025, 1, 1);
        store.saveAccount(account);
        app::Entry rent;
        rent.description = "Aluguel do pátio";
        rent.amount = 70'000;
        rent.date = vehicle_test::at(2026, 2, 1);
        rent.usage = app::Usage::commercial;
        rent.category = "地代家賃";
        store.addEntry(rent);
        app::Entry purchase = vehicle_test::operationOf(car, "purchase", 900'000, vehicle_test::at(2026, 3, 1));
        purchase.accountId = bank;
        // The car and its purchase are saved in one call, apart from the rent, which is a plain
        // entry with no vehicle. The store therefore starts with two entries.
        app::VehicleLedger(store).saveVehicleOperations({purchase}, {}, {car});
    }

    TempDataRoot root{"vehicle-save"};
    app::Vehicle car = vehicle_test::vehicleOf('a', app::VehiclePurpose::resale, "Corolla 2018");
    std::string bank = "conta-" + vehicle_test::hex('1') + ".json";

    static app::AccountingHome& opened(app::AccountingApp& window) {
        // One fixed size for every window: pictures of different sizes would not compare equal.
        window.resize(1200, 900);
        window.show();
        app::AccountingHome& home = *window.home();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !home.loading() && !home.busy() && home.books().business; }, 20000));
        return home;
    }
    // A button of the vehicles page as the user sees it.
    static QPushButton* shownButton(const app::AccountingApp& window, const char* name) {
        QWidget* page = window.home()->vehiclesPage();
        if (!page) return nullptr;
        // Several buttons may share a name, so the first visible one is taken rather than the
        // first found.
        for (QPushButton* button : page->findChildren<QPushButton*>(name))
            if (button->isVisible()) return button;
        return nullptr;
    }
    // The car's card on the vehicles page.
    static bool openCard(app::AccountingApp& window) {
        window.home()->openVehicles();
        // Looks the list up anew on every call, as the page may appear only while waiting. It
        // counts as ready when it is visible and has a row, so index(0, 0) below is valid.
        const auto list = [&]() -> QListView* {
            QWidget* page = window.home()->vehiclesPage();
            auto* found = page ? page->findChild<QListView*>("vehicles-list") : nullptr;
            return found && found->isVisible() && found->model()->rowCount() > 0 ? found : nullptr;
        };
        if (!QTest::qWaitFor([&] { return list() != nullptr; }, 20000)) {
            // On a timeout the texts on the page go into the failure, to tell what was showing
            // instead of the list.
            ADD_FAILURE() << shownTexts(window.home()->vehiclesPage()).join('\n').toStdString();
            return false;
        }
        // As the keyboard opens it: the first row, then Enter.
        list()->setFocus();
        list()->setCurrentIndex(list()->model()->index(0, 0));
        QTest::keyClick(list(), Qt::Key_Return);
        return QTest::qWaitFor([&] { return shownButton(window, "vehicle-back") != nullptr; }, 20000);
    }
    static Shown shownAfter(app::AccountingApp& window) {
        Shown shown;
        // The card has to be read before closePage, because only visible labels are collected.
        shown.card = shownTexts(window.home()->vehiclesPage()->findChild<QWidget*>("vehicle-figures"));
        app::AccountingHome& home = *window.home();
        home.closePage();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !home.busy(); }, 20000));
        // Events still pending, such as repaints, are handled before the pictures are taken.
        QApplication::processEvents();
        shown.dashboard = dashboardDrawn(window);
        return shown;
    }
};

TEST_F(VehicleSaveFigures, AfterASaleWithATradeInEveryPlaceShowsWhatAFreshOpeningShows) {
    Shown afterSave;
    std::size_t entriesAfterSave = 0;
    {
        app::AccountingApp window;
        app::AccountingHome& home = opened(window);
        ASSERT_TRUE(openCard(window));
        QPushButton* sell = shownButton(window, "vehicle-op-sale");
        ASSERT_NE(sell, nullptr);
        bool filled = false;
        // The handler is set before the click that opens the form, and the check of filled right
        // after the click relies on it having run by then.
        onNextDialog([&](QDialog& form) {
            const auto type = [&form](const char* key, const char* text) {
                auto* field = form.findChild<QLineEdit*>(QString("vehicle-field-") + key);
                ASSERT_NE(field, nullptr) << key;
                field->setText(QString::fromUtf8(text));
            };
            type("description", "Venda do Corolla");
            type("amount", "1300000");
            type("contact", "Cliente Tanaka");
            form.findChild<QCheckBox*>("vehicle-trade-in")->setChecked(true);
            type("tradeName", "March 2015");
            type("tradeValue", "200000");
            // Stays false if the dialog never came, which the assertion after the click reports.
            filled = true;
            form.findChild<QPushButton*>("vehicle-form-save")->click();
        });
        sell->click();
        ASSERT_TRUE(filled);
        // The card shows the sale, and the books held took it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return shownTexts(window.home()->vehiclesPage()->findChild<QWidget*>("vehicle-figures")).join('\n').contains("Vendas / serviços: ¥ 1.300.000"); },
            20000))
            << shownTexts(window.home()->vehiclesPage()->findChild<QWidget*>("vehicle-figures")).join('\n').toStdString();
        // The card may show the sale before the work is over, so the books are read only once the
        // home is no longer busy.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy(); }, 20000));
        entriesAfterSave = home.books().entries.size();
        ASSERT_EQ(home.books().mark, home.ledger()->changeMark()) << "the books held stand for the store as it is";
        afterSave = shownAfter(window);
    }
    EXPECT_EQ(entriesAfterSave, 4u) << "the rent, the purchase, the sale and the trade-in's purchase";

    // A fresh opening reads everything from the disk.
    app::AccountingApp window;
    app::AccountingHome& home = opened(window);
    EXPECT_EQ(home.books().entries.size(), entriesAfterSave);
    // Taken before openCard, while the home still shows its dashboard; the first window needed
    // closePage to get back to it.
    const std::vector<QImage> freshDashboard = dashboardDrawn(window);
    ASSERT_TRUE(openCard(window));
    const Shown fresh{shownTexts(window.home()->vehiclesPage()->findChild<QWidget*>("vehicle-figures")), freshDashboard};
    EXPECT_EQ(afterSave.card.join('\n').toStdString(), fresh.card.join('\n').toStdString());
    // An assertion, since the loop uses the same index on both lists.
    ASSERT_EQ(afterSave.dashboard.size(), fresh.dashboard.size());
    for (std::size_t i = 0; i < fresh.dashboard.size(); ++i) {
        // Two null images compare equal, so without this check a part missing from both windows
        // would pass.
        EXPECT_FALSE(fresh.dashboard[i].isNull());
        EXPECT_TRUE(afterSave.dashboard[i] == fresh.dashboard[i]) << "the dashboard draws other figures, part " << i;
    }
    home.closePage();
}

} // namespace
