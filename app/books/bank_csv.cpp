/*
 * Turns the raw bytes of a bank or wallet statement into a table with checked headers, and
 * suggests which column holds what. decodeCsvWork runs the whole path: decodeBankBytes settles the
 * encoding, then readCsv splits the text under three separators, keeps the best reading, finds the
 * header record and adjusts the columns. A statement that fails one of the checks ends in a
 * Refusal with a Portuguese message. The code page table is loaded beforehand and passed in, and
 * the functions share no changing state.
 */
#include "app/books/bank_csv.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {
namespace {

using Record = std::vector<std::string>;
using Records = std::vector<Record>;

// Records scored and searched for the header.
constexpr std::size_t kLeadingRecords = 20;

// Never returns, so code after a call may rely on the condition just tested, as decodeShiftJis
// does when it reads found.
[[noreturn]] void refuse(std::string_view portuguese) { throw Refusal(portuguese); }

// Bytes from 0xA0 to 0xDF are left out on purpose: Shift-JIS keeps its single-byte half-width
// katakana there, and treating them as lead bytes would swallow the next character.
bool isLeadByte(unsigned char byte) noexcept { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Starts at 2 to skip the byte-order mark. The little-endian bytes 42 30 become (0x30 << 8) |
    // 0x42 = 0x3042, which is あ.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
    }
    return core::fromUtf16(units);
}

std::string decodeShiftJis(std::string_view bytes, const CodePageTable& table) {
    std::string text;
    // A two-byte code commonly becomes three UTF-8 bytes, hence the factor; it is only a capacity
    // hint.
    text.reserve(bytes.size() * 3 / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // ASCII bypasses the table, so separators, quotes and line ends come through even if the
        // table does not list them.
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
            continue;
        }
        std::uint32_t key = byte;
        if (isLeadByte(byte) && i + 1 < bytes.size()) {
            // The trail byte is consumed here because it can have an ASCII value and would
            // otherwise be read as a character of its own. Bytes 82 A0 give 130 * 256 + 160 =
            // 33440. A lead byte at the very end has no trail and is looked up under its own
            // value.
            key = byte * 256u + static_cast<unsigned char>(bytes[++i]);
        }
        const auto found = table.find(key);
        // One code without an entry refuses the whole file instead of leaving a gap in a
        // description or header.
        if (found == table.end()) refuse("Não foi possível ler a codificação. Exporte o CSV como UTF-8 ou Shift-JIS.");
        text += found->second;
    }
    return text;
}

// One reading of the text under one separator. Separators, quotes and line
// ends are ASCII, so scanning UTF-8 bytes finds exactly what scanning code
// units would.
Records splitRecords(std::string_view text, char separator) {
    Records records;
    Record record;
    std::string field;
    // Stays set across line ends, so a quoted field may contain separators and line breaks. The
    // input "a ""b""",c gives the two fields a "b" and c.
    bool quoted = false;

    const auto endField = [&] {
        record.push_back(core::trim(field));
        field.clear();
    };
    const auto endRecord = [&] {
        endField();
        const bool blank = std::all_of(record.begin(), record.end(), [](const std::string& f) { return f.empty(); });
        // Lines that are empty or hold only separators are dropped, so they neither count against
        // the limit nor become the header. The clear below makes the moved-from record usable
        // again.
        if (!blank) records.push_back(std::move(record));
        record.clear();
        // Checked as records are added, so an oversized file stops early. Any non-blank lines
        // above the header count too.
        if (records.size() > kMaxStatementRecords) refuse("Importe até 30.000 movimentações por arquivo.");
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            endField();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRecord();
        } else {
            field.push_back(c);
        }
    }
    if (quoted) refuse("O CSV contém aspas sem fechamento. Confira o arquivo original.");
    // The record closed by the end of the text counts against the limit too:
    // otherwise a file without a final line end would carry one movement more.
    endRecord();
    return records;
}

