/*
 * Turns the cells of a bank, card or wallet statement into StatementRow values and derives the
 * texts that identify a row. statementRows drives the work: CellReader finds the cells, csvYen and
 * csvDate parse them, and the type cell, the sign and the kind of statement settle the direction.
 * The parsers refuse bad input by throwing, and statementRows adds the line number and throws
 * again, so one unreadable row ends the whole run. The StatementRow methods work later on the
 * stored method and type texts, and statementReference and statementFingerprint hash a finished
 * row.
 */
#include <algorithm>
#include <array>
#include <limits>

#include "app/books/bank_csv.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {
namespace {

[[noreturn]] void refuseBankCsvRows(std::string_view portuguese) { throw Refusal(portuguese); }

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// ASCII lower case: the keywords matched in methods, types and statuses are
// ASCII or kana, and byte positions stay those of the original text.
std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Only the text is lowered by the callers, so the words must be given in lower case. This is a
// substring search: "cancel" also finds "cancelled".
bool mentions(std::string_view lowerText, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return lowerText.find(word) != std::string_view::npos; });
}

// Full-width digits as ASCII digits; nothing else changes.
std::string asciiDigits(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : core::codePoints(text)) {
        if (c >= U'０' && c <= U'９') c = U'0' + (c - U'０');
        core::appendUtf8(out, c);
    }
    return out;
}

// Leading run of ASCII digits from pos; the value saturates far above any
// date field so that an absurd number still fails the range checks.
std::size_t readNumber(std::string_view s, std::size_t pos, long long& value) {
    std::size_t end = pos;
    value = 0;
    while (end < s.size() && isDigit(s[end])) {
        // The test comes before the multiplication, so the value stops at 999,999,999 at most.
        // Digits past that are still counted in the returned length.
        if (value < 100'000'000) value = value * 10 + (s[end] - '0');
        ++end;
    }
    return end - pos;
}

bool isDateSeparator(char c) noexcept { return c == '/' || c == '.' || c == '-'; }

// Three numbers separated by "/", "." or "-" from pos; anything may follow.
bool readTriple(std::string_view s, std::size_t pos, std::array<long long, 3>& parts) {
    for (int i = 0; i < 3; ++i) {
        const std::size_t digits = readNumber(s, pos, parts[static_cast<std::size_t>(i)]);
        if (digits == 0) return false;
        pos += digits;
        if (i < 2) {
            // Each separator is checked by itself, so "2024/3-5" is accepted too.
            if (pos >= s.size() || !isDateSeparator(s[pos])) return false;
            ++pos;
        }
    }
    return true;
}

