/*
 * Checks the finance statement as a document model, before it becomes PDF bytes: page, headings,
 * the tables of balances, statement and credit operations, and the file name. The fixture fills
 * one FinanceStatementInput whose accounts and rows are printed as given, while balances, settled
 * amounts and problems come from the book it points to. Small helpers reduce the document to plain
 * strings so that whole tables can be compared at once. Tests alter the input or the language and
 * build the document anew.
 */
#include "app/books/finance_statement_pdf.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/i18n/app_language.h"
#include "core/errors.h"
#include "support/money_records.h"

namespace app {
namespace {

const std::string kFinanceStatementPdfBank = idOf("conta", 1);
const std::string kFinanceStatementPdfCash = idOf("conta", 2);
const std::string kLate = idOf("conta", 3);

// The hour defaults to noon, so records without a time stay clear of day and period limits. Those
// that test a limit or open an account state their time.
core::DateTime at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    return core::DateTime::local(year, month, day, hour, minute, second);
}

// Tables and spacers are skipped, so the result holds only headings, notes and problem lines, in
// document order.
std::vector<std::string> texts(const pdf::Document& doc) {
    std::vector<std::string> out;
    for (const auto& block : doc.blocks)
        if (const auto* p = std::get_if<pdf::Paragraph>(&block)) out.push_back(p->text);
    return out;
}

// The pointers refer to blocks inside the document and own nothing. The document must outlive
// them, but the returned vector need not, which is why a test can keep a reference taken from a
// temporary one.
std::vector<const pdf::Table*> tables(const pdf::Document& doc) {
    std::vector<const pdf::Table*> out;
    for (const auto& block : doc.blocks)
        if (const auto* t = std::get_if<pdf::Table>(&block)) out.push_back(t);
    return out;
}

std::vector<std::string> titles(const pdf::Table& table) {
    std::vector<std::string> out;
    for (const auto& column : table.columns) out.push_back(column.title);
    return out;
}

std::vector<std::string> cells(const pdf::Table& table, std::size_t row) {
    std::vector<std::string> out;
    // at() throws for a row that does not exist, so a missing row ends in a reported failure and
    // not in an invalid read.
    for (const auto& cell : table.rows.at(row)) out.push_back(cell.text);
    return out;
}

bool figures(const pdf::Cell& cell) { return cell.face == pdf::Face::figures; }

class FinanceStatementPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
        AppLanguage::select("pt");

        // The card purchase on credit is paid twice over: it is left with
        // nothing to settle, never a negative remainder, and the book reports it.
        const Entry sale = entryOf(1, "Venda a prazo", 30000, true, at(2026, 3, 1), kFinanceStatementPdfBank, false);
        // This entry and the fee below stand one second apart on either side of the new year,
        // which pins down exactly where the balance of 2026 ends.
        const Entry rent = entryOf(2, "Aluguel", 8000, false, at(2026, 12, 31, 23, 59, 59), kFinanceStatementPdfBank);
        const Entry lateFee = entryOf(3, "Tarifa de janeiro", 700, false, at(2027, 1, 1, 0, 0, 0), kFinanceStatementPdfBank);
        const Entry supplies = entryOf(4, "Material", 5000, false, at(2026, 6, 1), kFinanceStatementPdfCash, false);
        const Entry loose = entryOf(5, "Sem conta", 900, true, at(2026, 5, 1), std::nullopt);
        entries = {sale, rent, lateFee, supplies, loose};
        book = FinanceBook({accountOf(kFinanceStatementPdfBank, "Banco Azul", AccountKind::bank, 10000, at(2026, 1, 1, 0)),
                            accountOf(kFinanceStatementPdfCash, "Caixa", AccountKind::cash, 0, at(2026, 1, 1, 0)),
                            accountOf(kLate, "Conta nova", AccountKind::digital, 4000, at(2027, 1, 1, 0))},
                           {settlementOf(1, sale, 12000, at(2026, 4, 1), kFinanceStatementPdfBank),
                            settlementOf(2, supplies, 3000, at(2026, 7, 1), kFinanceStatementPdfCash),
                            settlementOf(3, supplies, 2500, at(2026, 8, 1), kFinanceStatementPdfCash),
                            transferOf(4, kFinanceStatementPdfBank, kFinanceStatementPdfCash, 1500, at(2026, 9, 1))},
                           entries);
        // No month and an empty account: the whole year and all accounts. Tests that need another
        // filter replace it.
        input.filter = {2026, std::nullopt, ""};
        input.accounts = book.accounts();
        input.entries = entries;
        // These rows are written by hand and do not match the book's movements one for one, so the
        // statement table can only come from them. The second is dated after the third, which
        // shows that the document keeps the given order, and its text begins with a yen sign to
        // challenge the choice of typeface.
        input.rows = {{12000, false, at(2026, 4, 1), "r1", std::nullopt, "Recebimento · Venda a prazo"},
                      {-8000, false, at(2026, 12, 31, 23, 59, 59), "r2", std::nullopt, "¥ 8.000 de aluguel"},
                      {1500, true, at(2026, 9, 1), "r3", std::nullopt, "Transferência"}};
        // A plain pointer to the fixture's own member, which stays valid for the whole test. A
        // test that points it elsewhere must keep that book alive until the document is built.
        input.book = &book;
    }
    void TearDown() override { AppLanguage::select("pt"); }

    std::vector<Entry> entries;
    FinanceBook book;
    FinanceStatementInput input;
};

