// Prepare and its fiscal figures, each field given the values a user may
// type or paste, then saved: nothing throws out of a handler, and what is
// stored is a whole amount the books hold.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/reports/ui/fiscal_details.h"
#include "app/reports/ui/tax_preparation.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "app/reports/report_entries.h"
#include "support/data_root.h"
#include "support/hostile_input.h"
#include "support/qt_app.h"

namespace app {
namespace {

template <class Screen>
bool settledOnce(Screen& screen) {
    QSignalSpy spy(&screen, &Screen::settled);
    return spy.wait(20000);
}

struct HostileStore {
    TempDataRoot root{"report-hostile"};
    std::optional<Ledger> ledger = Ledger::open();
    BackgroundRunner runner{ledger, {}, {}};
    PageContext context() { return PageContext{&ledger, &runner, {}}; }
};

TEST(HostileInput, PrepareAndTheFiscalFiguresTakeOrRefuseEveryValue) {
    qtApp();
    AppLanguage::select("pt");
    HostileStore store;
    store.ledger->addEntry(test::bookEntry(true, 500'000, "売上（収入）金額", 2026));
    store.ledger->addEntry(test::bookEntry(false, 120'000, "仕入金額", 2026));
    HostileLog log;
    {
        QDialog dialog;
        auto* screen = new TaxPreparation(dialog, {}, 2026, Business{"Oficina Sol"}, store.context(), {});
        (new QVBoxLayout(&dialog))->addWidget(screen);
        dialog.resize(900, 900);
        dialog.show();
        ASSERT_TRUE(settledOnce(*screen));
        hostileForm("prepare", *screen, screen->findChild<QPushButton*>("preparation-save"), log, [screen] {
            finishWorkers();
            EXPECT_TRUE(QTest::qWaitFor([screen] { return !screen->busy(); }, 20000));
        });
    }
    {
        FiscalDetails screen(store.context(), 2026, {}, std::nullopt, std::nullopt, 0);
        screen.resize(900, 900);
        screen.show();
        ASSERT_TRUE(settledOnce(screen));
        hostileForm("fiscal figures", screen, screen.findChild<QPushButton*>("fiscal-save"), log, [&screen] {
            finishWorkers();
            EXPECT_TRUE(QTest::qWaitFor([&screen] { return !screen.busy(); }, 20000));
        });
    }
    log.print();
    EXPECT_EQ(log.fields.size(), 2u);
    // What was stored is whole yen within what a figure holds.
    const core::Json stored = store.ledger->readFiscalYear(2026);
    ASSERT_TRUE(stored.is_object());
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!it->is_number()) continue;
        EXPECT_TRUE(it->is_number_integer()) << it.key();
        EXPECT_LE(it->get<double>(), 999'999'999'999'999.0) << it.key();
    }
    EXPECT_EQ(log.failedEvents, 0);
}

} // namespace
} // namespace app
