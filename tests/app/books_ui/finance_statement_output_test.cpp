/*
 * Builds small and large finance books, turns them into statement PDFs and reads the files back
 * with PDF tools to check text, fonts, page size and page flow. A book goes through screenInput,
 * which gathers what the accounts screen would hand over, and then either straight to
 * financeStatementPdf or to deliverFinanceStatement, which prints or saves it. The fixture holds a
 * temporary folder and a two-account book whose balances can be worked out by hand. Language and
 * save chooser are process-wide, so SetUp and TearDown put them back around each test.
 */
#include "app/books/ui/finance_statement_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include "app/books/finance_page_rules.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/pdf_document.h"
#include "app/i18n/app_language.h"
#include "core/errors.h"
#include "support/money_records.h"
#include "support/pdf_tools.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Hour defaults to noon, which keeps a date well away from both ends of its day.
core::DateTime at(int year, int month, int day, int hour = 12) { return core::DateTime::local(year, month, day, hour); }

// The screen's inputs for a book, as the accounts screen takes them.
FinanceStatementInput screenInput(const FinanceBook& book, FinanceFilter filter) {
    FinanceStatementInput input;
    input.filter = filter;
    input.accounts = pageAccounts(book, Usage::commercial);
    input.entries = pageEntries(book, Usage::commercial);
    input.rows = financeStatementRows(book, Usage::commercial, filter);
    // The input keeps a pointer to the book, so the book must outlive it. The tests therefore pass
    // the fixture's member or a named local, not a temporary.
    input.book = &book;
    return input;
}