TEST_F(FinanceStatementPdfTest, WholeYearDocumentInOrder) {
    // The table follows the screen's order of accounts, not its own.
    std::reverse(input.accounts.begin(), input.accounts.end());
    const pdf::Document doc = financeStatementDocument(input);
    // Wider than high, so the page lies landscape.
    EXPECT_GT(doc.page.width, doc.page.height);
    EXPECT_NEAR(doc.page.width, 841.89, 1e-6);
    EXPECT_NEAR(doc.page.margin, 56.69, 1e-6);
    EXPECT_TRUE(doc.runningHeader.empty());
    EXPECT_FALSE(doc.pageNumbers);

    const auto problems = book.problems();
    // Supplies of 5,000 received settlements of 3,000 and 2,500. That excess is the one problem,
    // and its text is expected below as the last paragraph.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(texts(doc), (std::vector<std::string>{
                              "Tolvek · Contas e pagamentos · 2026",
                              "Modo: Uso comercial · 事業用 · Todas as contas",
                              "Saldos até 31/12/2026. Sem conta não integra saldos individuais.",
                              "Extrato da conta · Transferências entre contas não são receitas ou despesas.",
                              "Operações a prazo · Saldo atual a quitar (não é uma apuração fiscal)",
                              problems[0],
                          }));
    EXPECT_EQ(doc.title, "Tolvek · Contas e pagamentos · 2026");

    // Each section heading follows a 12-point gap; the book's problems close the document.
    for (std::size_t b = 0; b < doc.blocks.size(); ++b) {
        const auto* p = std::get_if<pdf::Paragraph>(&doc.blocks[b]);
        // rfind with position 0 tests only the start of the text. Should no paragraph match, the
        // loop would check nothing, but the exact list of texts above already guarantees both
        // headings.
        if (!p || (p->text.rfind("Extrato", 0) != 0 && p->text.rfind("Operações", 0) != 0)) continue;
        SCOPED_TRACE(p->text);
        ASSERT_GT(b, 0u);
        const auto* gap = std::get_if<pdf::Spacer>(&doc.blocks[b - 1]);
        ASSERT_NE(gap, nullptr);
        EXPECT_DOUBLE_EQ(gap->height, 12);
    }
    ASSERT_TRUE(std::holds_alternative<pdf::Paragraph>(doc.blocks.back()));
    EXPECT_EQ(std::get<pdf::Paragraph>(doc.blocks.back()).text, problems[0]);

    const auto all = tables(doc);
    ASSERT_EQ(all.size(), 3u);
    const pdf::Table& balances = *all[0];
    EXPECT_EQ(titles(balances), (std::vector<std::string>{"Conta", "Tipo", "Saldo ¥"}));
    // The balances expected below can be followed by hand. The bank has 10,000 + 12,000 received -
    // 8,000 rent - 1,500 transferred = 12,500. The cash has 0 - 3,000 - 2,500 + 1,500 = -4,000.
    // The sale on credit adds only what was received, not its full 30,000.
    ASSERT_EQ(balances.rows.size(), 3u);
    // Through the last second of the year: the rent of 31/12 23:59:59 counts,
    // the fee of 01/01 does not, nor the opening of an account opened later.
    EXPECT_EQ(cells(balances, 0), (std::vector<std::string>{"Conta nova", "Carteira digital · PayPay e similares", "¥ 0"}));
    EXPECT_EQ(cells(balances, 1), (std::vector<std::string>{"Caixa", "Dinheiro", "-¥ 4.000"}));
    EXPECT_EQ(cells(balances, 2), (std::vector<std::string>{"Banco Azul", "Banco / cartão de débito", "¥ 12.500"}));

    const pdf::Table& statement = *all[1];
    EXPECT_EQ(titles(statement), (std::vector<std::string>{"Data", "Descrição", "Movimento ¥"}));
    ASSERT_EQ(statement.rows.size(), 3u);
    EXPECT_EQ(cells(statement, 0), (std::vector<std::string>{"01/04/2026", "Recebimento · Venda a prazo", "¥ 12.000"}));
    EXPECT_EQ(cells(statement, 1), (std::vector<std::string>{"31/12/2026", "¥ 8.000 de aluguel", "-¥ 8.000"}));
    EXPECT_EQ(cells(statement, 2), (std::vector<std::string>{"01/09/2026", "Transferência", "¥ 1.500"}));

    const pdf::Table& credit = *all[2];
    EXPECT_EQ(titles(credit), (std::vector<std::string>{"Operação", "Tipo", "Total ¥", "Quitado ¥", "Falta ¥"}));
    ASSERT_EQ(credit.rows.size(), 2u);
    // 30,000 less the 12,000 received leaves 18,000. In the next row 5,500 settled against 5,000
    // would give -500, and the remainder stops at 0.
    EXPECT_EQ(cells(credit, 0), (std::vector<std::string>{"Venda a prazo", "Receber", "¥ 30.000", "¥ 12.000", "¥ 18.000"}));
    EXPECT_EQ(cells(credit, 1), (std::vector<std::string>{"Material", "Pagar", "¥ 5.000", "¥ 5.500", "¥ 0"}));

    // Figures: the third column always, later ones when they hold an amount;
    // a description that happens to start with the yen sign keeps the text face.
    for (const auto* table : all) {
        for (const auto& row : table->rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                SCOPED_TRACE(row[c].text);
                // The expected face depends only on the column. In these tables the third column
                // and later ones hold amounts, so one condition covers all three.
                EXPECT_EQ(figures(row[c]), c >= 2);
            }
        }
    }
    // Negative amounts in the document use the ASCII hyphen and never U+2212, which the account
    // cards on the page do use. Sharing one formatter between the two would break one of them.
    for (const auto* table : all)
        for (const auto& row : table->rows)
            for (const auto& cell : row) EXPECT_EQ(cell.text.find("\u2212"), std::string::npos) << cell.text;
}

