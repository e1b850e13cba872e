/*
 * Drives PreparationState as the Prepare screen would: figures are planned, worked out and handed
 * back under a key, stored values are taken in, lines are typed, and the state then says what may
 * be reviewed, saved or put out. The Preparation helper stands in for the screen and its worker by
 * running the work at once on the same thread. The last test reads from a real Ledger in a
 * temporary folder instead. The language is shared by the whole process and is part of what makes
 * figures current, so the helper sets it for each state it builds.
 */
#include "app/reports/preparation_state.h"

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "core/crypto.h"
#include "report_entries.h"

namespace app {

// GoogleTest looks this function up through the argument's namespace, so it has to stand in app
// itself, not in the unnamed namespace below. With it a failed comparison of check lines prints
// their texts.
void PrintTo(const CheckLine& line, std::ostream* out) {
    *out << line.name << ": " << line.text << (line.warns ? " (warns)" : "");
}

namespace {

namespace fs = std::filesystem;
using L = DeclarationLine;
using test::bookEntry;

// Holds a state together with a count of the figures it has released. The release callback
// captures this, so an instance must stay where it was built and not be copied or moved.
struct Preparation {
    explicit Preparation(std::vector<Entry> entries, int year = 2025, TaxRegime regime = TaxRegime::white,
                         bool store = true)
        : state(EntryList(std::move(entries)), year, Business{"Oficina Sol"}, {}, {}, regime, {}, {},
                [this](PreparationReleased gone) { released += gone.figures ? 1 : 0; },
                [store] { return store; }) {
        // Language is global and one test switches it to Japanese, so each helper selects
        // Portuguese again. The balance check compares Portuguese texts and relies on this.
        AppLanguage::select("pt");
    }
    // The figures of the wanted key, handed in as the screen's worker would.
    void workOutFigures() {
        // Planning comes first because it marks the job as started. A failed ASSERT leaves this
        // method only; the calling test runs on without figures.
        ASSERT_EQ(state.planFigures(), PreparationState::FiguresStep::start);
        state.figuresArrived(state.figuresWork()(), state.wantedKey());
    }
    // Declared before state on purpose: members are built in this order and destroyed in reverse,
    // so the counter exists for as long as the state's callback can run.
    int released = 0;
    PreparationState state;
};

// Income of 900'000 less an expense of 120'000 gives the 780'000 that later tests expect as the
// result. Both entries carry a category, so nothing is left to classify.
std::vector<Entry> classifiedBooks() {
    return {bookEntry(true, 900'000, "売上（収入）金額", 2025), bookEntry(false, 120'000, "消耗品費", 2025)};
}

TEST(PreparationState, TheFiguresAreWorkedOutOncePerPeriodBooksAndLanguage) {
    Preparation preparation(classifiedBooks());
    PreparationState& state = preparation.state;
    using Step = PreparationState::FiguresStep;
    // While the saved values are read the books are about to be replaced.
    state.setReading(true);
    EXPECT_EQ(state.planFigures(), Step::drop);
    state.setReading(false);

    EXPECT_EQ(state.planFigures(), Step::start);
    EXPECT_EQ(state.planFigures(), Step::keep) << "the same request is not started twice";
    EXPECT_TRUE(state.loading());
    // The key is taken before the work is run, as an answer counts as current by the key it is
    // handed in with.
    const FiguresKey first = state.wantedKey();
    state.figuresArrived(state.figuresWork()(), first);
    EXPECT_TRUE(state.figuresCurrent());
    EXPECT_FALSE(state.loading());
    EXPECT_EQ(state.planFigures(), Step::drop);
    EXPECT_EQ(state.summary().value(L::revenueTotal), 900'000);

    // Each change asks for them anew, and an answer for an older key is not
    // taken as current.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"another year", [&] { state.changePeriod(2024, TaxRegime::white); }},
        {"another regime", [&] { state.changePeriod(2024, TaxRegime::blue); }},
        {"books read again", [&] { state.takeBooks({}, {}, EntryList(classifiedBooks()), "mark"); }},
        {"another language", [&] { AppLanguage::select("ja"); }},
    };
    // The changes add up from row to row: the second keeps 2024 and alters the regime alone. The
    // language row does not go through the state, so wantedKey must look the language up when
    // asked.
    for (const auto& [what, change] : changes) {
        const FiguresKey before = state.wantedKey();
        change();
        EXPECT_FALSE(state.figuresCurrent()) << what;
        // This work is fresh but labelled with the key from before the change. The state goes by
        // the label, so planFigures must still answer start afterwards.
        state.figuresArrived(state.figuresWork()(), before);
        EXPECT_FALSE(state.figuresCurrent()) << what << ": an answer for the key before";
        EXPECT_EQ(state.planFigures(), Step::start) << what;
        state.figuresArrived(state.figuresWork()(), state.wantedKey());
        EXPECT_TRUE(state.figuresCurrent()) << what;
    }
    // Puts the process-wide language back for whatever test runs next.
    AppLanguage::select("pt");
    // Each of the four rounds replaces at least the figures that stood before it. The bound is a
    // minimum, so the exact number of releases is left open.
    EXPECT_GE(preparation.released, 4) << "replaced figures go to the release, not the UI thread";
}

TEST(PreparationState, TheSummaryIsMadeAgainOnlyWhenATypedValueChangesIt) {
    Preparation preparation(classifiedBooks());
    PreparationState& state = preparation.state;
    preparation.workOutFigures();
    // Holding the first summary keeps its address in use. A new one therefore cannot land on the
    // same address, and comparing the pointers really tells whether it was made again.
    const std::shared_ptr<const DeclarationSummary> first = state.sharedSummary();
    EXPECT_EQ(state.sharedSummary(), first);
    state.type(L::badDebt, 30'000);
    const std::shared_ptr<const DeclarationSummary> typed = state.sharedSummary();
    EXPECT_NE(typed, first);
    EXPECT_EQ(typed->value(L::badDebt), 30'000);
    EXPECT_EQ(state.sharedSummary(), typed);
}

TEST(PreparationState, ALoadShowsTheRegimeTheYearWasFiledUnderWithThatRegimesValuesUnlessOneWasPicked) {
    // The two badDebt amounts differ so that the value shown tells which regime's keys were read:
    // 11 is white, 22 is blue. capital exists for blue alone and must come out blank under white.
    const core::Json fiscalYear = {
        {"preparation.white.adjustment.badDebt", 11},
        {"preparation.blue.adjustment.badDebt", 22},
        {"preparation.blue.blue.capital", 500},
    };
    struct Case {
        const char* what;
        bool picked;
        std::optional<TaxRegime> filed;
        TaxRegime shown;
        std::int64_t badDebt;
        std::optional<std::int64_t> capital;
    } cases[] = {
        {"filed blue, nothing picked", false, TaxRegime::blue, TaxRegime::blue, 22, 500},
        {"filed blue, white picked", true, TaxRegime::blue, TaxRegime::white, 11, std::nullopt},
        {"no declaration", false, std::nullopt, TaxRegime::white, 11, std::nullopt},
    };
    for (const Case& c : cases) {
        // The picked case starts on blue so that picking white is a real change. In the other
        // cases white is merely the starting regime, which a filed declaration may override.
        Preparation preparation(classifiedBooks(), 2025, c.picked ? TaxRegime::blue : TaxRegime::white);
        PreparationState& state = preparation.state;
        if (c.picked) state.pickPeriod(2025, TaxRegime::white);
        StoredPreparation stored;
        stored.entries = EntryList(classifiedBooks());
        stored.mark = "m1";
        stored.fiscalYear = fiscalYear;
        stored.filed = c.filed;
        // A read for a period no longer shown changes nothing.
        EXPECT_FALSE(state.takeStored(2024, TaxRegime::white, stored)) << c.what;
        EXPECT_TRUE(state.adjustments().empty()) << c.what;
        state.setReading(true);
        // The read is asked for as white in each case, since that is the regime shown at this
        // moment. The first row still ends on blue: the check is against the period at the time of
        // the read, and the filed regime is applied after it.
        ASSERT_TRUE(state.takeStored(2025, TaxRegime::white, stored)) << c.what;
        EXPECT_FALSE(state.reading()) << c.what;
        EXPECT_EQ(state.regime(), c.shown) << c.what;
        EXPECT_EQ(state.adjustment(L::badDebt), c.badDebt) << c.what;
        EXPECT_EQ(state.blueValue("capital"), c.capital) << c.what;
        EXPECT_EQ(state.booksMark(), "m1") << c.what;
        EXPECT_FALSE(state.typedUnsaved()) << c.what << ": what was read is what the store holds";
    }
}

TEST(PreparationState, WhatIsTypedStaysUnsavedUntilTheStoreHoldsItForThatPeriod) {
    Preparation preparation(classifiedBooks());
    PreparationState& state = preparation.state;
    state.setReviewed(true);
    // A typed 0 differs from a line left blank, so it already counts as an unsaved change.
    state.type(L::ownUse, 0);
    EXPECT_FALSE(state.reviewed()) << "a typed value asks for the review again";
    EXPECT_TRUE(state.typedUnsaved());
    // Both calls pass exactly the values on screen, and one part of the period differs in each:
    // first the year, then the regime. Matching values alone must not mark the typed ones as
    // stored.
    state.saved(2024, TaxRegime::white, state.values());
    state.saved(2025, TaxRegime::blue, state.values());
    EXPECT_TRUE(state.typedUnsaved()) << "a save of another period";
    state.saved(2025, TaxRegime::white, state.values());
    EXPECT_FALSE(state.typedUnsaved());
    state.type(L::ownUse, std::nullopt);
    EXPECT_TRUE(state.typedUnsaved()) << "a blanked field differs from the saved 0";
    state.changePeriod(2024, TaxRegime::white);
    EXPECT_FALSE(state.typedUnsaved());
    EXPECT_TRUE(state.adjustments().empty()) << "another period starts blank";

    // The last argument makes the store callback answer false. The typed 5 is then not reported as
    // unsaved, and saving is not offered.
    Preparation storeless(classifiedBooks(), 2025, TaxRegime::white, false);
    storeless.state.type(L::ownUse, 5);
    EXPECT_FALSE(storeless.state.typedUnsaved()) << "without a store nothing is lost by leaving";
    EXPECT_FALSE(storeless.state.maySave());
}

TEST(PreparationState, TheOutputsAndTheWorksheetFollowTheFlagsTheYearAndTheReview) {
    using O = PreparationOutput;
    // The mirror rows ask for neither a review nor classified entries, while the worksheet rows
    // ask for both. No hand-filled line is typed in these cases, so mayOutput goes by the review
    // mark and leaves pending lines to mayReview.
    struct Case {
        const char* what;
        int year;
        bool busy, reading, reviewed, unclassified;
        O output;
        bool may;
    } cases[] = {
        {"the blank form of 2025", 2025, false, false, false, false, O::officialForm, true},
        {"no blank form for 2026", 2026, false, false, false, false, O::officialForm, false},
        {"a mirror while idle", 2026, false, false, false, true, O::whiteMirror, true},
        {"a mirror while busy", 2025, true, false, false, false, O::blueMirror, false},
        {"a mirror while reading", 2025, false, true, false, false, O::whiteMirror, false},
        {"the worksheet before the review", 2025, false, false, false, false, O::worksheet, false},
        {"the worksheet reviewed", 2025, false, false, true, false, O::worksheet, true},
        {"the worksheet with entries to classify", 2025, false, false, true, true, O::worksheet, false},
    };
    for (const Case& c : cases) {
        std::vector<Entry> books = classifiedBooks();
        // The sample entries are dated 2025, so they are moved into the case's year; otherwise the
        // 2026 cases would run over a year without entries.
        for (Entry& entry : books) entry.date = core::DateTime::local(c.year, 6, 15, 12);
        if (c.unclassified) books.push_back(bookEntry(false, 5'000, std::nullopt, c.year));
        Preparation preparation(books, c.year);
        PreparationState& state = preparation.state;
        // Has to come before the flags: while reading is set planFigures answers drop, and the
        // helper's assertion would fail.
        preparation.workOutFigures();
        state.setBusy(c.busy);
        state.setReading(c.reading);
        state.setReviewed(c.reviewed);
        EXPECT_EQ(state.mayOutput(c.output), c.may) << c.what;
    }
}

TEST(PreparationState, TheReviewAndTheWorksheetWaitForEveryLineAndTheWhiteResultShowsOnceReady) {
    Preparation preparation(classifiedBooks());
    PreparationState& state = preparation.state;
    preparation.workOutFigures();
    EXPECT_FALSE(state.mayReview()) << "hand-filled lines still pending";
    EXPECT_EQ(state.whiteResult(), std::nullopt);
    // Zeros are enough: what counts is that each line has been answered. Passing false includes
    // depreciation in the list, so it is answered too.
    for (L line : manualLines(TaxRegime::white, false)) state.type(line, 0);
    EXPECT_TRUE(state.mayReview());
    EXPECT_FALSE(state.mayWorksheet());
    EXPECT_EQ(state.whiteResult(), 780'000);
    EXPECT_EQ(state.fiscalFigures(), std::make_pair(std::optional<std::int64_t>(),
                                                    std::optional<std::int64_t>()))
        << "not before the review";
    state.setReviewed(true);
    EXPECT_TRUE(state.mayWorksheet());
    // Revenue of 900'000 comes first, then the result, 900'000 - 120'000 = 780'000. The white
    // result was visible before the review, but this pair waits for it.
    EXPECT_EQ(state.fiscalFigures(), std::make_pair(std::optional<std::int64_t>(900'000),
                                                    std::optional<std::int64_t>(780'000)));
    // Being busy holds back both actions although the lines are answered and the review mark is
    // set.
    state.setBusy(true);
    EXPECT_FALSE(state.mayWorksheet());
    EXPECT_FALSE(state.mayReview());
}

TEST(PreparationState, TheBalanceChecksSayWhetherBothSidesAgree) {
    Preparation preparation(classifiedBooks(), 2025, TaxRegime::blue);
    PreparationState& state = preparation.state;
    preparation.workOutFigures();
    EXPECT_TRUE(balanceCheckLines(state.blueMirror()).empty()) << "nothing to check while the balance is blank";
    for (L line : manualLines(TaxRegime::blue, false)) state.type(line, 0);
    // These blue values are answered with 0 as well, so the year's result stays at 900'000 -
    // 120'000 = 780'000.
    for (const char* key : {"familySalary", "reversals", "allocations"}) state.type(key, 0);
    // The year's result before the deduction stands on the closing side.
    state.type("asset.cash.closing", 780'000);
    // After this the opening side is shown as 0 against 0 although nothing was typed there.
    state.confirmBlankBalances();
    EXPECT_EQ(balanceCheckLines(state.blueMirror()),
              (std::vector<CheckLine>{
                  {"preparation-balance",
                   "Balanço conferido: os dois lados têm o mesmo total na abertura e no fechamento."},
                  {"preparation-balance-opening", "Abertura · Ativos " + yen(0) + " · Dívidas e capital " + yen(0)},
                  {"preparation-balance-closing",
                   "Fechamento · Ativos " + yen(780'000) + " · Dívidas e capital " + yen(780'000)},
              }));
    // Only the asset side follows the typed cash. The other side stays at the year's 780'000, so
    // the totals now differ by 20'000 and the first line carries the warning flag.
    state.type("asset.cash.closing", 800'000);
    EXPECT_EQ(balanceCheckLines(state.blueMirror()),
              (std::vector<CheckLine>{
                  {"preparation-balance",
                   "Os totais do balanço estão diferentes. Confira contas, capital, retiradas e recursos do titular.",
                   true},
                  {"preparation-balance-opening", "Abertura · Ativos " + yen(0) + " · Dívidas e capital " + yen(0)},
                  {"preparation-balance-closing",
                   "Fechamento · Ativos " + yen(800'000) + " · Dívidas e capital " + yen(780'000)},
              }));
}

// Gives each test a folder name of its own, so runs at the same time do not meet. The test creates
// the folder; its Ledger is a local and is gone before this destructor removes the files. The
// error_code form is used because an exception leaving a destructor would end the process.
class PreparationStore : public ::testing::Test {
protected:
    fs::path root_ = fs::temp_directory_path() / ("preparation-state-" + core::newRandomId());
    ~PreparationStore() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
};

TEST_F(PreparationStore, TheBooksHeldAreTakenWhileTheStoreShowsTheirMarkElseReadAgainWithoutPrivateEntries) {
    fs::create_directories(root_);
    Ledger ledger(root_);
    Entry commercial = bookEntry(true, 70'000, "売上（収入）金額", 2025);
    Entry personal = bookEntry(false, 3'000, std::nullopt, 2025);
    personal.usage = Usage::personal;
    ledger.addEntry(commercial);
    ledger.addEntry(personal);
    ledger.saveFiscalYear(2025, {{"preparation.white.adjustment.ownUse", 4}});

    // The held sale is 1 and the stored one 70'000, so the first amount tells which list was used.
    // The private entry is in both, which shows that it is left out on either path.
    const EntryList held({bookEntry(true, 1, "売上（収入）金額", 2025), personal});
    struct Case {
        const char* what;
        std::string heldMark;
        std::int64_t firstAmount;
    } cases[] = {
        {"the store's mark", ledger.changeMark(), 1},
        {"another mark", "older", 70'000},
        {"no mark", "", 70'000},
    };
    for (const Case& c : cases) {
        const StoredPreparation stored = readStoredPreparation(ledger, 2025, held, c.heldMark);
        ASSERT_EQ(stored.entries.size(), 1u) << c.what << ": the private entry is left out";
        EXPECT_EQ(stored.entries.begin()->amount, c.firstAmount) << c.what;
        EXPECT_EQ(stored.mark, ledger.changeMark()) << c.what;
        // The year's values come from the store in all three cases, even when the held books are
        // kept.
        EXPECT_EQ(readPreparation(stored.fiscalYear, TaxRegime::white).adjustments, (ManualValues{{L::ownUse, 4}}))
            << c.what;
        EXPECT_EQ(stored.filed, std::nullopt) << c.what;
    }
}

} // namespace
} // namespace app
