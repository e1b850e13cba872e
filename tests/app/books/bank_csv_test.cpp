/*
 * Follows a bank, card or wallet statement through its import: bytes are decoded, the text is
 * split into a CsvTable, columns are suggested or chosen, and the table is mapped to StatementRow
 * values that then get a reference and a fingerprint. Further tests cover the checks before an
 * import starts and taking up a stored one again. Small case tables pin single stages, and fixture
 * files run several together. Refusals are compared by their whole message. The 2026 passed around
 * supplies the year for dates written without one.
 */
#include "app/books/bank_csv.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/crypto.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "support/user_refusals.h"

namespace app {
namespace {

// Writes raw bytes as plain numbers. The cast is needed because values above 0x7F may not fit a
// signed char, and appending one by one keeps zero bytes, at which a string built from a C literal
// would end.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Binary mode keeps line ends and UTF-16 bytes as they are on disk. A missing file records a
// failure with its name and yields an empty string, since a fatal assertion cannot be used in a
// function that returns a value.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(TOLVEK_TEST_DATA) / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const CodePageTable& cp932() {
    // Loaded on the first call and then shared by the tests; the returned reference stays valid
    // until the program ends.
    static const CodePageTable table = loadCodePageTable(TOLVEK_CP932_TEST_TABLE);
    return table;
}

const char* const kEncodingMessage = "Não foi possível ler a codificação. Exporte o CSV como UTF-8 ou Shift-JIS.";
// One message answers several header faults: a blank title, a repeated title and a file with a
// single column.
const char* const kHeadersMessage =
    "Os títulos das colunas precisam ser preenchidos e diferentes. Confira o cabeçalho do CSV.";

TEST(BankBytes, ChoosesTheEncoding) {
    struct Case {
        const char* name;
        std::string input;
        std::string text;
    };
    // A leading FF FE or FE FF selects UTF-16 and its byte order. The pair D83D DE00 joins to
    // 0x10000 + 0x3D × 0x400 + 0x200 = U+1F600, the four UTF-8 bytes expected. A lone surrogate
    // becomes U+FFFD and the "A" after it survives. Of two UTF-8 marks inside a text the first
    // goes and the second stays.
    const std::vector<Case> cases = {
        {"UTF-16 little-endian", bytes({0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}), "AB"},
        {"UTF-16 big-endian", bytes({0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42}), "AB"},
        {"UTF-16 surrogate pair", bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
        {"UTF-16 lone surrogate", bytes({0xFF, 0xFE, 0x00, 0xD8, 0x41, 0x00}), "\xEF\xBF\xBD" "A"},
        {"UTF-8 with mark", "\xEF\xBB\xBF" "日付,金額", "日付,金額"},
        {"UTF-8 without mark", "日付,金額", "日付,金額"},
        {"UTF-8 mark inside", "a\xEF\xBB\xBF" "b\xEF\xBB\xBF", "ab\xEF\xBB\xBF"},
        {"Shift-JIS double byte", bytes({0x93, 0xFA}), "日"},
        {"Shift-JIS half-width kana", bytes({0xB1, 0x5C, 0x7E}), "ｱ\\~"},
        {"Shift-JIS single FF", bytes({0xFF}), cp932().at(0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = decodeBankBytes(c.input, cp932());
        EXPECT_EQ(text, c.text);
        // Holds for the replaced surrogate as well: whatever the source encoding, later stages
        // rely on valid UTF-8.
        EXPECT_TRUE(core::isValidUtf8(text));
    }
}

TEST(BankBytes, RefusesWhatItCannotRead) {
    struct Case {
        const char* name;
        std::string input;
        // Each case brings its own table, so a missing code can be provoked with a table of one
        // entry instead of the full one.
        CodePageTable table;
        const char* message;
    };
    // The odd UTF-16 input has three bytes after its mark, so the last has no partner. In the
    // lead-byte case 0x93 is the final byte; the table knows 0x93FA but not 0x93 alone, so the
    // text is refused instead of being cut short.
    const std::vector<Case> cases = {
        {"odd UTF-16", bytes({0xFF, 0xFE, 0x41, 0x00, 0x42}), cp932(), "Arquivo UTF-16 incompleto."},
        {"missing code", bytes({0x93, 0xFA}), CodePageTable{{0xB1, "ｱ"}}, kEncodingMessage},
        {"lead byte at the end", bytes({0x41, 0x93}), CodePageTable{{0x93FA, "日"}}, kEncodingMessage},
        {"too large", std::string(kMaxStatementBytes + 1, 'a'), cp932(), "Escolha um arquivo CSV de até 10 MB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOrParseErrorOf([&] { decodeBankBytes(c.input, c.table); }), c.message);
    }
    // The limit is inclusive: a file of exactly this size is read, and one more byte is refused
    // above.
    EXPECT_EQ(decodeBankBytes(std::string(kMaxStatementBytes, 'a'), cp932()).size(), kMaxStatementBytes);
}

TEST(BankBytes, LoneSurrogateStaysStorable) {
    // The first data cell is the single unit DC00, half of a surrogate pair. Its decoded form goes
    // into JSON, so it must be valid UTF-8 there, or the stored table could not be read back.
    const CsvTable table =
        decodeCsvWork(bytes({0xFF, 0xFE, 'a', 0, ',', 0, 'b', 0, '\n', 0, 0x00, 0xDC, ',', 0, '1', 0}), cp932());
    core::Json source = core::Json::object();
    source["headers"] = table.headers;
    source["rows"] = table.rows;
    EXPECT_NO_THROW(core::parseJson(core::compactJson(source)));
}

TEST(ReadCsv, SplitsRecordsAndFields) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> headers;
        std::vector<std::vector<std::string>> rows;
    };
    // The separator is picked by the file, not fixed. With tabs chosen, the comma in "1,5" stays
    // part of the amount; with one comma and one tab the comma wins and "b\tc" remains a single
    // title. A quote opened in the middle of a field still protects the comma, so ab"c,d"e reads
    // as abc,de. Short and long rows are kept as they are, so code that uses rows must not assume
    // the header's length.
    const std::vector<Case> cases = {
        {"quoted separator and line end", "a,b\n\"x,1\",\"line\r\nnext\"\n", {"a", "b"}, {{"x,1", "line\r\nnext"}}},
        {"doubled quote", "a,b\n\"say \"\"hi\"\"\",2", {"a", "b"}, {{"say \"hi\"", "2"}}},
        {"quote inside a field", "a,b\nab\"c,d\"e,2", {"a", "b"}, {{"abc,de", "2"}}},
        {"each line end once", "a,b\r\n1,2\n3,4\r5,6", {"a", "b"}, {{"1", "2"}, {"3", "4"}, {"5", "6"}}},
        {"blank lines dropped", "a,b\n\n , \n1,2\n", {"a", "b"}, {{"1", "2"}}},
        {"cells trimmed", "\xE3\x80\x80" "a ,\tb\n 1\xEF\xBB\xBF,2", {"a", "b"}, {{"1", "2"}}},
        {"rows keep their length", "a,b\n1\n1,2,3", {"a", "b"}, {{"1"}, {"1", "2", "3"}}},
        {"semicolons win", "a;b;c\n1;2;3", {"a", "b", "c"}, {{"1", "2", "3"}}},
        {"tabs win", "a\tb\n1,5\t2", {"a", "b"}, {{"1,5", "2"}}},
        {"comma wins a tie with tab", "a,b\tc\n1,2\t3", {"a", "b\tc"}, {{"1", "2\t3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvTable table = readCsv(c.text);
        EXPECT_EQ(table.headers, c.headers);
        EXPECT_EQ(table.rows, c.rows);
    }
}

TEST(ReadCsv, FindsTheHeaderAndDropsEmptyColumns) {
    // The recognised titles stand on the sixth line; the five lines of account details above are
    // dropped, which leaves one data row.
    const CsvTable late = readCsv("口座,1\n期間,3月\nx,y\nz,w\n名義,A\n取引日,金額\n2026/3/5,100\n");
    EXPECT_EQ(late.headers, (std::vector<std::string>{"取引日", "金額"}));
    ASSERT_EQ(late.rows.size(), 1u);

    // No title here is recognised, so the first line serves as the header.
    const CsvTable none = readCsv("when,value\nx,1\n");
    EXPECT_EQ(none.headers, (std::vector<std::string>{"when", "value"}));

    // The two closing columns have neither titles nor data and are removed. The last row had no
    // such cells and keeps its two.
    const CsvTable trailing = readCsv("日付,金額,,\n2026/3/5,100,,\n2026/3/6,200\n");
    EXPECT_EQ(trailing.headers, (std::vector<std::string>{"日付", "金額"}));
    EXPECT_EQ(trailing.rows, (std::vector<std::vector<std::string>>{{"2026/3/5", "100"}, {"2026/3/6", "200"}}));

    // The "x" in the fourth column keeps it from being dropped as empty, and a column with data
    // but no title is refused.
    EXPECT_EQ(refusalOrParseErrorOf([] { readCsv("日付,金額,,\n2026/3/5,100,,x\n"); }), kHeadersMessage);
}

TEST(ReadCsv, RefusesUnusableFiles) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"open quote", "a,b\n\"1,2\n", "O CSV contém aspas sem fechamento. Confira o arquivo original."},
        {"header only", "a,b\n", "O arquivo precisa conter cabeçalhos e movimentações."},
        {"nothing", "", "O arquivo precisa conter cabeçalhos e movimentações."},
        {"same header twice", "日付,日付\n1,2", kHeadersMessage},
        {"single column", "日付\n1", kHeadersMessage},
        {"empty header before a full one", "日付,,金額\n1,2,3", kHeadersMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOrParseErrorOf([&] { readCsv(c.text); }), c.message);
    }
}

TEST(ReadCsv, LimitsTheNumberOfRecords) {
    // The title line counts as a record, which is why the loop starts at 1. A file of
    // kMaxStatementRecords records therefore holds one data row fewer, the 30,000 expected below.
    const auto file = [](std::size_t records, bool finalLineEnd) {
        std::string text = "日付,金額";
        for (std::size_t i = 1; i < records; ++i) text += "\n2026/3/5,1";
        if (finalLineEnd) text += "\n";
        return text;
    };
    EXPECT_EQ(readCsv(file(kMaxStatementRecords, true)).rows.size(), 30'000u);
    EXPECT_EQ(readCsv(file(kMaxStatementRecords, false)).rows.size(), 30'000u);
    // A closing line end must not count as one more record, so the limit falls at the same place
    // with and without it.
    for (bool finalLineEnd : {true, false}) {
        SCOPED_TRACE(finalLineEnd);
        EXPECT_EQ(refusalOrParseErrorOf([&] { readCsv(file(kMaxStatementRecords + 1, finalLineEnd)); }),
                  "Importe até 30.000 movimentações por arquivo.");
    }
}

TEST(ReadCsv, JoinsTheDescriptionsOfBankLayoutOne) {
    // The reader adds a last column that joins the detail cells of a row. Equal details appear
    // once, as in the first row; different ones are joined with " · ", as in the second.
    const CsvTable table = decodeCsvWork(readFixture("bank_layout_one_sjis.csv"), cp932());
    EXPECT_EQ(table.headers, (std::vector<std::string>{"入出金明細ＩＤ", "取引日", "出金金額", "入金金額", "詳細１",
                                                       "詳細２", "Descrição do banco"}));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0], (std::vector<std::string>{"A001", "2026/03/05", "1,200", "", "ｶｰﾄﾞ ｺﾝﾋﾞﾆ", "ｶｰﾄﾞ ｺﾝﾋﾞﾆ",
                                                       "ｶｰﾄﾞ ｺﾝﾋﾞﾆ"}));
    EXPECT_EQ(table.rows[1].back(), "給与 · 株式会社 南風\"東\"");

    const CsvColumns suggested = table.suggestions();
    // The suggestions are an ordered list of key and header pairs, so this comparison pins their
    // order as well as their content.
    const CsvColumns expected = {{"date", "取引日"},   {"description", "Descrição do banco"},
                                 {"out", "出金金額"},  {"in", "入金金額"},
                                 {"id", "入出金明細ＩＤ"}};
    EXPECT_EQ(suggested, expected);

    const std::vector<StatementRow> rows = mapCsvWork(table, suggested, 2026);
    ASSERT_EQ(rows.size(), 2u);
    // Amounts are stored without a sign. The direction lives in isIncome and comes here from which
    // of the two amount columns is filled.
    EXPECT_EQ(rows[0].amount, 1200);
    EXPECT_FALSE(rows[0].isIncome);
    EXPECT_EQ(rows[1].amount, 50000);
    EXPECT_TRUE(rows[1].isIncome);
    EXPECT_EQ(rows[1].transactionId, "A002");
}

// In Shift-JIS exports the byte 5C stands for the yen sign but decodes to a backslash. The amount
// reader must therefore accept "\7,000" as 7000, while the description "A\B" keeps its backslash.
TEST(ReadCsv, ReadsTheMinusAndYenSignOfAShiftJisExport) {
    // 日付,摘要,金額 / 2026/3/5,A\B,\7,000 / 2026/3/6,x,－1,000 in Shift-JIS bytes.
    std::string file = bytes({0x93, 0xFA, 0x95, 0x74, ',', 0x93, 0x45, 0x97, 0x76, ',', 0x8B, 0xE0, 0x8A, 0x7A});
    file += "\r\n2026/3/5,A\\B,\"\\7,000\"\r\n2026/3/6,x,\"";
    // These two bytes are the full-width minus. They are added apart from the text literal, inside
    // the quotes that protect the comma of the amount.
    file += bytes({0x81, 0x7C});
    file += "1,000\"\r\n";
    const CsvTable table = decodeCsvWork(file, cp932());
    const CsvColumns columns = {{"date", "日付"}, {"description", "摘要"}, {"amount", "金額"}};
    const std::vector<StatementRow> rows = mapCsvWork(table, columns, 2026);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].amount, 7000);
    EXPECT_TRUE(rows[0].isIncome);
    EXPECT_EQ(rows[0].description, "A\\B");
    EXPECT_EQ(rows[1].amount, 1000);
    EXPECT_FALSE(rows[1].isIncome);
}

TEST(ReadCsv, MovesRemarksOutOfTheAmountsOfBankLayoutTwo) {
    const CsvTable table = decodeCsvWork(readFixture("bank_layout_two_utf16le.tsv"), cp932());
    EXPECT_EQ(table.headers.back(), "Descrição do banco");
    ASSERT_EQ(table.rows.size(), 3u);
    // The remark that stood in an amount cell is now in the joined description, and the amount
    // cells are left empty. Otherwise the amount reader would refuse the remark as a bad value.
    EXPECT_EQ(table.rows[0], (std::vector<std::string>{"2026年3月5日", "", "", "家賃", "家賃 · 振込手数料込"}));
    EXPECT_EQ(table.rows[1][1], "1,200");
    EXPECT_EQ(table.rows[1].back(), "電気代");
    // A short row is padded to the header count before the joined cell.
    EXPECT_EQ(table.rows[2], (std::vector<std::string>{"2026年3月7日", "", "3,000", "", ""}));

    const CsvColumns columns = table.suggestions();
    // The suggestion must take the joined column for the description, since the moved remarks can
    // be read there.
    EXPECT_EQ(columns[1], (std::pair<std::string, std::string>{"description", "Descrição do banco"}));
    const std::vector<StatementRow> rows = mapCsvWork(table, columns, 2026);
    ASSERT_EQ(rows.size(), 2u); // the first line has no amount left
    EXPECT_EQ(rows[0].line, 2);
    // This row has no description in the file, so a fixed text takes its place.
    EXPECT_EQ(rows[1].description, "Movimentação do extrato");
    EXPECT_TRUE(rows[1].isIncome);
}

TEST(ReadCsv, ReadsAnEWalletExport) {
    const CsvTable table = decodeCsvWork(readFixture("wallet_utf8_bom.csv"), cp932());
    EXPECT_EQ(table.headers.front(), "Date & Time");
    CsvColumns columns = table.suggestions();
    const CsvColumns expected = {{"date", "Date & Time"},
                                 {"description", "Business Name"},
                                 {"out", "Amount Outgoing (Yen)"},
                                 {"in", "Amount Incoming (Yen)"},
                                 {"id", "Transaction ID"},
                                 {"method", "Method"},
                                 {"type", "Transaction Type"}};
    EXPECT_EQ(columns, expected);

    const std::vector<StatementRow> rows = mapCsvWork(table, columns, 2026);
    // The payment method and type columns feed these answers along with the amounts. The
    // expired-points line stays in the result with a notice instead of being dropped, and none of
    // it counts as wallet money.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].walletPart(), 1000);
    EXPECT_TRUE(rows[0].separatePayment());
    EXPECT_TRUE(rows[1].topUp());
    EXPECT_TRUE(rows[1].isIncome);
    EXPECT_EQ(rows[2].notice, std::optional<std::string>(kExpiredPointsNotice));
    EXPECT_EQ(rows[2].walletPart(), 0);
    EXPECT_EQ(rows[2].description, "-");
}

// A bank that writes an unsigned amount beside its direction column (入払区分)
// and keeps the user's notes (メモ) beside its own description (摘要): the
// suggestions take the direction column and the bank's description, and
// every withdrawal goes out.
TEST(ReadCsv, ReadsTheDirectionColumnBesideAnUnsignedAmount) {
    const CsvTable table = decodeCsvWork(readFixture("bank_direction_column_sjis.csv"), cp932());
    const CsvColumns suggested = table.suggestions();
    const CsvColumns expected = {
        {"date", "日付"}, {"description", "摘要"}, {"amount", "金額"}, {"type", "入払区分"}};
    EXPECT_EQ(suggested, expected);
    // With unsigned amounts the sign cannot tell a withdrawal from a deposit, so the type column
    // decides isIncome here.
    const std::vector<StatementRow> rows = mapCsvWork(table, suggested, 2026);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].description, "ﾌﾘｺﾐ ﾀﾅｶ ｲﾁﾛｳ");
    EXPECT_TRUE(rows[0].isIncome);
    EXPECT_EQ(rows[0].amount, 50000);
    EXPECT_FALSE(rows[1].isIncome);
    EXPECT_EQ(rows[1].amount, 3000);
    EXPECT_FALSE(rows[2].isIncome);
    EXPECT_EQ(rows[2].amount, 6412);

    // A type that names no direction leaves the amount's own sign in charge.
    const CsvTable wallet{{"日付", "摘要", "金額", "種別"}, {{"2026/4/1", "a", "-500", "振込"}, {"2026/4/2", "b", "700", "振込"}}};
    // 振込 is used for transfers both ways and so decides nothing: -500 goes out and 700 comes in by
    // sign.
    const std::vector<StatementRow> signedRows =
        mapCsvWork(wallet, {{"date", "日付"}, {"description", "摘要"}, {"amount", "金額"}, {"type", "種別"}}, 2026);
    ASSERT_EQ(signedRows.size(), 2u);
    EXPECT_FALSE(signedRows[0].isIncome);
    EXPECT_TRUE(signedRows[1].isIncome);
}