TEST_F(FinanceStatementPdfTest, PeriodAndAccountFilters) {
    struct Case {
        int year;
        std::optional<int> month;
        std::string account;
        std::string title;
        std::string scope;
        std::string end;
        std::string bank;
        std::string late;
        std::string file;
    };
    // The bank's balance follows the period alone. It is 10,000 at the end of March, and 22,000 in
    // April after the 12,000 received. By February 2028 it is the 12,500 of 2026 less the fee of
    // 700, so 11,800. The account opened in 2027 shows 0 until then and 4,000 afterwards. The
    // unassigned filter and an unknown account share the same label.
    const std::vector<Case> cases{
        {2026, 3, "", "2026 / 3", "Todas as contas", "31/03/2026", "¥ 10.000", "¥ 0", "Tolvek-contas-2026-3.pdf"},
        {2026, 4, kFinanceStatementPdfCash, "2026 / 4", "Caixa", "30/04/2026", "¥ 22.000", "¥ 0", "Tolvek-contas-2026-4.pdf"},
        {2028, 2, kUnassignedAccounts, "2028 / 2", "Conta não informada", "29/02/2028", "¥ 11.800", "¥ 4.000",
         "Tolvek-contas-2028-2.pdf"},
        {2026, std::nullopt, idOf("conta", 99), "2026", "Conta não informada", "31/12/2026", "¥ 12.500", "¥ 0",
         "Tolvek-contas-2026-ano.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Only the filter changes between cases; the rows are supplied by the caller and stay as
        // they are, so these checks look at the headings, balances and file name.
        input.filter = FinanceFilter{c.year, c.month, c.account};
        const pdf::Document doc = financeStatementDocument(input);
        const auto paragraphs = texts(doc);
        ASSERT_GE(paragraphs.size(), 3u);
        EXPECT_EQ(paragraphs[0], "Tolvek · Contas e pagamentos · " + c.title);
        EXPECT_EQ(paragraphs[1], "Modo: Uso comercial · 事業用 · " + c.scope);
        EXPECT_EQ(paragraphs[2], "Saldos até " + c.end + ". Sem conta não integra saldos individuais.");
        // Every account is listed whatever the account filter.
        const pdf::Table& balances = *tables(doc)[0];
        ASSERT_EQ(balances.rows.size(), 3u);
        // Rows 0 and 2 are the bank and the later account, because here the accounts keep the
        // book's order.
        EXPECT_EQ(balances.rows[0][2].text, c.bank);
        EXPECT_EQ(balances.rows[2][2].text, c.late);
        EXPECT_EQ(financeStatementFileName(input.filter), c.file);
    }
}

TEST_F(FinanceStatementPdfTest, JapaneseTextsDatesAndFigures) {
    // The language is chosen before the document is built, since its texts are fixed at that
    // point. TearDown returns to Portuguese.
    AppLanguage::select("ja");
    const pdf::Document doc = financeStatementDocument(input);
    const auto paragraphs = texts(doc);
    ASSERT_GE(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[0], "Tolvek · 口座と支払い · 2026");
    EXPECT_EQ(paragraphs[1], "モード: 事業用 · すべての口座");
    EXPECT_NE(paragraphs[2].find("2026年12月31日"), std::string::npos) << paragraphs[2];
    const auto all = tables(doc);
    EXPECT_EQ(titles(*all[0]), (std::vector<std::string>{"口座", "種類", "残高 ¥"}));
    EXPECT_EQ(cells(*all[0], 1), (std::vector<std::string>{"Caixa", "現金", "-¥ 4,000"}));
    // Date and amount follow the language, with commas for thousands, but the description is the
    // user's own text and keeps its Portuguese form, dots included.
    EXPECT_EQ(cells(*all[1], 1), (std::vector<std::string>{"2026年12月31日", "¥ 8.000 de aluguel", "-¥ 8,000"}));
    EXPECT_EQ(cells(*all[2], 0)[1], "受取");
    EXPECT_EQ(cells(*all[2], 1)[1], "支払");
    // The word for a whole year is translated in the file name too, so that name depends on the
    // selected language.
    EXPECT_EQ(financeStatementFileName(input.filter), "Tolvek-contas-2026-年間.pdf");
}

TEST_F(FinanceStatementPdfTest, LongUnbrokenTextsGetSoftHyphens) {
    const std::string softHyphen = "\u00AD";
    // One long run without spaces, so a narrow column has no place to break it unless one is
    // added.
    const std::string reference = "PIXREF2026031500000001234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    input.rows = {{-100, false, at(2026, 5, 1), "r1", std::nullopt, "Quitação · " + reference},
                  {100, false, at(2026, 5, 2), "r2", std::nullopt, "Venda ao balcão 株式会社山田商店部品仕入れ一式"}};
    const pdf::Document doc = financeStatementDocument(input);
    const pdf::Table& statement = *tables(doc)[1];
    const std::string broken = statement.rows[0][1].text;
    std::string joined = broken;
    // Taking out every soft hyphen must give back the exact text: breaking may only insert marks,
    // not drop or change a character. Here at is a position in the string and hides the helper of
    // the same name.
    for (auto at = joined.find(softHyphen); at != std::string::npos; at = joined.find(softHyphen)) joined.erase(at, softHyphen.size());
    EXPECT_EQ(joined, "Quitação · " + reference);
    std::size_t run = 0, longest = 0;
    // Counting starts at the reference, after the words before it. The reference is ASCII, so each
    // byte counted is one character.
    for (std::size_t i = broken.find(reference.substr(0, 6)); i < broken.size(); ++i) {
        // A soft hyphen takes two bytes in UTF-8. It resets the run, and the index moves by one
        // byte less than its length because the loop adds the last one.
        if (broken.compare(i, softHyphen.size(), softHyphen) == 0) run = 0, i += softHyphen.size() - 1;
        else longest = std::max(longest, ++run);
    }
    EXPECT_LE(longest, 20u);
    // The lower limit rules out breaks after every few letters. It also fails if the reference was
    // not found, since the loop then never runs and longest stays 0.
    EXPECT_GE(longest, 10u);
    // Words and Japanese text already break by themselves.
    EXPECT_EQ(statement.rows[1][1].text, "Venda ao balcão 株式会社山田商店部品仕入れ一式");
}