// Adds up the field counts of the leading records. Three lines of four fields split by semicolons
// score 12 under ";" but only 3 under "," when they contain no comma, so the real separator wins.
std::size_t score(const Records& records) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < records.size() && i < kLeadingRecords; ++i) total += records[i].size();
    return total;
}

const std::array<std::string_view, 9> kDateHeaderNames = {
    "お取引日付", "取引日", "取引日時", "日付", "年月日", "勘定日", "取扱日", "date", "datetime"};

// The whole cell must equal a known name after normalising, so a title line that merely mentions a
// date column is not taken for the header.
bool isDateHeader(const std::string& cell) {
    const std::string normalized = csvNormalized(cell);
    return std::any_of(kDateHeaderNames.begin(), kDateHeaderNames.end(),
                       [&](std::string_view name) { return csvNormalized(name) == normalized; });
}

// Gives the first match or -1; callers test the sign, or have already checked that the header
// exists, before casting to an unsigned position.
std::ptrdiff_t indexOf(const std::vector<std::string>& headers, std::string_view header) {
    const auto found = std::find(headers.begin(), headers.end(), header);
    return found == headers.end() ? -1 : std::distance(headers.begin(), found);
}

bool contains(const std::vector<std::string>& headers, std::string_view header) { return indexOf(headers, header) >= 0; }

// Works from the right, removing each untitled column from the header and the rows together so
// that cells stay under their titles. It stops at the first untitled column that holds a value,
// which keeps that data and leaves checkHeaders to refuse the file.
void dropEmptyTrailingColumns(CsvTable& table) {
    while (!table.headers.empty() && table.headers.back().empty()) {
        const std::size_t position = table.headers.size() - 1;
        const bool used = std::any_of(table.rows.begin(), table.rows.end(), [&](const Record& row) {
            return row.size() > position && !row[position].empty();
        });
        if (used) return;
        table.headers.pop_back();
        for (Record& row : table.rows) {
            if (row.size() > position) row.erase(row.begin() + static_cast<std::ptrdiff_t>(position));
        }
    }
}

