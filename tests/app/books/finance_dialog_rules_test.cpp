/*
 * Checks the rules behind the finance dialogs: what an amount field lets through, how its text
 * becomes yen, and how drafts become the account and movement records to save. Typed text passes
 * the formatters first, which tolerate some unfinished input, and is judged strictly when it is
 * read as a number. Bad input shows up either as an optional message for the form or as a Refusal
 * thrown while a record is built. The settlement tests build a small book from one entry and its
 * movements and ask which amount to propose next.
 */
#include "app/books/finance_dialog_rules.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "support/money_records.h"

namespace app {
namespace {

core::DateTime dayFinanceDialogRules(int year, int month, int d) { return core::DateTime::local(year, month, d); }

// Puts the caret after the last character, as after typing or pasting at the end of the field.
EditingValue typed(const std::u16string& text) { return EditingValue::atEnd(text); }

class FinanceDialogRulesTest : public ::testing::Test {
protected:
    void SetUp() override { AppLanguage::select("pt"); }
};

TEST_F(FinanceDialogRulesTest, AmountFieldKeepsOnlyWhatAWholeNumberNeeds) {
    const std::u16string full(13, u'9');
    struct Case {
        const char* name;
        bool allowSign;
        EditingValue before;
        EditingValue after;
        std::u16string shown;
        int caret;
    };
    // The limit is 13 characters and the sign counts towards it, so a signed paste keeps the minus
    // and 12 digits. The caret moves with the text: in "12a3" it stands after the letter, at 3,
    // and dropping the letter brings it to 2. A minus in the middle is let through here; wholeYen
    // refuses "12-3" later.
    const std::vector<Case> cases = {
        {"letters dropped", false, typed(u"12"), EditingValue::collapsed(u"12a3", 3), u"123", 2},
        {"minus dropped when unsigned", false, typed(u""), typed(u"-45"), u"45", 2},
        {"minus anywhere when signed", true, typed(u"12"), typed(u"12-3"), u"12-3", 4},
        {"full-width digits become ASCII", false, typed(u""), typed(u"\uFF11\uFF12\uFF13"), u"123", 3},
        {"full field ignores one more digit", false, typed(full), typed(full + u"1"), full, 13},
        {"paste cut to the limit", true, typed(u""), typed(u"-" + std::u16string(20, u'9')),
         u"-" + std::u16string(12, u'9'), 13},
    };
    const Formatters unsigned_ = amountFormatters(false);
    const Formatters signed_ = amountFormatters(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditingValue shown = applyFormatters(c.allowSign ? signed_ : unsigned_, c.before, c.after);
        EXPECT_EQ(shown.text, c.shown);
        EXPECT_EQ(shown.selectionBase, c.caret);
        EXPECT_EQ(shown.selectionExtent, c.caret);
    }

    EditingValue composing = typed(u"12\uFF41");
    // Marks the third character, a full-width letter, as still being composed. The same letter
    // would be filtered out once the composition ended.
    composing.composingStart = 2;
    composing.composingEnd = 3;
    EXPECT_EQ(applyFormatters(unsigned_, typed(u"12"), composing).text, u"12\uFF41")
        << "nothing is filtered while the input method composes";
}

TEST_F(FinanceDialogRulesTest, WholeYenReadsSignedWholeNumbersOnly) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // The two 64-bit limits are read exactly and one step beyond either gives no value instead of
    // wrapping round. A sign alone, spaces and decimals are refused, while leading zeros and a
    // plus sign are accepted.
    const std::vector<Case> cases = {
        {"0", 0},
        {"000120", 120},
        {"-999999999999", -999'999'999'999},
        {"+5", 5},
        {"9223372036854775807", max},
        {"-9223372036854775808", min},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12-3", std::nullopt},
        {" 12", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wholeYen(c.text), c.value);
        // The form message and the parser must agree: text that yields no number has a message,
        // and text that yields one has none.
        EXPECT_EQ(amountProblem(c.text).has_value(), !c.value.has_value());
    }
    EXPECT_EQ(amountProblem("-").value_or(""), "Informe um valor inteiro em ienes.");
}

TEST_F(FinanceDialogRulesTest, FormMessagesAndSaveFailures) {
    EXPECT_EQ(accountNameProblem(" \t ").value_or(""), "Informe o nome.");
    EXPECT_FALSE(accountNameProblem(" Caixa "));
    EXPECT_EQ(accountChoiceProblem(std::nullopt).value_or(""), "Selecione uma conta.");
    // An empty id counts as no choice, just like a missing one.
    EXPECT_EQ(accountChoiceProblem(std::string()).value_or(""), "Selecione uma conta.");
    EXPECT_FALSE(accountChoiceProblem(idOf("conta", 1)));

    // A Refusal carries wording meant for the user and is shown as it is. The other errors hold
    // technical text, such as a path, and are replaced by one general message.
    EXPECT_EQ(saveFailureMessage(Refusal("Confira os dados da conta.")), "Confira os dados da conta.");
    EXPECT_EQ(saveFailureMessage(core::FormatException("Invalid base64 text")), kSaveFailed);
    EXPECT_EQ(saveFailureMessage(core::FileSystemException("disk full", "/x")), kSaveFailed);
    EXPECT_EQ(saveFailureMessage(core::ArgumentError("bad id", "x")), kSaveFailed);
}

TEST_F(FinanceDialogRulesTest, NewAccountDefaultsToABusinessBankAccountOfThisYear) {
    const AccountDraft draft = newAccountDraft(idOf("conta", 7), core::DateTime::utc(2027, 12, 31, 16));
    EXPECT_EQ(initialOpeningText(draft), "0");
    EXPECT_EQ(initialAccountName(std::nullopt), "");
    // The untouched opening text "0" goes through the same path as typed text, so the defaults
    // must be savable without any edit to that field.
    const MoneyAccount account = accountToSave(draft, "  Banco Sakura ", initialOpeningText(draft));
    EXPECT_EQ(account.id, idOf("conta", 7));
    EXPECT_EQ(account.name, "Banco Sakura");
    EXPECT_EQ(account.kind, AccountKind::bank);
    EXPECT_EQ(account.usage, Usage::commercial);
    // 16:00 UTC on 31 December is already 2028 in Tokyo.
    EXPECT_EQ(account.openingDate, dayFinanceDialogRules(2028, 1, 1));
    EXPECT_EQ(account.opening, 0);
    EXPECT_FALSE(account.shared);
    EXPECT_FALSE(account.archived);
    EXPECT_TRUE(account.csvColumns.empty());

    AccountDraft card = draft;
    card.kind = AccountKind::credit;
    EXPECT_EQ(accountToSave(card, "Cartão", "-45000").opening, -45'000);
    EXPECT_EQ(accountToSave(card, "Cartão", "-999999999999").opening, -999'999'999'999);
    // A lone minus can stand in the signed field while someone types, so building the record has
    // to refuse it.
    EXPECT_THROW(accountToSave(card, "Cartão", "-"), app::Refusal);
}

TEST_F(FinanceDialogRulesTest, EditedAccountKeepsEverythingButNameAndFlags) {
    MoneyAccount stored;
    stored.id = idOf("conta", 3);
    stored.name = "Caixa";
    stored.kind = AccountKind::digital;
    stored.usage = Usage::personal;
    stored.openingDate = dayFinanceDialogRules(2025, 4, 1);
    stored.opening = 12'345;
    // Column choices are not shown in the draft checks below, but they must come through the edit
    // unchanged; losing them would fail the comparison of the whole record.
    stored.csvColumns = {{"date", "日付"}, {"amount", "金額"}};

    AccountDraft draft = accountDraftOf(stored);
    EXPECT_FALSE(draft.isNew);
    draft.archived = true;
    draft.shared = true;
    const MoneyAccount saved = accountToSave(draft, initialAccountName(stored) + " 2", initialOpeningText(draft));
    // The expected record starts as a copy of the stored one, so any field other than the name and
    // the two flags that changes on the way makes the test fail.
    MoneyAccount expected = stored;
    expected.name = "Caixa 2";
    expected.archived = true;
    expected.shared = true;
    EXPECT_EQ(saved, expected);

    const std::string summary = accountOpeningSummary(draft);
    EXPECT_NE(summary.find("Carteira digital · PayPay e similares\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("01/04/2025"), std::string::npos) << summary;
}

Entry onCredit(std::int64_t amount, int parts, bool income = false) {
    Entry entry;
    entry.id = idOf("lancamento", 1);
    entry.description = "Compra de estoque";
    entry.amount = amount;
    entry.isIncome = income;
    entry.date = dayFinanceDialogRules(2026, 1, 10);
    // Personal on purpose: a settlement must take its mode from the entry, and a business default
    // would show up as a difference.
    entry.usage = Usage::personal;
    entry.cashMovement = false;
    entry.dueDates = monthlyDueDates(dayFinanceDialogRules(2026, 2, 10), parts);
    return entry;
}

// Mode and direction are copied from the entry and entryId links the two, so the book can count
// the movement towards that entry.
MoneyMovement paid(int n, const Entry& entry, std::int64_t amount) {
    MoneyMovement movement;
    movement.id = idOf("movimento", n);
    movement.accountId = idOf("conta", 1);
    movement.entryId = entry.id;
    movement.amount = amount;
    movement.date = dayFinanceDialogRules(2026, 2, 1);
    movement.usage = entry.usage;
    movement.isIncome = entry.isIncome;
    return movement;
}

TEST_F(FinanceDialogRulesTest, ProposesTheOpenPartOfTheFirstOpenInstalment) {
    const Entry entry = onCredit(30'000, 3);
    struct Case {
        const char* name;
        std::vector<std::int64_t> settled;
        std::int64_t proposed;
    };
    // Three parts of 10,000 are filled in order. With 12,000 settled, the first part is full and
    // 2,000 went into the second, which leaves 8,000 to propose. Settlements of 4,000 and 6,000
    // fill the first part together, so the whole second part comes next.
    const std::vector<Case> cases = {
        {"nothing settled", {}, 10'000},
        {"first part and some of the second", {12'000}, 8'000},
        {"two settlements fill the first part", {4'000, 6'000}, 10'000},
        {"everything settled", {30'000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MoneyMovement> movements;
        // The number is taken from the size before the movement is added, so ids start at 1 and do
        // not repeat within a case.
        for (std::int64_t amount : c.settled) movements.push_back(paid(static_cast<int>(movements.size()) + 1, entry, amount));
        const FinanceBook book({}, movements, {entry});
        EXPECT_EQ(proposedSettlement(book, entry), c.proposed);
    }

    // Settlements beyond the amount leave nothing open and propose nothing.
    const FinanceBook over({}, {paid(1, entry, 40'000)}, {entry});
    EXPECT_EQ(proposedSettlement(over, entry), 0);
    // Uneven parts: the first carries the extra yen.
    const Entry uneven = onCredit(10'000, 3);
    // 10,000 divided by 3 is 3,333 with 1 yen left over, which makes the first part 3,334.
    EXPECT_EQ(proposedSettlement(FinanceBook({}, {}, {uneven}), uneven), 3'334);
}

TEST_F(FinanceDialogRulesTest, SettlementAndTransferRecords) {
    const Entry sale = onCredit(30'000, 3, true);
    // The empty third value is the other account. A settlement touches one account, so it stays
    // unset until the draft is used again for a transfer.
    MovementDraft draft{idOf("movimento", 9), idOf("conta", 1), std::nullopt, dayFinanceDialogRules(2026, 2, 3)};
    const MoneyMovement settlement = settlementMovement(draft, sale, "8000", "  recibo 12 ");
    EXPECT_EQ(settlement.id, draft.id);
    EXPECT_EQ(settlement.accountId, idOf("conta", 1));
    EXPECT_FALSE(settlement.otherAccountId);
    EXPECT_EQ(settlement.entryId, sale.id);
    EXPECT_EQ(settlement.amount, 8'000);
    EXPECT_EQ(settlement.date, dayFinanceDialogRules(2026, 2, 3));
    EXPECT_EQ(settlement.usage, Usage::personal) << "the operation's mode";
    // The direction comes from the sale, since the draft holds no such choice.
    EXPECT_TRUE(settlement.isIncome);
    EXPECT_EQ(settlement.note, "recibo 12");
    EXPECT_FALSE(settlement.reconciled);
    EXPECT_THROW(settlementMovement(draft, sale, "", ""), app::Refusal);
    EXPECT_EQ(settlementTitle(sale), std::string("Registrar recebimento"));
    EXPECT_EQ(settlementTitle(onCredit(1, 1)), std::string("Registrar pagamento"));

    // The second account turns the same draft into a transfer: it moves money between two
    // accounts, belongs to no entry and is not income.
    draft.otherAccountId = idOf("conta", 2);
    const MoneyMovement transfer = transferMovement(draft, Usage::commercial, "20000", "");
    EXPECT_EQ(transfer.accountId, idOf("conta", 1));
    EXPECT_EQ(transfer.otherAccountId, idOf("conta", 2));
    EXPECT_FALSE(transfer.entryId);
    EXPECT_EQ(transfer.amount, 20'000);
    EXPECT_EQ(transfer.usage, Usage::commercial);
    EXPECT_FALSE(transfer.isIncome);
    EXPECT_EQ(transfer.note, "");
    // Both records pass the record checks the store applies.
    EXPECT_EQ(MoneyMovement::fromJson(settlement.toJson()), settlement);
    EXPECT_EQ(MoneyMovement::fromJson(transfer.toJson()), transfer);
}

} // namespace
} // namespace app