core::DateTime midnight(long long year, long long month, long long day) {
    // The order of the tests matters: daysInMonth is reached only with a year and month already in
    // range. 2023/2/29 is refused because that month has 28 days.
    const bool valid = year >= 1900 && year <= 2100 && month >= 1 && month <= 12 && day >= 1 &&
                       day <= core::daysInMonth(static_cast<int>(year), static_cast<unsigned>(month));
    if (!valid) refuseBankCsvRows("Confira a data da movimentação.");
    return core::DateTime::local(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

// Reads a Japanese era date. csvDate has already turned "令和6年5月1日" into "令和6/5/1", and 6 + 2018
// gives 2024. No result means that the text is not in this form and csvDate tries the next one; an
// era date with an impossible month or day throws instead.
std::optional<core::DateTime> eraDate(std::string_view s) {
    struct Era {
        std::string_view prefix;
        int offset;
    };
    static constexpr std::array<Era, 6> eras = {
        Era{"令和", 2018}, Era{"平成", 1988}, Era{"R", 2018}, Era{"r", 2018}, Era{"H", 1988}, Era{"h", 1988}};
    for (const Era& era : eras) {
        if (!core::startsWith(s, era.prefix)) continue;
        std::size_t pos = era.prefix.size();
        // One dot and then spaces may stand between era and year, as in "R.6.5.1" or "H 30/4/1".
        if (pos < s.size() && s[pos] == '.') ++pos;
        while (pos < s.size() && s[pos] == ' ') ++pos;
        std::array<long long, 3> parts{};
        if (!readTriple(s, pos, parts)) return std::nullopt;
        return midnight(parts[0] + era.offset, parts[1], parts[2]);
    }
    return std::nullopt;
}

// The cell of the row under the header chosen for key; "" when none.
class CellReader {
public:
    // Resolves each header to its position once, so that reading a row needs no search through the
    // headers. The first entry for a key wins, and -1 marks a header the table lacks.
    CellReader(const CsvTable& table, const CsvColumns& columns) {
        for (const auto& column : columns) {
            const auto& key = column.first;
            const auto& header = column.second;
            if (positions_.end() != std::find_if(positions_.begin(), positions_.end(),
                                                 [&](const auto& p) { return p.first == key; })) {
                continue;
            }
            const auto found = std::find(table.headers.begin(), table.headers.end(), header);
            positions_.emplace_back(key, found == table.headers.end()
                                             ? -1
                                             : static_cast<std::ptrdiff_t>(found - table.headers.begin()));
        }
    }

    // The reference points into the row or to a static empty string, so it must not outlive the
    // row. A row shorter than the headers reads as "" instead of running past its end.
    const std::string& cell(const std::vector<std::string>& row, std::string_view key) const {
        static const std::string empty;
        for (const auto& [name, position] : positions_) {
            if (name != key) continue;
            if (position < 0 || static_cast<std::size_t>(position) >= row.size()) return empty;
            return row[static_cast<std::size_t>(position)];
        }
        return empty;
    }

private:
    std::vector<std::pair<std::string, std::ptrdiff_t>> positions_;
};

// True when "expired" is followed by "point" on the same line of the cell. After a line break
// between the two, the next "expired" is tried.
bool expiredPoints(std::string_view type) {
    const std::string lower = asciiLower(type);
    for (std::size_t at = lower.find("expired"); at != std::string::npos; at = lower.find("expired", at + 1)) {
        // 7 is the length of "expired". If no "point" follows this one, none can follow a later
        // one either, which is why the search ends there.
        const std::size_t point = lower.find("point", at + 7);
        if (point == std::string::npos) return false;
        // With no line break left, find_first_of returns npos, the largest value, and the
        // comparison holds.
        if (lower.find_first_of("\r\n", at) > point) return true;
    }
    return false;
}

bool notCompleted(std::string_view status) {
    return mentions(asciiLower(status),
                    {"取消", "キャンセル", "失敗", "未完了", "処理中", "保留", "pending", "failed", "cancel"});
}

// A row carries one notice at most, and expired points come before an uncompleted status.
std::optional<std::string> notice(const std::string& type, const std::string& status) {
    if (expiredPoints(type)) return std::string(kExpiredPointsNotice);
    if (notCompleted(status)) return std::string(kNotCompletedNotice);
    return std::nullopt;
}

// The direction a "type" cell names, as banks write it beside an unsigned
// amount: true for money in, false for money out, none for any other kind
// of transaction (a wallet's "Payment", a card's "1回").
std::optional<bool> namedDirection(std::string_view type) {
    // The whole normalized cell must equal a listed word: " Deposit " counts as money in, but
    // "入金手数料" names no direction. New words must be listed in the form csvNormalized produces, or
    // they will not match.
    const std::string kind = csvNormalized(type);
    for (std::string_view in : {"入金", "入", "預入", "預入れ", "預け入れ", "deposit"}) {
        if (kind == in) return true;
    }
    for (std::string_view out : {"出金", "出", "支払", "支払い", "払出", "引出", "引出し", "引き出し", "withdrawal"}) {
        if (kind == out) return false;
    }
    return std::nullopt;
}

// Both sides are normalized, so "ご利用金額(円)" matches the name written with full-width brackets.
bool isAmongNormalized(std::string_view header, std::initializer_list<std::string_view> names) {
    const std::string normalized = csvNormalized(header);
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return csvNormalized(name) == normalized; });
}

// A card statement: its columns name the day and the amount of each use
// (ご利用日, ご利用金額). A card writes a charge as a positive amount and a
// refund as a negative one, the other way round from a bank's signed amount.
bool cardStatement(const CsvTable& table, const CsvColumns& columns) {
    for (const auto& [key, header] : columns) {
        if (key == "amount" &&
            isAmongNormalized(header, {"利用金額", "ご利用金額", "利用金額（円）", "ご利用金額（円）", "支払総額"})) {
            return true;
        }
    }
    // Without a telling amount column, any header of the table can settle it, whether or not it
    // was chosen for a key.
    return std::any_of(table.headers.begin(), table.headers.end(), [](const std::string& header) {
        return isAmongNormalized(header, {"利用日", "ご利用日", "利用年月日", "ご利用年月日", "利用店名", "ご利用店名",
                                          "利用店名・商品名", "ご利用先"});
    });
}

