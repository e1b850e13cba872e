/*
 * Checks the state kept by the finance page: the chosen tab and statement filter, the opened
 * operations, and whether the page is busy. The state starts from a usage, a moment that supplies
 * the first year and month, and a flag for being busy from the start. Picks change the filter, and
 * statementFilterChoices then turns that filter and the current book into drop-down lists, each
 * with the index of its current item. Setting a new book replaces the data but leaves what the
 * user opened.
 */
#include "app/books/finance_page_state.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "support/money_records.h"

namespace app {

// GoogleTest finds PrintTo through argument-dependent lookup, so it stands in app itself. Inside
// the unnamed namespace below that lookup would miss it, and a failed comparison would no longer
// print the choice readably.
void PrintTo(const FilterChoice& choice, std::ostream* out) {
    *out << "{" << choice.label << ", " << choice.number << ", " << choice.id << "}";
}

namespace {

const std::string kStateBank = idOf("conta", 1);
const std::string kStateHome = idOf("conta", 2);
const std::string kStateGone = idOf("conta", 99);

class FinancePageStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
        AppLanguage::select("pt");
    }
    void TearDown() override { AppLanguage::select("pt"); }

    static FinanceBook book() {
        const core::DateTime opened = core::DateTime::local(2025, 1, 1, 0);
        MoneyAccount home = accountOf(kStateHome, "Carteira da casa", AccountKind::cash, 0, opened);
        // Personal and not shared, so the wallet must be missing from the accounts offered in
        // commercial mode.
        home.usage = Usage::personal;
        // 42 UTF-16 units: the drop-down shows 39 and an ellipsis.
        return FinanceBook({accountOf(kStateBank, "Banco da oficina com um nome bem comprido.", AccountKind::bank, 0, opened),
                            home},
                           {}, {});
    }
};

TEST_F(FinancePageStateTest, TheStatementsDropDownsOfferWhatTheFilterCanNameAndKeepAnAccountThatLeft) {
    FinancePageState state(Usage::commercial, core::DateTime::local(2026, 3, 9, 10), false);
    // The account choices are built from state.book(), so the book has to be set before they are
    // asked for.
    state.setBook(book());
    EXPECT_EQ(state.filter().year, 2026);
    EXPECT_EQ(state.filter().month, 3);

    StatementFilterChoices choices = statementFilterChoices({2026, 2025}, state.book(), Usage::commercial,
                                                            state.filter());
    EXPECT_EQ(choices.years.items, (std::vector<FilterChoice>{{"2026", 2026, ""}, {"2025", 2025, ""}}));
    EXPECT_EQ(choices.years.current, 0);
    // The item for all months comes first with number 0, which makes thirteen items and lets the
    // index equal the month number: March is at 3.
    ASSERT_EQ(choices.months.items.size(), 13u);
    EXPECT_EQ(choices.months.items.front(), (FilterChoice{"Todos", 0, ""}));
    EXPECT_EQ(choices.months.items[12], (FilterChoice{"12月", 12, ""}));
    EXPECT_EQ(choices.months.current, 3);
    // The personal wallet is not the business's.
    EXPECT_EQ(choices.accounts.items,
              (std::vector<FilterChoice>{{"Todas as contas", 0, ""},
                                         {"Sem conta atribuída", 0, kUnassignedAccounts},
                                         {"Banco da oficina com um nome bem compri\u2026", 0, kStateBank}}));
    EXPECT_EQ(choices.accounts.current, 0);

    // The picks act on one shared state and add up from case to case, so their order matters. The
    // third case expects year index 1 and month 0 only because the second chose them. The lambdas
    // hold the state by reference and run inside the loop, not while the table is built.
    struct Case {
        const char* what;
        std::function<void()> pick;
        int year, month, account;
        std::size_t accounts;
    } cases[] = {
        {"a year outside the list", [&] { state.pickYear(2019); }, 0, 3, 0, 3},
        {"the older year, the whole of it", [&] { state.pickYear(2025), state.pickMonth(0); }, 1, 0, 0, 3},
        {"an account's card", [&] { state.showAccount(kStateBank); }, 1, 0, 2, 3},
        {"an account that left the book", [&] { state.pickAccount(kStateGone); }, 1, 0, 3, 4},
    };
    for (const Case& c : cases) {
        c.pick();
        choices = statementFilterChoices({2026, 2025}, state.book(), Usage::commercial, state.filter());
        EXPECT_EQ(choices.years.current, c.year) << c.what;
        EXPECT_EQ(choices.months.current, c.month) << c.what;
        EXPECT_EQ(choices.accounts.current, c.account) << c.what;
        EXPECT_EQ(choices.accounts.items.size(), c.accounts) << c.what;
    }
    // Still the choices of the last case. The missing account is appended as a fourth item with
    // the fallback label and its own id, so the drop-down can show the filter that is really in
    // force.
    EXPECT_EQ(choices.accounts.items.back(), (FilterChoice{"Conta não informada", 0, kStateGone}));
    EXPECT_EQ(state.filter().account, kStateGone) << "the filter is kept, not reset to every account";
}

TEST_F(FinancePageStateTest, ACardsClickOpensItsStatementAndOnlyRealTabsAreTaken) {
    FinancePageState state(Usage::commercial, core::DateTime::local(2026, 3, 9, 10), false);
    EXPECT_EQ(state.tab(), FinancePageState::accountsTab);
    // A refused tab returns false and must leave the current one untouched, for numbers below and
    // above the range alike.
    EXPECT_FALSE(state.setTab(3));
    EXPECT_FALSE(state.setTab(-1));
    EXPECT_EQ(state.tab(), FinancePageState::accountsTab);
    EXPECT_TRUE(state.setTab(FinancePageState::operationsTab));
    // One call changes both the tab and the account filter, whichever tab was open before.
    state.showAccount(kStateBank);
    EXPECT_EQ(state.tab(), FinancePageState::statementTab);
    EXPECT_EQ(state.filter().account, kStateBank);
}

TEST_F(FinancePageStateTest, BusyIsAnnouncedOnceEachTimeItChanges) {
    // Being busy has two sources: the runner, which starts busy here because of the last argument,
    // and the page's own work, passed in at each call. busyChange answers only when the
    // combination differs from what was last announced, and it remembers that answer.
    FinancePageState state(Usage::commercial, core::DateTime::local(2026, 3, 9, 10), true);
    EXPECT_EQ(state.busyChange(false), std::nullopt) << "busy from the start, already known";
    state.setRunnerBusy(false);
    EXPECT_EQ(state.busyChange(true), std::nullopt) << "still working out what it shows";
    EXPECT_EQ(state.busyChange(false), false);
    EXPECT_EQ(state.busyChange(false), std::nullopt);
    state.setRunnerBusy(true);
    // Asking busy() must not use up the change: the next call still has to announce it.
    EXPECT_TRUE(state.busy(false));
    EXPECT_EQ(state.busyChange(false), true);
}

TEST_F(FinancePageStateTest, OpenedOperationsStayOpenOverANewBook) {
    FinancePageState state(Usage::commercial, core::DateTime::local(2026, 3, 9, 10), false);
    state.setOperationOpen("a", true);
    state.setOperationOpen("b", true);
    state.setOperationOpen("a", false);
    // The open operations are kept by id apart from the book, so the new book, which does not even
    // contain "b", must not clear them.
    state.setBook(book());
    EXPECT_EQ(state.openOperations(), (std::set<std::string>{"b"}));
}

} // namespace
} // namespace app
