// The entry editor, each field given the values a user may type or paste:
// nothing throws out of a handler, and the dialog either saves what it can
// read or stays open saying why.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/books/ui/entry_edit_dialog.h"
#include "app/books/ui/finance_dialogs.h"
#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "support/data_root.h"
#include "support/hostile_input.h"
#include "support/money_records.h"
#include "support/qt_app.h"

namespace {

TEST(HostileInput, TheEntryEditorTakesOrRefusesEveryValue) {
    qtApp();
    app::AppLanguage::select("pt");
    QWidget parent;
    app::Entry entry;
    entry.id = "lancamento-0123456789abcdef0123456789abcdef.json";
    entry.description = "Conta de luz";
    entry.amount = 8000;
    entry.date = core::DateTime::local(2026, 3, 10, 14, 25);
    entry.category = "水道光熱費";
    // Filled by the save handler across both passes and checked once at the end.
    std::vector<app::Entry> saved;
    HostileLog log;
    // The same entry is edited in both modes, since the editor takes commercial as an argument.
    // The entry itself is not changed between passes.
    for (const bool commercial : {false, true}) {
        hostilePass(commercial ? "entry editor (commercial)" : "entry editor", [&] {
            app::editEntry(
                &parent, {}, {}, commercial, {"Mercado Sato"}, entry, std::nullopt,
                [&saved](const app::Entry& edited, const std::function<void(const std::optional<std::string>&)>& answer) {
                    saved.push_back(edited);
                    // Answering without an error text tells the dialog that the save went through;
                    // the handler only records the entry, so no store is involved.
                    answer(std::nullopt);
                },
                {"Tepco"});
        }, log, {true, true, {}});
    }
    log.print();
    // One record of typed fields for each of the two passes; fewer would mean that a pass never
    // reached the editor's fields.
    EXPECT_EQ(log.fields.size(), 2u);
    // What was saved is a whole amount the books hold.
    for (const app::Entry& edited : saved) EXPECT_LE(edited.amount, 999'999'999'999) << edited.amount;
    EXPECT_EQ(log.failedEvents, 0);
}

// The accounts screen's dialogs, saved with Return and dismissed with
// Escape: a value they cannot take keeps the dialog open with the text
// typed and says why; what they save is an amount the books hold.
TEST(HostileInput, TheFinanceDialogsTakeOrRefuseEveryValueAndKeepWhatWasTyped) {
    qtApp();
    app::AppLanguage::select("pt");
    // Must come before Ledger::open, which takes no path, so that the store opens in the temporary
    // folder.
    TempDataRoot root{"finance-hostile"};
    std::optional<app::Ledger> store{app::Ledger::open()};
    app::Ledger& ledger = *store;
    app::FinanceBook book;
    // After a save the runner rereads the finance book and only then calls shown, so the next
    // dialog works on current records. The book is assigned in place, which keeps the pointer held
    // by the context valid.
    app::BackgroundRunner runner{store,
                                 [&](std::function<void()> shown) {
                                     book = ledger.readFinance();
                                     shown();
                                 },
                                 {}};
    const app::MoneyAccount bank = app::accountOf(app::Ledger::newFinanceId("conta"), "Banco Sakura",
                                                  app::AccountKind::bank, 0, core::DateTime::local(2025, 1, 1));
    ledger.saveAccount(bank);
    // A second account gives the transfer dialog somewhere to send money. Both open in 2025,
    // before the entries of 2026.
    ledger.saveAccount(app::accountOf(app::Ledger::newFinanceId("conta"), "Caixa", app::AccountKind::cash, 0,
                                      core::DateTime::local(2025, 1, 1)));
    // On credit, with two due dates set below, so that the settlement dialog has an open amount to
    // work on.
    app::Entry credit = app::entryOf(0, "Compra de estoque", 50000, false, core::DateTime::local(2026, 1, 10),
                                     std::nullopt, false);
    credit.dueDates = app::monthlyDueDates(core::DateTime::local(2026, 2, 10), 2);
    // Keeps the record that the ledger returns, since the dialog must be given the entry as
    // stored.
    credit = ledger.addEntry(credit);
    const app::Entry cash = ledger.addEntry(app::entryOf(0, "Material de escritório", 3000, false,
                                                         core::DateTime::local(2026, 1, 12), std::nullopt));
    // The records above were written directly, not through the runner, so the book has to be read
    // once by hand.
    book = ledger.readFinance();
    const app::FinanceContext context{nullptr, &runner, &book, app::Usage::commercial};
    const HostileChecks checks{true, true, {}};
    const TranslationTables tables;
    // Runs the five dialogs in one language. Both languages share the same store, so what the
    // Portuguese pass saves is still there for the Japanese one.
    const auto pass = [&](const char* language) {
        app::AppLanguage::select(language);
        HostileLog log;
        hostilePass("new account", [&] { app::editAccount(context, std::nullopt); }, log, checks);
        hostilePass("account", [&] { app::editAccount(context, bank); }, log, checks);
        hostilePass("settlement", [&] { app::settleEntry(context, credit); }, log, checks);
        hostilePass("transfer", [&] { app::transferBetweenAccounts(context); }, log, checks);
        hostilePass("entry account", [&] { app::assignEntryAccount(context, cash); }, log, checks);
        // Lets background saves finish before the log is returned and the language changes.
        finishWorkers();
        return log;
    };
    const HostileLog log = pass("pt");
    const HostileLog japanese = pass("ja");
    app::AppLanguage::select("pt");
    log.print();
    // Five dialogs but four records of fields, as assigning an account offers only a choice.
    EXPECT_EQ(log.fields.size(), 4u) << "the entry's account is chosen, not typed";
    // Each dialog is opened once for every hostile value, so a dialog that failed to appear lowers
    // the count.
    EXPECT_EQ(log.dialogs, static_cast<int>(5 * hostileValues().size())) << "every dialog was met";
    expectTranslated(log, japanese);
    for (const app::MoneyAccount& account : ledger.readFinance().accounts()) {
        EXPECT_LE(account.opening, 999'999'999'999) << account.name;
    }
    for (const app::MoneyMovement& movement : ledger.readFinance().movements()) {
        EXPECT_GT(movement.amount, 0);
        EXPECT_LE(movement.amount, 999'999'999'999);
    }
    EXPECT_EQ(log.failedEvents + japanese.failedEvents, 0);
}

} // namespace