bool isRegexSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// At pos: optional spaces, "(", digits and commas, "yen)". The figure without
// its commas, or none.
std::optional<std::string> yenFigure(std::string_view lower, std::size_t pos) {
    while (pos < lower.size() && isRegexSpace(lower[pos])) ++pos;
    if (pos >= lower.size() || lower[pos] != '(') return std::nullopt;
    ++pos;
    std::string digits;
    std::size_t run = 0;
    while (pos < lower.size() && (isDigit(lower[pos]) || lower[pos] == ',')) {
        if (lower[pos] != ',') digits.push_back(lower[pos]);
        ++pos;
        ++run;
    }
    // The run counts commas as well as digits, so " (1,200yen)" gives "1200" and "(,yen)" gives an
    // empty figure, which parseFigure reads as 0.
    if (run == 0 || lower.substr(pos, 4) != "yen)") return std::nullopt;
    return digits;
}

// The first place where one of the labels is followed by a yen figure.
std::optional<std::string> firstFigure(std::string_view lower, std::initializer_list<std::string_view> labels) {
    // Each label must start with "paypay ", since only those places are tried. A label counts only
    // when its figure follows directly: on "paypay balance card (500yen)" the shorter "paypay
    // balance" fails at "card" and the longer label finds 500.
    for (std::size_t at = lower.find("paypay "); at != std::string_view::npos; at = lower.find("paypay ", at + 1)) {
        for (std::string_view label : labels) {
            if (lower.substr(at, label.size()) != label) continue;
            if (auto figure = yenFigure(lower, at + label.size())) return figure;
        }
    }
    return std::nullopt;
}

std::int64_t parseFigure(const std::string& digits) {
    if (digits.empty()) return 0;
    std::int64_t value = 0;
    for (char c : digits) {
        // Dividing the limit instead of multiplying the value finds an overflow before it can
        // happen.
        if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) {
            throw core::FormatException("Invalid radix-10 number: " + digits);
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

// Lowers the text and drops spaces and the marks listed below, so "Top-up", "TOP UP" and "top_up"
// all become "topup". Header names, type words and descriptions are compared in this form, and
// changing it also changes statementFingerprint.
std::string csvNormalized(std::string_view text) {
    std::string out;
    for (char32_t c : core::codePoints(core::toLowerUnicode(text))) {
        if (core::isTrimSpace(c)) continue;
        switch (c) {
        case U'(': case U')': case U'（': case U'）': case U'_': case U'-': case U'/': case U':': case U'：':
            continue;
        default:
            core::appendUtf8(out, c);
        }
    }
    return out;
}

// Reads whole yen with a sign: "¥1,234円" gives 1234, "▲500" gives -500 and "(1,200)" gives -1200.
// Text that does not come down to digits is refused.
std::int64_t csvYen(std::string_view text) {
    std::string s;
    bool beforeDigits = true;
    for (char32_t c : core::codePoints(core::trim(asciiDigits(text)))) {
        if (c == U'¥' || c == U'￥' || c == U'円' || c == U',' || core::isTrimSpace(c)) continue;
        // Shift-JIS has no yen sign of its own: byte 5C, read as a backslash,
        // is the one Japanese bank exports put before an amount.
        if (c == U'\\' && beforeDigits) continue;
        // Shift-JIS 81 7C, the only minus such a file can carry, reads as U+FF0D.
        if (c == U'−' || c == U'－' || c == U'▲' || c == U'△') c = U'-';
        if (c >= U'0' && c <= U'9') beforeDigits = false;
        core::appendUtf8(s, c);
    }
    // A blank cell or a lone dash means no amount. Statements leave the unused one of the in and
    // out columns this way, so it must not be refused.
    if (s.empty() || s == "-") return 0;
    // Brackets mean a negative amount. "(500)" becomes "(500-", then "500-", and the rotation
    // brings the last character to the front: "-500".
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        s.back() = '-';
        s.erase(0, 1);
        std::rotate(s.rbegin(), s.rbegin() + 1, s.rend());
    }
    if (const auto point = s.find('.'); point != std::string::npos) {
        const std::string_view whole = std::string_view(s).substr(0, point);
        const std::string_view fraction = std::string_view(s).substr(point + 1);
        const std::string_view digits = !whole.empty() && whole.front() == '-' ? whole.substr(1) : whole;
        // A fraction is dropped only if it is all zeros: "1200.00" becomes "1200", while "1200.50"
        // keeps its point and is refused by the digit test below.
        const bool zeros = !fraction.empty() && fraction.find_first_not_of('0') == std::string_view::npos;
        if (zeros && !digits.empty() && core::isAsciiDigits(digits)) s.resize(point);
    }
    std::string_view digits = s;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !core::isAsciiDigits(digits)) refuseBankCsvRows("Confira o valor em ienes inteiros.");
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // Checked after every digit, so a very long number is refused as soon as it passes the
        // limit.
        if (value > core::Yen::recordLimit) refuseBankCsvRows("Confira o valor em ienes inteiros.");
    }
    return negative ? -value : value;
}