TEST_F(FinanceStatementPdfTest, QuietBookEndsWithTheEmptyCreditTable) {
    // This book must stay alive until the last document from it is built, as the input holds only
    // its address.
    const FinanceBook quiet({accountOf(kFinanceStatementPdfBank, "Banco Azul", AccountKind::bank, 500, at(2026, 1, 1, 0))}, {}, {});
    input.book = &quiet;
    input.accounts = quiet.accounts();
    input.entries = {};
    input.rows = {};
    const pdf::Document doc = financeStatementDocument(input);
    const auto all = tables(doc);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(cells(*all[0], 0)[2], "¥ 500");
    EXPECT_TRUE(all[1]->rows.empty());
    // Sections without data keep their table with its column titles, so the layout does not depend
    // on the content.
    EXPECT_TRUE(all[2]->rows.empty());
    EXPECT_EQ(all[2]->columns.size(), 5u);
    ASSERT_TRUE(std::holds_alternative<pdf::Table>(doc.blocks.back()));
    // Comparing addresses shows that the last block is the credit table itself and not merely an
    // equal one. With no problems to report, nothing may follow it.
    EXPECT_EQ(&std::get<pdf::Table>(doc.blocks.back()), all[2]);

    // The book is required. Without one the call has to throw an ArgumentError and must not read
    // through the null pointer.
    input.book = nullptr;
    EXPECT_THROW(financeStatementDocument(input), core::ArgumentError);
}

} // namespace
} // namespace app