// Two Japanese bank exports spread the description over several columns (or
// put remarks into an amount column); both gain one joined description column.
void joinBankDescriptions(CsvTable& table) {
    const auto& headers = table.headers;
    const bool layoutOne = contains(headers, "入出金明細ＩＤ") && contains(headers, "詳細１");
    const bool layoutTwo =
        contains(headers, "お取引日付") && contains(headers, "お支払い金額（円）") && contains(headers, "お預かり金額（円）");
    if (!layoutOne && !layoutTwo) return;

    // Taken before the new title is appended, because headers refers to table.headers and would
    // then count it as well.
    const std::size_t width = headers.size();
    std::vector<std::size_t> sources;
    const std::vector<std::string_view> sourceNames =
        layoutOne ? std::vector<std::string_view>{"詳細１", "詳細２"} : std::vector<std::string_view>{"メモ"};
    for (std::string_view name : sourceNames) {
        if (const auto at = indexOf(headers, name); at >= 0) sources.push_back(static_cast<std::size_t>(at));
    }
    std::vector<std::size_t> amounts;
    if (layoutTwo) {
        amounts.push_back(static_cast<std::size_t>(indexOf(headers, "お支払い金額（円）")));
        amounts.push_back(static_cast<std::size_t>(indexOf(headers, "お預かり金額（円）")));
    }
    table.headers.emplace_back("Descrição do banco");

    for (Record& row : table.rows) {
        // Short rows are padded so that every source position can be read and the joined text
        // lands under the new title.
        if (row.size() < width) row.resize(width);
        std::vector<std::string> texts;
        const auto collect = [&](std::string text) {
            text = core::trim(text);
            // A text repeated in several columns is kept once: "A" in both 詳細１ and 詳細２ gives "A",
            // not "A · A".
            if (!text.empty() && std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
        };
        for (std::size_t at : sources) collect(row[at]);
        for (std::size_t at : amounts) {
            try {
                // Called only to see whether it throws; the value is discarded. Blank cells and
                // "-" count as 0 and stay in place, while a remark moves to the description and
                // its cell is emptied so that it can later be read as no amount.
                csvYen(row[at]);
            } catch (const Refusal&) {
                // Not a figure: the text goes with the description instead.
                collect(row[at]);
                row[at].clear();
            } catch (const core::FormatException&) {
                collect(row[at]);
                row[at].clear();
            }
        }
        row.push_back(core::join(texts, " · "));
    }
}

void checkHeaders(const std::vector<std::string>& headers) {
    bool usable = headers.size() >= 2;
    for (std::size_t i = 0; usable && i < headers.size(); ++i) {
        // Searches only the titles before position i, so getting the end of that range back means
        // no earlier duplicate. Titles must differ because a column choice names its column by
        // title, not by position.
        usable = !headers[i].empty() && std::find(headers.begin(), headers.begin() + static_cast<std::ptrdiff_t>(i),
                                                  headers[i]) == headers.begin() + static_cast<std::ptrdiff_t>(i);
    }
    if (!usable) refuse("Os títulos das colunas precisam ser preenchidos e diferentes. Confira o cabeçalho do CSV.");
}

struct Candidates {
    const char* key;
    std::vector<std::string_view> names;
};

// Within an entry the names stand in order of preference, and suggestions stops at the first one
// the file has, so moving a name can change the offered column. The order of the entries is the
// order of the returned keys.
const std::vector<Candidates>& columnCandidates() {
    static const std::vector<Candidates> candidates = {
        {"date", {"お取引日付", "取引日", "取引日時", "日付", "年月日", "勘定日", "取扱日", "date", "datetime", "Date & Time"}},
        {"description",
         // The bank's own description (摘要) before the user's notes (メモ),
         // which are often empty or a reminder of another kind.
         {"Descrição do banco", "摘要", "メモ", "詳細１", "取引先", "お取扱内容", "お取引内容", "預入支払内容", "内容",
          "description", "Business Name", "取引内容"}},
        {"out",
         {"払出金額（円）", "お支払い金額（円）", "出金金額円", "出金金額", "出金", "お支払金額", "支払金額", "引出金額",
          "withdrawal", "Amount Outgoing (Yen)", "debit"}},
        {"in",
         {"受入金額（円）", "お預かり金額（円）", "入金金額円", "入金金額", "入金", "お預り金額", "預入金額", "deposit",
          "credit", "Amount Incoming (Yen)"}},
        {"amount", {"金額", "取引金額", "amount", "金額円"}},
        {"id", {"入出金明細ＩＤ", "取引番号", "取引id", "transactionid", "transaction_id"}},
        {"status", {"取引状況", "取引ステータス", "status", "ステータス"}},
        {"method", {"取引方法", "支払方法", "お支払い方法", "method"}},
        // A bank's direction column beside an unsigned amount (入金/出金).
        {"type", {"Transaction Type", "取引種別", "入払区分", "入出金区分", "入出区分"}},
    };
    return candidates;
}

} // namespace

CsvColumns CsvTable::suggestions() const {
    // Kept parallel to headers, so a position found here leads back to the title as the file
    // spells it. With 日付, メモ and 摘要 present, description gets 摘要 because it precedes メモ among the
    // candidates, whatever the column order in the file.
    std::vector<std::string> normalized;
    normalized.reserve(headers.size());
    for (const std::string& header : headers) normalized.push_back(csvNormalized(header));

    CsvColumns columns;
    for (const Candidates& candidates : columnCandidates()) {
        for (std::string_view name : candidates.names) {
            const auto found = std::find(normalized.begin(), normalized.end(), csvNormalized(name));
            if (found != normalized.end()) {
                columns.emplace_back(candidates.key, headers[static_cast<std::size_t>(found - normalized.begin())]);
                break;
            }
        }
    }
    return columns;
}