// A year of a small shop: sales and costs through every account, purchases
// on credit settled in parts, and transfers between the accounts.
FinanceBook busyYear(int movements) {
    const std::vector<MoneyAccount> accounts{
        accountOf(idOf("conta", 1), "Banco Yucho · conta corrente da empresa", AccountKind::bank, 1'250'000),
        accountOf(idOf("conta", 2), "Caixa da loja", AccountKind::cash, 30'000),
        accountOf(idOf("conta", 3), "PayPay 事業用", AccountKind::digital, 0),
        accountOf(idOf("conta", 4), "Cartão Rakuten", AccountKind::credit, 0),
    };
    const std::vector<std::string> descriptions{
        "Venda de peças usadas",
        "株式会社山田商店 部品仕入れ（ブレーキパッド・オイルフィルター一式）",
        "Conserto de funilaria e pintura do para-choque traseiro de um cliente da vizinhança, com peças originais",
        "Gasolina",
        "電気代 2026年分",
        "Aluguel da oficina · 事務所家賃",
        "Serviço de guincho",
        "PIXREF20260315000000012345678901234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZFIM",
        "ﾌﾘｺﾐ ﾔﾏﾀﾞｼﾖｳﾃﾝ ｶ)ﾀﾅｶｼﾞﾄﾞｳｼｬｺｳｷﾞﾖｳ",
    };
    // Entries and movements are gathered apart and joined only in the FinanceBook constructor; a
    // settlement refers to its purchase through the entry given to settlementOf.
    std::vector<Entry> entries;
    std::vector<MoneyMovement> moves;
    // A fixed seed makes repeated runs of a build produce the same book, so a failure can be
    // reproduced.
    unsigned seed = 7;
    // Steps a linear congruential generator, relying on unsigned wrap-around, and returns 24 bits
    // from above the lowest eight, because the low bits of such a generator repeat in short
    // cycles.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    int lines = 0;
    // Runs on the number of lines made, not on n. Twenty values of n give 21 lines, since n = 10
    // adds one and n = 20 adds two; 400 lines are reached at n = 381. A two-part purchase at the
    // end can overshoot the target by one.
    for (int n = 1; lines < movements; ++n) {
        // Days stop at 28 so that the date exists in every month, February included; hours fall
        // between 6 and 20.
        const core::DateTime date = at(2026, 1 + static_cast<int>(next() % 12), 1 + static_cast<int>(next() % 28),
                                       6 + static_cast<int>(next() % 15));
        // Only the first three accounts are drawn. The card, at index 3, is left for the purchase
        // added after the loop.
        const auto& account = accounts[next() % 3].id;
        const auto& description = descriptions[next() % descriptions.size()];
        // Ordinary amounts run from 100 to 400,099. Every 97th is scaled by 997, up to
        // 398,799,103, so the columns also have to hold wide figures.
        const std::int64_t amount = 100 + static_cast<std::int64_t>(next() % 400'000) * (n % 97 == 0 ? 997 : 1);
        switch (n % 10) {
        case 0: { // a purchase on credit, paid in two parts
            Entry entry = entryOf(n, description, amount, false, date, account, false);
            // Ids n * 2 and n * 2 + 1 keep movements distinct across iterations, because each n
            // owns its own pair; transfers use the even one too.
            moves.push_back(settlementOf(n * 2, entry, amount / 2, date, account));
            // Only every second purchase gets its other part, so the rest stay half open in the
            // credit table. Subtracting the first half keeps odd amounts exact: 101 splits into 50
            // and 51.
            if (n % 20 == 0) moves.push_back(settlementOf(n * 2 + 1, entry, amount - amount / 2, date, accounts[0].id));
            lines += static_cast<int>(n % 20 == 0) + 1;
            entries.push_back(std::move(entry));
            break;
        }
        case 5:
            // Money leaves the bank for the cash box or the digital account, so source and target
            // differ.
            moves.push_back(transferOf(n * 2, accounts[0].id, accounts[1 + next() % 2].id, amount, date));
            ++lines;
            break;
        default:
            // Every third n here is a sale at three times the drawn amount with a fixed
            // description; the drawn description goes only to costs.
            entries.push_back(n % 3 == 0 ? entryOf(n, "Venda de serviço de oficina", amount * 3, true, date, account)
                                         : entryOf(n, description, amount, false, date, account));
            ++lines;
        }
    }
    // What a book may hold before the other device's records arrive, and a
    // card purchase on credit settled from the bank.
    entries.push_back(entryOf(900001, "Compra de ferramentas", 45'000, false, at(2026, 6, 2), idOf("conta", 77)));
    Entry card = entryOf(900002, "Pneus 4 unidades", 88'000, false, at(2026, 7, 3), accounts[3].id, false);
    // The settlement is 90,000 against a purchase of 88,000, so the book also holds an entry paid
    // beyond its amount.
    moves.push_back(settlementOf(900003, card, 90'000, at(2026, 8, 3), accounts[0].id));
    entries.push_back(std::move(card));
    return FinanceBook(accounts, moves, entries);
}

// Fixture for the output tests: one Qt application, Portuguese as the starting language, a private
// folder for the files and a small book for February 2026.
class FinanceStatementOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // A fatal assertion, since every file the tests write goes into this folder.
        ASSERT_TRUE(dir_.isValid());
        AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
        AppLanguage::select("pt");
        const MoneyAccount bank = accountOf(idOf("conta", 1), "Banco Azul", AccountKind::bank, 10'000);
        const MoneyAccount cash = accountOf(idOf("conta", 2), "Caixa", AccountKind::cash, 0);
        // Bought on credit, so the 5,000 moves no cash on 10 February. The settlement of 4,000 on
        // the 20th takes the cash account from 0 to -4,000 and leaves 1,000 owed, while the sale
        // lifts the bank from 10,000 to 12,000.
        const Entry supplies = entryOf(1, "Material de escritório", 5'000, false, at(2026, 2, 10), cash.id, false);
        const Entry sale = entryOf(2, "Venda ao balcão", 2'000, true, at(2026, 2, 11), bank.id);
        book_ = FinanceBook({bank, cash}, {settlementOf(1, supplies, 4'000, at(2026, 2, 20), cash.id)},
                            {supplies, sale});
    }
    void TearDown() override {
        AppLanguage::select("pt");
        // The choosers set by tests capture their locals by reference, so none may stay installed
        // once the test body has returned.
        setSaveLocationChooser({});
    }

    QString write(const QByteArray& pdf, const QString& name = "statement.pdf") { return writePdf(dir_, pdf, name); }
    // Normalising to NFKC lets compatibility characters that come back from the PDF compare equal
    // to the ordinary ones in the expected strings.
    std::string text(const QString& path, int page = 0) { return nfkc(pdfText(path, page)); }
    std::string info(const QString& path) { return runTool("pdfinfo", {path}); }
    bool landscapeA4(const QString& path) {
        // A4 is 297 by 210 mm, which at 72 points to the inch is 841.89 by 595.28. One point of
        // slack absorbs rounding, and a portrait page fails because the sides are compared in
        // order.
        const auto [width, height] = pdfPageSize(path);
        return std::abs(width - 841.89) < 1 && std::abs(height - 595.28) < 1;
    }

    QTemporaryDir dir_;
    FinanceBook book_;
};

TEST_F(FinanceStatementOutputTest, RenderedStatementReadsBackInEachLanguage) {
    struct Case {
        const char* language;
        std::vector<std::string> expected;
    };
    // Both cases read the same figures; what changes is the wording, the date form and the
    // thousands separator, a dot in Portuguese and a comma in Japanese.
    const std::vector<Case> cases{
        {"pt",
         {"Tolvek · Contas e pagamentos · 2026 / 2", "Modo: Uso comercial · 事業用 · Todas as contas", "Saldos até 28/02/2026",
          "-¥ 4.000", "¥ 12.000", "Extrato da conta", "Operações a prazo", "Material de escritório", "¥ 1.000"}},
        {"ja",
         {"Tolvek · 口座と支払い · 2026 / 2", "すべての口座", "2026年2月28日", "-¥ 4,000", "¥ 12,000", "口座明細",
          "掛け取引", "残額 ¥", "2026年2月11日"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        AppLanguage::select(c.language);
        const QString path = write(financeStatementPdf(screenInput(book_, {2026, 2, ""})));
        EXPECT_EQ(pdfPages(path), 1);
        EXPECT_TRUE(landscapeA4(path)) << info(path);

        const std::string all = text(path);
        for (const auto& expected : c.expected) EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
        // NFKC leaves U+2212 as it is, so this still detects one after normalisation; negative
        // figures must use the plain hyphen, as in the expected -¥ 4.000.
        EXPECT_EQ(all.find("\u2212"), std::string::npos) << "figures face has no true minus";

        const std::string fonts = runTool("pdffonts", {path});
        const std::vector<std::string> rows = pdfFontRows(fonts);
        for (const std::string& row : rows) EXPECT_TRUE(fontEmbedded(row)) << row;
        // Also keeps the embedding loop above from passing on an empty font list.
        EXPECT_GE(rows.size(), 2u) << fonts;
        // Searched as a substring, because an embedded subset carries a prefix before the font's
        // name.
        EXPECT_NE(fonts.find("LiberationSans-Bold"), std::string::npos) << fonts;
    }
}

TEST_F(FinanceStatementOutputTest, LongYearFlowsOverPagesWithEveryLineOnce) {
    const FinanceBook year = busyYear(400);
    const FinanceStatementInput input = screenInput(year, {2026, std::nullopt, ""});
    // The size checks here and on the page count are fatal: with a short statement, the page-flow
    // checks below would prove nothing.
    ASSERT_GE(input.rows.size(), 300u);
    const QString path = write(financeStatementPdf(input));
    const int pageCount = pdfPages(path);
    ASSERT_GT(pageCount, 5);

    // The statement's header stands on every page from the first until the
    // statement ends, the credit table's on every page from there to the last.
    std::string all;
    std::vector<bool> statementPages, creditPages;
    for (int page = 1; page <= pageCount; ++page) {
        const std::string onPage = text(path, page);
        statementPages.push_back(onPage.find("Movimento ¥") != std::string::npos);
        creditPages.push_back(onPage.find("Falta ¥") != std::string::npos);
        all += onPage;
    }
    EXPECT_TRUE(statementPages.front());
    EXPECT_TRUE(creditPages.back());
    // The vectors count from 0, so index page is the page after the one numbered page. The
    // comparisons on bool forbid a header from returning: the statement's may only go from true to
    // false, the credit table's only from false to true. One page may carry both.
    for (int page = 1; page < pageCount; ++page) {
        SCOPED_TRACE(page + 1);
        EXPECT_TRUE(statementPages[page] || creditPages[page]);
        EXPECT_LE(statementPages[page], statementPages[page - 1]);
        EXPECT_GE(creditPages[page], creditPages[page - 1]);
    }
    EXPECT_EQ(count(all, "Operações a prazo"), 1u);
    // The expected count comes from the input: one for each statement row whose text holds the
    // word, plus one for each credit purchase of that name, which has its own line in the credit
    // table. A row lost or repeated at a page break changes the total.
    EXPECT_EQ(count(all, "Gasolina"), [&] {
        std::size_t n = 0;
        for (const auto& row : input.rows) n += row.text.find("Gasolina") != std::string::npos;
        for (const auto& entry : input.entries) n += !entry.cashMovement && entry.description == "Gasolina";
        return n;
    }());
    EXPECT_NE(text(path, 1).find("Banco Yucho"), std::string::npos);
}

TEST_F(FinanceStatementOutputTest, PrintingHandsThePdfToThePrinterUnderItsFileName) {
    QString job;
    bool accept = true;
    const QString out = dir_.filePath("printed.pdf");
    PrintServices services;
    // Stands in for the print dialog. It notes the job name before deciding, and when accepting it
    // prints into a PDF file, so no real printer is needed.
    services.printPdf = [&](const QByteArray& pdf, const QString& jobName, QWidget*) {
        job = jobName;
        if (!accept) return false;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        printer.setDocName(jobName);
        printPdfTo(pdf, printer);
        return true;
    };
    // A whole year is named "ano" in the file name, where a single month gives its number; the
    // chosen account does not show in it.
    const auto input = screenInput(book_, {2026, std::nullopt, idOf("conta", 2)});
    EXPECT_TRUE(deliverFinanceStatement(input, true, nullptr, services));
    EXPECT_EQ(job.toStdString(), "Tolvek-contas-2026-ano.pdf");
    EXPECT_EQ(pdfPages(out), 1);
    EXPECT_TRUE(landscapeA4(out)) << info(out);

    accept = false;
    // Removes the first run's file, so that its absence afterwards shows the refused job wrote
    // nothing.
    QFile::remove(out);
    EXPECT_FALSE(deliverFinanceStatement(input, true, nullptr, services));
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(FinanceStatementOutputTest, SavingProposesTheNameAndCompletesTheExtension) {
    const std::filesystem::path folder = dir_.path().toStdString();
    struct Case {
        std::optional<std::filesystem::path> chosen;
        std::optional<std::filesystem::path> written;
    };
    // The extension is added unless the name already ends in it, in either letter case. It is
    // appended rather than swapped in, so contas.pdf.old becomes contas.pdf.old.pdf.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt},
        {folder / "extrato", folder / "extrato.pdf"},
        {folder / "Extrato.PDF", folder / "Extrato.PDF"},
        {folder / "contas.pdf.old", folder / "contas.pdf.old.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen ? c.chosen->string() : "cancelled");
        // Empties the folder between cases, so that the counts below see only the current case's
        // file.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::string proposed;
        std::vector<FileTypeGroup> offered;
        setSaveLocationChooser([&](const std::string& name, const std::vector<FileTypeGroup>& groups) {
            proposed = name;
            offered = groups;
            return c.chosen;
        });
        EXPECT_EQ(deliverFinanceStatement(screenInput(book_, {2026, 2, ""}), false, nullptr, {}), c.written.has_value());
        EXPECT_EQ(proposed, "Tolvek-contas-2026-2.pdf");
        // Fatal, because the next lines index the first group.
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_EQ(offered[0].label, "PDF");
        EXPECT_EQ(offered[0].extensions, std::vector<std::string>{"pdf"});
        if (!c.written) {
            EXPECT_TRUE(std::filesystem::is_empty(folder));
            continue;
        }
        // Exactly one file means that nothing else, such as a partial copy, is left beside the
        // statement.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
        EXPECT_EQ(pdfPages(QString::fromStdString(c.written->string())), 1);
    }

    setSaveLocationChooser([&](const std::string&, const std::vector<FileTypeGroup>&) {
        return std::optional(folder / "missing" / "extrato.pdf");
    });
    // The parent folder does not exist. A failed write throws, which keeps it apart from a
    // cancelled choice, reported as false.
    EXPECT_THROW(deliverFinanceStatement(screenInput(book_, {2026, 2, ""}), false, nullptr, {}), core::FileSystemException);
}

// Writes a year of 2,000 statement lines in Portuguese and in Japanese into
// the folder named by TOLVEK_PDF_DIR, for looking at the pages.
TEST_F(FinanceStatementOutputTest, DISABLED_WritesYearStatementsForReview) {
    // GoogleTest skips tests with the DISABLED_ prefix unless told to run them, so the variable is
    // needed only for a run by hand.
    const char* folder = std::getenv("TOLVEK_PDF_DIR");
    ASSERT_NE(folder, nullptr) << "set TOLVEK_PDF_DIR";
    const FinanceBook year = busyYear(2000);
    for (const auto* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        const auto input = screenInput(year, {2026, std::nullopt, ""});
        const auto path = std::filesystem::path(folder) / (std::string("statement-") + language + ".pdf");
        writeDocumentFile(path, financeStatementPdf(input));
        std::cout << path.string() << ": " << input.rows.size() << " lines, "
                  << pdfPages(QString::fromStdString(path.string())) << " pages\n";
    }
}

} // namespace
} // namespace app
