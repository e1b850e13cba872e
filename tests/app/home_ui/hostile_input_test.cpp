// The home's entry form, each field given the values a user may type or
// paste: nothing throws out of a handler, and each press either saves what
// the form can read or leaves it open saying why.
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/home/ui/accounting_app.h"
#include "app/home/ui/entry_form.h"
#include "app/i18n/app_language.h"
#include "entry_test_support.h"
#include "support/hostile_input.h"
#include "support/qt_app.h"

namespace {

TEST(HostileInput, TheEntryFormOnTheHomeTakesOrRefusesEveryValue) {
    qtApp();
    EntryDataRoot root;
    app::AccountingApp window;
    window.resize(1120, 940);
    window.show();
    app::AccountingHome& home = *window.home();
    ASSERT_TRUE(waitOpened(home));
    app::AppLanguage::select("pt");
    auto* form = home.findChild<app::EntryForm*>();
    ASSERT_NE(form, nullptr);
    HostileLog log;
    hostileForm("entry form", *form, form->findChild<QPushButton*>("entry-save"), log, [&home] {
        finishWorkers();
        EXPECT_TRUE(QTest::qWaitFor([&home] { return !home.busy(); }, 10000));
    });
    log.print();
    EXPECT_EQ(log.fields.size(), 1u);
    // Whatever was saved holds amounts the books can hold.
    for (const app::Entry& entry : home.books().entries) EXPECT_LE(entry.amount, 999'999'999'999) << entry.amount;
    EXPECT_EQ(log.failedEvents, 0);
}

} // namespace
