// The declaration's review marks in the history of the real home, over a
// real data folder: worked out off the UI thread, shown when they arrive.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/declaration/etax_profile_input.h"
#include "app/home/ui/history_model.h"
#include "app/home/ui/history_view.h"
#include "app/i18n/app_language.h"
#include "entry_test_support.h"
#include "support/qt_app.h"

namespace {

// The id is left alone here; addEntry returns the stored entry with its id. The date lies in 2026,
// the year the reviews below are made for.
app::Entry bookEntry(const std::string& description, bool income, std::int64_t amount,
                     std::optional<std::string> key) {
    app::Entry e;
    e.description = description;
    e.isIncome = income;
    e.amount = amount;
    e.category = std::move(key);
    e.date = core::DateTime::local(2026, 5, 10, 12);
    return e;
}

// The review starts with the one id its record names. The declaration's check then runs off the UI
// thread and adds the wage, 50,000 booked as 給料賃金 against a draft whose employee detail does not
// account for it, and gives each marked entry a reason. The sale is classified and must stay
// unmarked.
TEST(HistoryReviewMarks, TheDeclarationsReasonsMarkTheEntriesWhenReady) {
    qtApp();
    app::AppLanguage::select("pt");
    EntryDataRoot root;
    // Filled before the home is made, so the opening reads all three entries and no refresh is
    // needed.
    app::Ledger ledger(root.folder());
    ledger.saveBusiness({"Oficina Sol", std::nullopt, app::Usage::commercial});
    const std::string pen = ledger.addEntry(bookEntry("Caneta", false, 1'200, std::nullopt)).id;
    const std::string wage = ledger.addEntry(bookEntry("Salário Ana", false, 50'000, "給料賃金")).id;
    ledger.addEntry(bookEntry("Venda", true, 90'000, "売上（収入）金額"));

    app::AccountingHome home;
    home.resize(1200, 900);
    home.show();
    ASSERT_TRUE(waitOpened(home));
    ASSERT_TRUE(waitEntries(home, 3));
    // The history view is made when its section is chosen, so findChild can find it only from here
    // on.
    home.chooseSection(1);
    auto* history = home.findChild<app::HistoryView*>();
    ASSERT_NE(history, nullptr);

    // The declaration hands back a review naming one entry; the history shows
    // it at once and the declaration's own reasons follow.
    const core::Json draft = {{"input", app::newFiscalInput({}, "Oficina Sol", true)}, {"scope_confirmed", true}};
    app::HomeSelection selection = home.selection();
    history->setReview(app::startReview(selection, app::ReviewRecord{draft, {pen}, true, 2026}));
    home.session().setSelection(selection);
    // The event loop has not turned since setReview, so this is still the record's own list.
    EXPECT_EQ(history->review().pendingIds, (std::set<std::string>{pen}));

    ASSERT_TRUE(QTest::qWaitFor([&] { return history->review().pendingIds.size() == 2; }, 10000));
    EXPECT_EQ(history->review().pendingIds, (std::set<std::string>{pen, wage}));
    auto* count = history->findChild<QLabel*>("history-review-count");
    ASSERT_TRUE(QTest::qWaitFor([&] { return count->text() == "Lançamentos pendentes: 2"; }, 5000));

    std::map<std::string, std::string> reasons;
    // The map is keyed by id, so row order does not matter, and comparing it whole also shows that
    // the sale is not listed.
    for (int row = 0; row < history->model()->rowCount(); ++row) {
        const app::HistoryRowText text = history->model()->rowText(row);
        EXPECT_TRUE(text.pending);
        reasons[history->model()->entryAt(row)->id] = text.pendingReason;
    }
    EXPECT_EQ(reasons, (std::map<std::string, std::string>{
                           {pen, "Falta a classificação fiscal (区分) deste lançamento. Escolha uma opção no campo destacado."},
                           {wage, "Este salário não bate com o detalhe por funcionário da declaração. Confira em "
                                  "Funcionários / Arubaito / Pāto."}}));

    // Classifying the entry takes it out at the next reading of the books.
    app::Entry classified = *home.books().entries.begin();
    for (const auto& entry : home.books().entries) {
        if (entry.id == pen) classified = entry;
    }
    classified.category = "消耗品費";
    ledger.updateEntry(classified);
    // The review is not set again: reading the books anew is enough to drop the entry.
    home.refreshAccounting();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->review().pendingIds == std::set<std::string>{wage}; }, 10000));
}

// Three reviews are set one after another without a turn of the event loop, so the first one's
// worker can finish after its review has ended. Its result must then be dropped. The reasons tell
// them apart: the salary draft would ask for another profile, the empty draft leaves the missing
// classification.
TEST(HistoryReviewMarks, ReasonsOfAReviewThatEndedNeverApply) {
    qtApp();
    app::AppLanguage::select("pt");
    EntryDataRoot root;
    app::Ledger ledger(root.folder());
    ledger.saveBusiness({"Oficina Sol", std::nullopt, app::Usage::commercial});
    const std::string pen = ledger.addEntry(bookEntry("Caneta", false, 1'200, std::nullopt)).id;
    app::AccountingHome home;
    home.resize(1200, 900);
    home.show();
    ASSERT_TRUE(waitOpened(home));
    ASSERT_TRUE(waitEntries(home, 1));
    home.chooseSection(1);
    auto* history = home.findChild<app::HistoryView*>();
    ASSERT_NE(history, nullptr);

    app::HomeSelection selection = home.selection();
    // The first review's salary-only draft would mark the entry as needing another profile.
    core::Json salaryOnly = {{"input", app::newFiscalInput({}, "Oficina Sol", true)}};
    salaryOnly["input"]["declaration_kind"] = "salary";
    history->setReview(app::startReview(selection, app::ReviewRecord{salaryOnly, {pen}, false, 2026}));
    ASSERT_TRUE(history->reviewMarksRunning());
    // An empty review ends the running one at once, without waiting for its worker.
    history->setReview(app::HistoryReview{});
    EXPECT_FALSE(history->reviewMarksRunning());
    // Another review begun at once gets its own reasons, not the first one's.
    history->setReview(app::startReview(selection, app::ReviewRecord{core::Json::object(), {pen}, false, 2026}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history->reviewMarksRunning(); }, 10000));
    EXPECT_EQ(history->review().pendingIds, (std::set<std::string>{pen}));
    EXPECT_EQ(history->review().reasons.at(pen), app::EntryGap::classification);
}

} // namespace