CodePageTable codePageTableFromJson(const core::Json& json) {
    if (!json.is_object()) throw core::FormatException("cp932 table: not a JSON object");
    CodePageTable table;
    table.reserve(json.size());
    for (const auto& [key, value] : json.items()) {
        // Digits only and at most six of them keep std::stoul from failing or overflowing the
        // 32-bit key; the largest two-byte code, 252 * 256 + 255 = 64767, needs five.
        if (!core::isAsciiDigits(key) || key.empty() || key.size() > 6 || !value.is_string()) {
            throw core::FormatException("cp932 table: bad entry " + key);
        }
        table.emplace(static_cast<std::uint32_t>(std::stoul(key)), value.get<std::string>());
    }
    return table;
}

CodePageTable loadCodePageTable(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw core::FileSystemException("Cannot open file", path.string());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return codePageTableFromJson(core::parseObject(text));
}

std::string decodeBankBytes(std::string_view bytes, const CodePageTable& table) {
    if (bytes.size() > kMaxStatementBytes) refuse("Escolha um arquivo CSV de até 10 MB.");
    if (bytes.size() >= 2) {
        const auto first = static_cast<unsigned char>(bytes[0]);
        const auto second = static_cast<unsigned char>(bytes[1]);
        const bool little = first == 0xFF && second == 0xFE;
        const bool big = first == 0xFE && second == 0xFF;
        // Neither 0xFF nor 0xFE can occur in valid UTF-8, so testing for these marks first cannot
        // misread a UTF-8 file.
        if (little || big) {
            if (bytes.size() % 2 != 0) refuse("Arquivo UTF-16 incompleto.");
            return decodeUtf16(bytes, big);
        }
    }
    // UTF-8 is tried before Shift-JIS because its strict byte patterns seldom fit Japanese
    // Shift-JIS text by accident. Plain ASCII also passes here and never needs the table.
    if (core::isValidUtf8(bytes)) {
        std::string text(bytes);
        // Left in place, the mark would cling to the first title and could keep it from matching a
        // known column name.
        if (const auto mark = text.find("\xEF\xBB\xBF"); mark != std::string::npos) text.erase(mark, 3);
        return text;
    }
    return decodeShiftJis(bytes, table);
}

CsvTable readCsv(std::string_view text) {
    Records best;
    std::size_t bestScore = 0;
    bool first = true;
    for (char separator : {',', ';', '\t'}) {
        Records reading = splitRecords(text, separator);
        const std::size_t readingScore = score(reading);
        // Only a strictly higher score replaces the reading, so a tie goes to the earlier
        // separator: comma, then semicolon, then tab.
        if (first || readingScore > bestScore) {
            best = std::move(reading);
            bestScore = readingScore;
            first = false;
        }
    }
    if (best.size() < 2) refuse("O arquivo precisa conter cabeçalhos e movimentações.");

    // Without a recognised date title among the leading records, the first record serves as the
    // header. Otherwise everything above the matching record, such as account details, is
    // discarded.
    std::size_t header = 0;
    for (std::size_t i = 0; i < best.size() && i < kLeadingRecords; ++i) {
        if (std::any_of(best[i].begin(), best[i].end(), isDateHeader)) {
            header = i;
            break;
        }
    }
    CsvTable table;
    table.headers = std::move(best[header]);
    table.rows.assign(std::make_move_iterator(best.begin() + static_cast<std::ptrdiff_t>(header) + 1),
                      std::make_move_iterator(best.end()));

    // The order matters: untitled columns must go while they are still last, before the joined
    // description is appended, and the check runs at the end so that it covers the final set of
    // titles.
    dropEmptyTrailingColumns(table);
    joinBankDescriptions(table);
    checkHeaders(table.headers);
    return table;
}

CsvTable decodeCsvWork(std::string_view bytes, const CodePageTable& table) {
    return readCsv(decodeBankBytes(bytes, table));
}

std::string csvFileHash(std::string_view bytes) {
    // The bytes are hashed before decoding, so the same statement saved in another encoding counts
    // as a different file. The Base64 step is part of the hashed input, and dropping it would
    // change the resulting hashes.
    return core::wifiFingerprint(core::base64Encode(core::toBytes(bytes)));
}

} // namespace app