// Tries an era date, then a four-digit year with separators, then eight bare digits, then month
// and day alone. The year argument serves only the last form: "3月5日" becomes "3/5" and is
// completed with it.
core::DateTime csvDate(std::string_view text, int year) {
    std::string s = core::trim(asciiDigits(text));
    // Year and month signs turn into separators, but the day sign is removed, since a slash at the
    // end would keep "3/5" from matching as a whole.
    s = core::replaceAll(core::replaceAll(core::replaceAll(s, "年", "/"), "月", "/"), "日", "");
    {
        // Runs of space characters become one ASCII space, the kind eraDate skips.
        std::string collapsed;
        bool inSpace = false;
        for (char32_t c : core::codePoints(s)) {
            if (core::isTrimSpace(c)) {
                if (!inSpace) collapsed.push_back(' ');
                inSpace = true;
            } else {
                core::appendUtf8(collapsed, c);
                inSpace = false;
            }
        }
        s = std::move(collapsed);
    }
    if (auto era = eraDate(s)) return *era;

    long long y = 0, m = 0, d = 0;
    std::size_t pos = readNumber(s, 0, y);
    // Text after the day is allowed here, so "2024/3/5 10:30" gives 5 March 2024.
    if (pos == 4 && pos < s.size() && isDateSeparator(s[pos])) {
        const std::size_t monthDigits = readNumber(s, pos + 1, m);
        const std::size_t afterMonth = pos + 1 + monthDigits;
        if (monthDigits >= 1 && monthDigits <= 2 && afterMonth < s.size() && isDateSeparator(s[afterMonth])) {
            const std::size_t dayDigits = readNumber(s, afterMonth + 1, d);
            if (dayDigits >= 1) {
                // A third digit belongs to what follows the date, as with a time.
                if (dayDigits > 2) d = std::stoll(s.substr(afterMonth + 1, 2));
                return midnight(y, m, d);
            }
        }
    }
    if (s.size() == 8 && core::isAsciiDigits(s)) {
        return midnight(std::stoll(s.substr(0, 4)), std::stoll(s.substr(4, 2)), std::stoll(s.substr(6, 2)));
    }
    const std::size_t monthDigits = readNumber(s, 0, m);
    if (monthDigits >= 1 && monthDigits <= 2 && monthDigits < s.size() && isDateSeparator(s[monthDigits])) {
        const std::size_t dayDigits = readNumber(s, monthDigits + 1, d);
        // The whole text must be used up. "3/5/24" is therefore refused instead of being taken as
        // 5 March of the given year.
        if (dayDigits >= 1 && dayDigits <= 2 && monthDigits + 1 + dayDigits == s.size()) return midnight(year, m, d);
    }
    refuseBankCsvRows("Data não reconhecida. Use a coluna com ano, mês e dia.");
}