// A card statement writes each use as a positive amount and a refund as a
// negative one: once its amount column is chosen, uses go out and the refund
// comes in.
TEST(ReadCsv, ReadsACardStatementsSignsTheCardsWay) {
    const CsvTable table = decodeCsvWork(readFixture("card_statement_utf8_bom.csv"), cp932());
    EXPECT_EQ(table.headers.front(), "利用日");
    const CsvColumns chosen = {{"date", "利用日"}, {"description", "利用店名・商品名"}, {"amount", "利用金額"}};
    // The columns use the same keys as for a bank account, and nothing else is passed in, so the
    // reversed meaning of the sign must be drawn from the table itself. In a bank's amount column
    // -500 goes out; here a negative amount is the refund that comes in.
    const std::vector<StatementRow> rows = mapCsvWork(table, chosen, 2026);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].isIncome);
    EXPECT_EQ(rows[0].amount, 3980);
    EXPECT_FALSE(rows[1].isIncome);
    EXPECT_EQ(rows[1].amount, 6500);
    EXPECT_TRUE(rows[2].isIncome);
    EXPECT_EQ(rows[2].amount, 1200);
    EXPECT_EQ(rows[2].description, "ＡＭＡＺＯＮ．ＣＯ．ＪＰ　返品");
}

TEST(Suggestions, MatchHeadersThroughNormalisation) {
    struct Case {
        std::vector<std::string> headers;
        CsvColumns expected;
    };
    // Titles are compared in normalised form, but the suggestion returns the file's own spelling,
    // as with "Transaction_ID", because the columns are later looked up by that name. Keys without
    // a matching title are left out of the list.
    const std::vector<Case> cases = {
        {{"Date", "Description", "Withdrawal", "Deposit"},
         {{"date", "Date"}, {"description", "Description"}, {"out", "Withdrawal"}, {"in", "Deposit"}}},
        {{"取引日", "摘要", "金額"}, {{"date", "取引日"}, {"description", "摘要"}, {"amount", "金額"}}},
        // The bank's description, not the user's notes beside it.
        {{"取引日", "メモ", "摘要", "金額"}, {{"date", "取引日"}, {"description", "摘要"}, {"amount", "金額"}}},
        {{"Transaction_ID", "x"}, {{"id", "Transaction_ID"}}},
        {{"取引ID", "x"}, {{"id", "取引ID"}}},
        {{"transaction id", "x"}, {{"id", "transaction id"}}},
        // A header may serve two keys; the first matching header wins.
        {{"Credit", "CREDIT", "取引状況"}, {{"in", "Credit"}, {"status", "取引状況"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers.front());
        // The table has no rows, so the suggestions here rest on the titles alone.
        EXPECT_EQ((CsvTable{c.headers, {}}.suggestions()), c.expected);
    }
}

TEST(FileHash, DependsOnTheBytesOnly) {
    const std::string hash = csvFileHash("日付,金額\n");
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_TRUE(core::isLowerHex(hash));
    EXPECT_EQ(hash, csvFileHash(std::string("日付,金額\n")));
    // The hash covers the raw bytes, so the same content with another line end counts as another
    // file.
    EXPECT_NE(hash, csvFileHash("日付,金額\r\n"));
    EXPECT_EQ(csvFileHash(""), core::wifiFingerprint(""));
}

TEST(CsvYen, ReadsYenForms) {
    struct Case {
        const char* text;
        std::int64_t yen;
    };
    // A minus may be a sign, parentheses or a triangle, and the yen mark may stand before or after
    // it. Nothing and a lone "-" read as 0. Decimals pass when they are zero, so 1200.00 is
    // accepted and 1200.50 is refused. The largest value tried has twelve digits.
    const std::vector<Case> cases = {
        {"", 0},           {"-", 0},          {"¥1,234", 1234},   {"1,234円", 1234}, {"１２３４", 1234},
        {"(1,200)", -1200}, {"▲500", -500},   {"△500", -500},     {"−500", -500},   {"1200.00", 1200},
        {"12 345", 12345}, {"+700", 700},     {"￥ 999,999,999,999", 999'999'999'999},
        {"－1,000", -1000}, {"\\7,000", 7000},  {"-\\7,000", -7000}, {"\\－500", -500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(csvYen(c.text), c.yen);
    }
    // Near misses of the accepted forms: full-width digits are fine but a full-width comma is not,
    // a second minus is refused, a backslash counts as yen in front of the number but not inside
    // it, and thirteen digits are too many.
    for (const char* bad : {"1200.50", "１，２３４", "1,000,000,000,000", "12a", "--5", ".00", "0x10", "7\\000"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(refusalOrParseErrorOf([&] { csvYen(bad); }), "Confira o valor em ienes inteiros.");
    }
}

TEST(CsvDate, ReadsStatementDates) {
    struct Case {
        const char* text;
        int year, month, day;
    };
    // Era years are turned into calendar years: R8 gives 2018 + 8 = 2026 and H31 gives 1988 + 31 =
    // 2019. "3/5" has no year and takes the one passed in. A time after the date is ignored.
    const std::vector<Case> cases = {
        {"2026/3/5", 2026, 3, 5},       {"2026-03-05 10:30", 2026, 3, 5}, {"20260305", 2026, 3, 5},
        {"3/5", 2026, 3, 5},            {"R8.3.5", 2026, 3, 5},           {"令和8年3月5日", 2026, 3, 5},
        {"r 8-3-5", 2026, 3, 5},        {"H31.4.30", 2019, 4, 30},        {"２０２６年３月５日", 2026, 3, 5},
        {"2026.12.31T23:59", 2026, 12, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const core::DateTime date = csvDate(c.text, 2026);
        EXPECT_EQ(date, core::DateTime::local(c.year, c.month, c.day));
        // The date must stay a local one, because a UTC value could fall on another day when
        // shown.
        EXPECT_FALSE(date.isUtc());
    }
    struct Bad {
        const char* text;
        const char* message;
    };
    // Two messages separate two faults: this one says the text matches no known form, the next
    // says the form was read but the date cannot be used.
    const char* const unknown = "Data não reconhecida. Use a coluna com ano, mês e dia.";
    const char* const invalid = "Confira a data da movimentação.";
    // "13/1" is read as month 13 and is therefore invalid, while "05/03/2026" has its year last
    // and matches no form. The huge era year must end in the ordinary date message, not in an
    // overflow.
    const std::vector<Bad> bad = {
        {"2026/2/30", invalid}, {"1899/12/31", invalid}, {"2101/1/1", invalid}, {"13/1", invalid},
        {"R99999999999.1.1", invalid}, {"05/03/2026", unknown}, {"", unknown}, {"March 5", unknown},
        {"3/5/", unknown},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        EXPECT_EQ(refusalOrParseErrorOf([&] { csvDate(b.text, 2026); }), b.message);
    }
}

TEST(CsvNormalized, RemovesSpacingAndPunctuation) {
    EXPECT_EQ(csvNormalized("Top-up"), "topup");
    EXPECT_EQ(csvNormalized("TOP UP"), "topup");
    EXPECT_EQ(csvNormalized("お支払い金額（円）"), "お支払い金額円");
    // The ampersand stays, so it takes part in matching titles such as this one.
    EXPECT_EQ(csvNormalized("Date & Time"), "date&time");
    EXPECT_EQ(csvNormalized("a\xE3\x80\x80_b/c:d：e(f)"), "abcdef");
}

TEST(StatementRows, ReadsDirectionsAmountsAndNotices) {
    // The date title appears twice, and these short rows have no cell under the second one, so a
    // title must be looked up by its first place. The missing cells at the end of the rows read as
    // empty.
    const CsvTable table{{"日付", "摘要", "出金", "入金", "金額", "状況", "種別", "日付"},
                         {{"2026/3/1", " お店 ", "-500"},
                          {"2026/3/2", "", "", "", "-500"},
                          {"2026/3/3", "給与", "", "", "500"},
                          {"2026/3/4", "x", "0", "", ""},
                          {"2026/3/5", "y", "100", "", "", "キャンセル"},
                          {"2026/3/6", "z", "100", "", "", "", "Expired points"}}};
    const CsvColumns columns = {{"date", "日付"}, {"description", "摘要"}, {"out", "出金"}, {"in", "入金"},
                                {"amount", "金額"}, {"status", "状況"},     {"type", "種別"}};
    const std::vector<StatementRow> rows = statementRows(table, columns, 2026);
    // Six rows go in and five come out, as the one whose amount is 0 is left out. Cancelled and
    // expired lines stay, marked by a notice.
    ASSERT_EQ(rows.size(), 5u);
    // A minus inside the withdrawal column does not turn the line into a deposit: -500 there is
    // still 500 going out.
    EXPECT_EQ(rows[0].amount, 500);
    EXPECT_FALSE(rows[0].isIncome);
    EXPECT_EQ(rows[0].description, "お店");
    EXPECT_FALSE(rows[1].isIncome);
    EXPECT_EQ(rows[1].description, "Movimentação do extrato");
    EXPECT_TRUE(rows[2].isIncome);
    // Rows are numbered from 1 without the header, and dropped rows still count: this is the
    // fourth result but the fifth row of the table.
    EXPECT_EQ(rows[3].line, 5);
    EXPECT_EQ(rows[3].notice, std::optional<std::string>(kNotCompletedNotice));
    EXPECT_EQ(rows[4].notice, std::optional<std::string>(kExpiredPointsNotice));
    EXPECT_EQ(rows[0].notice, std::nullopt);
}

TEST(StatementRows, RefusalsNameTheLine) {
    const CsvColumns columns = {{"date", "日付"}, {"out", "出金"}, {"in", "入金"}};
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> rows;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"in and out together",
         {{"2026/3/1", "1"}, {"2026/3/1", "1"}, {"2026/3/1", "1"}, {"2026/3/1", "500", "300"}},
         "Linha 5: A linha contém entrada e saída juntas. Confira as colunas."},
        {"bad amount", {{"2026/3/1", "abc"}}, "Linha 2: Confira o valor em ienes inteiros."},
        {"bad date", {{"2026/2/30", "1"}}, "Linha 2: Confira a data da movimentação."},
        {"no amount at all", {{"2026/3/1", "0"}, {"2026/3/1", ""}},
         "Nenhuma movimentação com valor foi encontrada. Confira as colunas selecionadas."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOrParseErrorOf([&] { statementRows(CsvTable{{"日付", "出金", "入金"}, c.rows}, columns, 2026); }),
                  c.message);
    }
}

TEST(StatementRow, WalletPartReadsThePaymentMethod) {
    struct Case {
        const char* method;
        std::int64_t amount;
        std::optional<std::int64_t> part;
    };
    // When the method lists figures they must add up to the amount: 1,000 + 200 matches 1200 and
    // gives 1000, but does not match 1300 and gives no value. The points are left out of the part.
    // A method named without figures covers the whole amount, so points alone give 0 and the
    // balance alone gives 800. An unknown method gives no value instead of a guess.
    const std::vector<Case> cases = {
        {"PayPay Balance (1,000yen), PayPay Point (200yen)", 1200, 1000},
        {"PayPay Balance (1,000yen), PayPay Point (200yen)", 1300, std::nullopt},
        {"PayPay Point (200yen), PayPay Balance Card (1,000yen)", 1200, 1000},
        {"paypay point(200yen),paypay credit (300yen)", 500, 300},
        {" PayPay Point ", 800, 0},
        {"PayPay Point (800yen)", 800, 0},
        {"PayPay Balance", 800, 800},
        {"ポイント", 800, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        StatementRow row;
        row.method = c.method;
        row.amount = c.amount;
        EXPECT_EQ(row.walletPart(), c.part);
    }
    // The figure is beyond what 64 bits can hold, so it must end in an exception rather than wrap
    // around to a wrong amount.
    StatementRow huge;
    huge.method = "PayPay Point (99999999999999999999yen)";
    huge.amount = 1;
    EXPECT_THROW(huge.walletPart(), core::FormatException);
}

TEST(StatementRow, IdentitiesFollowTheContent) {
    StatementRow row;
    row.line = 3;
    row.amount = 1200;
    row.date = core::DateTime::local(2026, 3, 5);
    row.description = "Cafe";
    row.transactionId = "T-1";
    row.isIncome = false;

    // With the last argument true the reference rests on the account and the transaction id, so
    // the same movement found on another line of another file gets the same reference. With false
    // it rests on the file hash and the line instead.
    const std::string trusted = statementReference("conta-a", row, "hash-1", true);
    EXPECT_EQ(trusted.size(), std::string("extrato-.json").size() + 32);
    StatementRow elsewhere = row;
    elsewhere.line = 9;
    EXPECT_EQ(statementReference("conta-a", elsewhere, "hash-2", true), trusted);
    EXPECT_NE(statementReference("conta-b", row, "hash-1", true), trusted);
    EXPECT_NE(statementReference("conta-a", row, "hash-1", false), statementReference("conta-a", row, "hash-2", false));
    // Spells out the hashed text: account, file hash and line number 3. A change to this format
    // would give the same lines different references.
    EXPECT_EQ(statementReference("conta-a", row, "h", false),
              "extrato-" + core::wifiFingerprint("conta-a|file:h:3").substr(0, 32) + ".json");

    // The two rows differ in their line alone, which the fingerprint leaves out.
    EXPECT_EQ(statementFingerprint(row), statementFingerprint(elsewhere));
    // The description enters in lower case, and the transaction id "T-1" does not appear in the
    // hashed text, so the fingerprint compares what the movement says and not how the bank
    // numbered it.
    EXPECT_EQ(statementFingerprint(row),
              core::wifiFingerprint("2026-03-05T00:00:00.000|1200|false|cafe|||"));
    // A notice is part of the content, so a cancelled movement does not pass for the completed
    // one.
    StatementRow cancelled = row;
    cancelled.notice = kNotCompletedNotice;
    EXPECT_NE(statementFingerprint(cancelled), statementFingerprint(row));
}

} // namespace
} // namespace app

namespace app {
namespace {

// Sets the id and a name and leaves the other fields at their defaults, which must be enough for
// checkImportStart to accept the account.
MoneyAccount importAccount(const std::string& id) {
    MoneyAccount account;
    account.id = id;
    account.name = "Banco";
    return account;
}

TEST(ImportStart, ChecksAccountColumnsAndYearInOrder) {
    const FinanceBook book({importAccount("conta-a")}, {}, {});
    const CsvColumns complete = {{"date", "日付"}, {"description", "摘要"}, {"in", "入金"}};
    const CsvColumns noAmount = {{"date", "日付"}, {"description", "摘要"}};
    const char* const account = "Cadastre e escolha uma conta de banco, dinheiro ou saldo digital.";
    const char* const columns = "Escolha as colunas de data, descrição e valores.";
    const char* const year = "Confira o ano.";
    struct Case {
        std::optional<std::string> accountId;
        CsvColumns columns;
        const char* year;
        const char* message; // none: accepted
    };
    // Cases with several faults pin the order of the checks: the first has no account, no amount
    // column and a bad year, and the account is reported. The years 1900 and 2100 are both
    // accepted, and a blank before the number does no harm.
    const std::vector<Case> cases = {
        {std::nullopt, noAmount, "x", account}, {"conta-z", complete, "2026", account},
        {"conta-a", noAmount, "x", columns},    {"conta-a", complete, "1899", year},
        {"conta-a", complete, "2101", year},    {"conta-a", complete, "", year},
        {"conta-a", complete, "20.5", year},    {"conta-a", complete, "1900", nullptr},
        {"conta-a", complete, " 2100", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        if (c.message == nullptr) {
            // std::stoi skips leading blanks, so " 2100" is compared as 2100.
            EXPECT_EQ(checkImportStart(book, c.accountId, c.columns, c.year), std::stoi(c.year));
        } else {
            EXPECT_EQ(refusalOrParseErrorOf([&] { checkImportStart(book, c.accountId, c.columns, c.year); }), c.message);
        }
    }
    // This check needs the size alone, so it can run before a file is read.
    EXPECT_EQ(refusalOrParseErrorOf([] { checkStatementFileSize(kMaxStatementBytes + 1); }), "Escolha um arquivo de até 10 MB.");
    EXPECT_NO_THROW(checkStatementFileSize(kMaxStatementBytes));
}

TEST(ImportStart, KeptColumnsOverrideSuggestionsForHeadersOfTheFile) {
    const CsvTable table{{"取引日", "摘要", "出金", "入金"}, {}};
    // The kept amount names a title this file does not have, so it is ignored and the file's own
    // out and in columns stand.
    const CsvColumns kept = {{"date", "取引日"}, {"amount", "金額"}};
    const CsvColumns expected = {{"date", "取引日"}, {"description", "摘要"}, {"out", "出金"}, {"in", "入金"}};
    EXPECT_EQ(initialColumns(table, kept), expected);
    // No type is suggested for this file, so the kept choice is added after the suggestions.
    EXPECT_EQ(initialColumns(table, {{"type", "摘要"}}).back(), (std::pair<std::string, std::string>{"type", "摘要"}));

    const CsvTable wallet{{"Date & Time", "Amount Outgoing (Yen)", "Amount Incoming (Yen)", "Business Name"}, {}};
    const std::vector<std::string> offered = offeredColumns(wallet);
    // The two counts are added, so 0 means that neither key is offered for the wallet file. The
    // seven keys left are the nine offered for the other table without these two.
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "amount") + std::count(offered.begin(), offered.end(), "status"), 0);
    EXPECT_EQ(offered.size(), 7u);
    EXPECT_EQ(offeredColumns(table).size(), 9u);
}

TEST(ResumeImport, TakesOverTheStoredReviewOrNothing) {
    const CsvTable table{{"日付", "摘要", "金額"}, {{"2026/3/1", "a", "100"}, {"2026/3/2", "b", "-50"}}};
    const core::Json source = importSourceJson("hash", "extrato.csv", table);
    core::Json progress = {{"fileHash", "hash"}, {"accountId", "conta-a"}, {"accountName", "Banco Azul"},
                           {"columns", {{"date", "日付"}, {"description", "摘要"}, {"amount", "金額"}}},
                           {"year", "2026"}, {"reviewing", true}, {"index", 9}, {"confirmed", 1},
                           {"already", 2}, {"withoutEntry", 3}, {"linked", 4}};

    // The last argument lists the accounts that can be used now. The rows are not in the stored
    // progress; they are mapped again from the stored table, columns and year.
    const ResumedImport resumed = resumeImport(source, progress, {"conta-a"});
    EXPECT_EQ(resumed.table, table);
    EXPECT_EQ(resumed.fileName, "extrato.csv");
    ASSERT_TRUE(resumed.rows);
    EXPECT_EQ(resumed.rows->size(), 2u);
    // The stored index 9 lies beyond the two lines and is held at 2, the position just after the
    // last one.
    EXPECT_EQ(resumed.index, 2); // held within the lines
    EXPECT_EQ(resumed.linked, 4);

    // A review already under way cannot go on without its account, so it is refused. The name in
    // the message comes from the stored progress, since the account itself is not available.
    EXPECT_EQ(refusalOrParseErrorOf([&] { resumeImport(source, progress, {"conta-b"}); }),
              "A conta Banco Azul desta importação está indisponível. Reative-a em Contas e pagamentos ou aguarde a "
              "sincronização e retome. O andamento permanece guardado.");

    core::Json broken = progress;
    // The amount now points at the description column, whose first cell is "a". Mapping the rows
    // again must meet that and refuse, giving the line, instead of resuming with wrong amounts.
    broken["columns"]["amount"] = "摘要";
    EXPECT_EQ(refusalOrParseErrorOf([&] { resumeImport(source, broken, {"conta-a"}); }), "Linha 2: Confira o valor em ienes inteiros.");

    core::Json mapping = progress;
    // Before the review has begun a missing account is no refusal: the account is cleared, no rows
    // are built, and a notice asks for another choice.
    mapping["reviewing"] = false;
    const ResumedImport early = resumeImport(source, mapping, {"conta-b"});
    EXPECT_FALSE(early.rows);
    EXPECT_EQ(early.accountId, std::nullopt);
    EXPECT_EQ(early.notice, std::optional<std::string>("Escolha a conta para retomar esta importação."));
}

} // namespace
} // namespace app
