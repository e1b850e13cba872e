/*
 * Reads and tests JSON input for the calculators and turns what does not fit into refusals. The
 * value tests take the pointer from core::find, where null means absent, and the readers by key
 * are built on them. Two kinds of failure stay apart: bad input gives a FormatException or a
 * CodedRefusal, while a sum that is too large leaves through refuseMoneyOverflow. The functions
 * keep no state, so they can be called in any order.
 */
#include "etax_lab/calculator_checks.h"

#include "core/checked_int.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/yen.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/koa110_adapter.h"
#include "core/log.h"

namespace etax {

void CalculatorCheck::operator()(bool condition, std::string_view message) const {
    if (!condition) throw core::FormatException(std::string(message));
}

// The type is tested before the value is read, so a condition that is not a boolean is a refusal
// and not a JSON type error.
void CalculatorCheck::operator()(const core::Json& condition, std::string_view message) const {
    (*this)(condition.is_boolean() && condition.get<bool>(), message);
}

void CalculatorCheck::operator()(bool condition, IssueCode code, std::string_view field,
                                 std::string_view message) const {
    if (!condition) throw CodedRefusal(code, std::string(field), std::string(message));
}

std::int64_t amountAt(const core::Json& map, std::string_view key) {
    return yen(core::find(map, key));
}

// The lambda calls the overload with two arguments. readingField adds the field only to a coded
// refusal without a path, so a more precise one is kept.
std::int64_t amountAt(const core::Json& map, std::string_view key, std::string_view field) {
    return readingField(field, [&] { return amountAt(map, key); });
}

// Only null and absent become an empty map; a value of another type still goes to record.
core::Json subMapAt(const core::Json& map, std::string_view key) {
    const core::Json& value = valueAt(map, key);
    return value.is_null() ? core::Json::object() : record(value);
}

core::Json rowsAt(const core::Json& map, std::string_view key) {
    const core::Json& value = valueAt(map, key);
    return value.is_null() ? core::Json::array() : records(value);
}

void refuseMoneyOverflow() { throw MoneyLimitExceeded(); }

// core::Yen detects the overflow, which the plain 64-bit addition would leave undefined.
std::int64_t addMoney(std::int64_t a, std::int64_t b) {
    return moneyChecked([&] { return (core::Yen(a) + core::Yen(b)).value(); });
}

std::int64_t subMoney(std::int64_t a, std::int64_t b) {
    return moneyChecked([&] { return (core::Yen(a) - core::Yen(b)).value(); });
}

bool isTrue(const core::Json* value) noexcept {
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

bool isBoolean(const core::Json* value) noexcept {
    return value != nullptr && value->is_boolean();
}

bool isText(const core::Json* value) noexcept {
    return value != nullptr && value->is_string();
}

// isText comes first because it also rules out the null pointer that the second half would
// dereference.
bool isNonBlankText(const core::Json* value) {
    return isText(value) && !core::trim(value->get_ref<const std::string&>()).empty();
}

bool flagAt(const core::Json& map, std::string_view key) noexcept {
    return isTrue(core::find(map, key));
}

// False counts as answered, unlike in flagAt, which cannot tell "no" from "not asked".
bool answeredAt(const core::Json& map, std::string_view key) noexcept {
    return isBoolean(core::find(map, key));
}

bool nonBlankTextAt(const core::Json& map, std::string_view key) {
    return isNonBlankText(core::find(map, key));
}

std::optional<std::string> textAt(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    if (!isText(value)) return std::nullopt;
    return value->get<std::string>();
}

// Compares whole texts without trimming or folding case, so " land" does not match "land". A value
// that is not text gives false.
bool textIsOneOf(const core::Json& map, std::string_view key,
                 std::initializer_list<std::string_view> choices) {
    const core::Json* value = core::find(map, key);
    if (!isText(value)) return false;
    const auto& text = value->get_ref<const std::string&>();
    for (std::string_view choice : choices) {
        if (text == choice) return true;
    }
    return false;
}

std::optional<core::CivilDate> exactDate(const core::Json* value) noexcept {
    if (!isText(value)) return std::nullopt;
    try {
        return core::parseDateOnly(value->get_ref<const std::string&>());
    } catch (...) {
        // The function is noexcept, so an exception that got past this point would end the
        // program; it is logged and read as no date.
        core::logCaught("tolvek.etax", "reading a date");
        return std::nullopt;
    }
}

core::CivilDate requireExactDate(const core::Json* value, std::string_view message) {
    std::optional<core::CivilDate> date = exactDate(value);
    if (!date) throw core::FormatException(std::string(message));
    return *date;
}

core::CivilDate requireExactDateInYears(const core::Json* value, int firstYear, int lastYear,
                                        std::string_view message) {
    core::CivilDate date = requireExactDate(value, message);
    const int year = static_cast<int>(date.year());
    // Both years are included, and a date outside them gets the same message as an unreadable one.
    if (year < firstYear || year > lastYear) throw core::FormatException(std::string(message));
    return date;
}

namespace {

bool digitsAt(std::string_view text, std::size_t from, std::size_t count) {
    // The length test keeps the loop inside the text and makes short input a plain false.
    if (text.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// "DDDD-DD-DD", then nothing, "T00:00:00" or "T00:00:00.000".
bool midnightDateForm(std::string_view text) {
    // The length is tested before positions 4 and 7 are read, since the first four digits alone do
    // not prove that they exist.
    if (!digitsAt(text, 0, 4) || text.size() < 10 || text[4] != '-' || !digitsAt(text, 5, 2) ||
        text[7] != '-' || !digitsAt(text, 8, 2)) {
        return false;
    }
    std::string_view rest = text.substr(10);
    return rest.empty() || rest == "T00:00:00" || rest == "T00:00:00.000";
}

} // namespace

// The form is checked before the calendar, so each fault gets its own message: "2026-2-9" fails
// with formMessage, "2026-02-29" with dayMessage.
core::CivilDate requireMidnightDate(const core::Json* value, std::string_view formMessage,
                                    std::string_view dayMessage) {
    if (!isText(value)) throw core::FormatException(std::string(formMessage));
    std::string_view text = value->get_ref<const std::string&>();
    if (!midnightDateForm(text)) throw core::FormatException(std::string(formMessage));
    // Only the ten date characters are passed on, because parseDateOnly takes no time part.
    std::optional<core::CivilDate> date = core::parseDateOnly(text.substr(0, 10));
    if (!date) throw core::FormatException(std::string(dayMessage));
    return *date;
}

// In Japanese age reckoning a year of age is completed on the day before the birthday, so someone
// born on 1 January gains it on 31 December. Born 1 January 1961 gives 66, born 2 January 1961
// gives 65.
int ageAtEndOf2026(const core::CivilDate& birth) noexcept {
    const bool newYearsDay = static_cast<unsigned>(birth.month()) == 1 &&
                             static_cast<unsigned>(birth.day()) == 1;
    return 2026 - static_cast<int>(birth.year()) + (newYearsDay ? 1 : 0);
}

} // namespace etax