// Rows come out in table order, without those that carry no amount. The result is never empty: a
// table without a single amount is refused.
std::vector<StatementRow> statementRows(const CsvTable& table, const CsvColumns& columns, int year) {
    const CellReader cells(table, columns);
    const bool card = cardStatement(table, columns);
    std::vector<StatementRow> result;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const auto& cellsOfRow = table.rows[i];
        StatementRow row;
        try {
            // The three value cells are parsed on every row, so an unreadable "amount" is refused
            // even when "out" already holds the figure.
            const std::int64_t out = csvYen(cells.cell(cellsOfRow, "out"));
            const std::int64_t in = csvYen(cells.cell(cellsOfRow, "in"));
            const std::int64_t signedAmount = csvYen(cells.cell(cellsOfRow, "amount"));
            if (out != 0 && in != 0) refuseBankCsvRows("A linha contém entrada e saída juntas. Confira as colunas.");
            // The amount is stored without its sign and the direction apart from it. The "amount"
            // cell counts only when "out" and "in" are both zero.
            row.amount = out != 0 ? std::abs(out) : in != 0 ? std::abs(in) : std::abs(signedAmount);
            // Leaves before the date is read, so a line without an amount, such as a heading or a
            // note, is not refused for its missing date.
            if (row.amount == 0) continue;
            if (in != 0 || out != 0) {
                // The column that holds the figure decides first, then a type cell that names a
                // direction, and last the sign.
                row.isIncome = in != 0;
            } else if (const std::optional<bool> named = namedDirection(cells.cell(cellsOfRow, "type"))) {
                row.isIncome = *named;
            } else {
                // In a card statement 1200 is an expense and -1200 is income; elsewhere the sign
                // means the opposite.
                row.isIncome = card ? signedAmount < 0 : signedAmount > 0;
            }
            row.date = csvDate(cells.cell(cellsOfRow, "date"), year);
            row.description = core::trim(cells.cell(cellsOfRow, "description"));
            if (row.description.empty()) row.description = "Movimentação do extrato";
            row.transactionId = cells.cell(cellsOfRow, "id");
            row.method = cells.cell(cellsOfRow, "method");
            row.type = cells.cell(cellsOfRow, "type");
        } catch (const Refusal& e) {
            throw Refusal("Linha {0}: {1}", {std::to_string(i + 2), e.message()});
        } catch (const core::FormatException& e) {
            throw Refusal("Linha {0}: {1}", {std::to_string(i + 2), e.message()});
        }
        row.notice = notice(row.type, cells.cell(cellsOfRow, "status"));
        // Counts data rows from 1, skipped ones included. statementReference builds on this
        // number, so it must not depend on how many rows were kept.
        row.line = static_cast<std::int64_t>(i) + 1;
        result.push_back(std::move(row));
    }
    if (result.empty()) refuseBankCsvRows("Nenhuma movimentação com valor foi encontrada. Confira as colunas selecionadas.");
    return result;
}

bool StatementRow::topUp() const { return csvNormalized(type) == "topup"; }

bool StatementRow::usesPoints() const { return mentions(asciiLower(method), {"ポイント", "point"}); }

bool StatementRow::usesCredit() const { return mentions(asciiLower(method), {"クレジット", "credit"}); }

// True exactly when usesPoints or usesCredit is true; the three word lists have to stay in step.
bool StatementRow::separatePayment() const {
    return mentions(asciiLower(method), {"クレジット", "credit", "ポイント", "point"});
}

// Gives the part of the amount that was not paid in points, or none when the method text does not
// add up. For 500 yen, "PayPay Point (200yen), PayPay Balance (300yen)" yields 300. Without points
// it is the whole amount, and with "PayPay Point" alone it is 0.
std::optional<std::int64_t> StatementRow::walletPart() const {
    if (!usesPoints()) return amount;
    const std::string lower = asciiLower(method);
    if (core::trim(lower) == "paypay point") return 0;
    const auto points = firstFigure(lower, {"paypay point"});
    if (!points) return std::nullopt;
    const auto balance = firstFigure(lower, {"paypay balance", "paypay balance card", "paypay credit"});
    const std::int64_t p = parseFigure(*points);
    const std::int64_t b = balance ? parseFigure(*balance) : 0;
    // The first test keeps the sum from overflowing. A sum that differs from the row's amount
    // means the figures cannot be relied on, so no part is given.
    if (p <= std::numeric_limits<std::int64_t>::max() - b && p + b == amount) return b;
    return std::nullopt;
}

// With trusted set, the name depends on the account, the transaction id and the direction, so the
// same transaction gets the same name from another file. Otherwise it depends on the file's hash
// and the row number. Altering the key text gives new names to rows that were named before.
std::string statementReference(std::string_view accountId, const StatementRow& row, std::string_view fileHash,
                               bool trusted) {
    std::string key(accountId);
    key += '|';
    if (trusted) {
        // The direction is part of the key because one id may appear on both a payment and its
        // return. The "id:" and "file:" marks keep the two kinds of key apart.
        key += "id:" + row.transactionId + ":" + (row.isIncome ? "true" : "false");
    } else {
        key += "file:" + std::string(fileHash) + ":" + std::to_string(row.line);
    }
    return "extrato-" + core::wifiFingerprint(key).substr(0, 32) + ".json";
}

// Hashes what the row says, not where it stands: line and transactionId are left out. The
// description is normalized, so a change of case or spacing keeps the fingerprint, while method
// and type count exactly as written.
std::string statementFingerprint(const StatementRow& row) {
    const std::vector<std::string> parts = {row.date.toLocal().toIso8601String(),
                                            std::to_string(row.amount),
                                            row.isIncome ? "true" : "false",
                                            csvNormalized(row.description),
                                            row.method,
                                            row.type,
                                            row.notice.value_or("")};
    return core::wifiFingerprint(core::join(parts, "|"));
}

} // namespace app
