#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/civil_time.h"
#include "core/json.h"
#include "core/yen.h"
#include "etax_lab/issue_codes.h"

namespace etax {

// The one check of the calculators: anything but a true condition refuses
// with a FormatException carrying the message. A JSON condition holds only
// when it is the boolean true (null, 1 and "true" do not). Pointers are not
// conditions: pass *ptr, or test with isTrue(ptr).
struct CalculatorCheck {
    void operator()(bool condition, std::string_view message) const;
    void operator()(const core::Json& condition, std::string_view message) const;
    // A refusal that names its cause and the field it concerns: a
    // CodedRefusal whose path is field (a dotted path into the input).
    void operator()(bool condition, IssueCode code, std::string_view field, std::string_view message) const;
    template <class T>
    void operator()(T*, std::string_view) const = delete;
};

inline constexpr CalculatorCheck blueRequire{};
// The same check under the names its callers know it by.
inline constexpr const CalculatorCheck& fiscalRequire = blueRequire;
inline constexpr const CalculatorCheck& require = blueRequire;

// The value under key, or a null value when the key is absent (or map is
// not a map). Never creates keys.
using core::valueAt;

// Readers of a section's keys. An amount is read by yen (a missing key is
// refused like null). A sub-map or a list of rows that is absent (or null)
// reads as an empty one; a present one goes through record / records.
std::int64_t amountAt(const core::Json& map, std::string_view key);
core::Json subMapAt(const core::Json& map, std::string_view key);
core::Json rowsAt(const core::Json& map, std::string_view key);

// What read gives; a coded refusal it raises without a field of its own
// (an amount left blank, say) names field instead.
template <class Read>
decltype(auto) readingField(std::string_view field, Read&& read) {
    try {
        return std::forward<Read>(read)();
    } catch (const CodedRefusal& refusal) {
        if (!refusal.path().empty()) throw;
        throw CodedRefusal(refusal.code(), std::string(field), refusal.what(), refusal.args());
    }
}
// amountAt(map, key), a refusal naming field.
std::int64_t amountAt(const core::Json& map, std::string_view key, std::string_view field);

// Sums and differences of whole yen. A result beyond 64 bits is far beyond
// the 15 digits a money field holds: Koa110Exception "xml_money_limit".
std::int64_t addMoney(std::int64_t a, std::int64_t b);
std::int64_t subMoney(std::int64_t a, std::int64_t b);

// The engine's one answer to a core::YenOverflow: Koa110Exception "xml_money_limit".
[[noreturn]] void refuseMoneyOverflow();
// What action gives (core::Yen sums, shares ...); a core::YenOverflow it
// throws leaves as refuseMoneyOverflow's exception.
template <class Action>
decltype(auto) moneyChecked(Action&& action) {
    try {
        return std::forward<Action>(action)();
    } catch (const core::YenOverflow&) {
        refuseMoneyOverflow();
    }
}

// Value tests. A nullptr is an absent value (as core::find gives it).
bool isTrue(const core::Json* value) noexcept;            // a flag: only the boolean true
bool isBoolean(const core::Json* value) noexcept;         // an explicit answer: true or false present
bool isText(const core::Json* value) noexcept;            // any text, empty included
bool isNonBlankText(const core::Json* value);             // a text with content beyond white space
bool flagAt(const core::Json& map, std::string_view key) noexcept;
bool answeredAt(const core::Json& map, std::string_view key) noexcept;
bool nonBlankTextAt(const core::Json& map, std::string_view key);
// The text under key when it is a text, else nullopt.
std::optional<std::string> textAt(const core::Json& map, std::string_view key);
// Whether the text under key is one of the given choices.
bool textIsOneOf(const core::Json& map, std::string_view key,
                 std::initializer_list<std::string_view> choices);

// Dates. The readers accept exactly "YYYY-MM-DD" naming a day of the
// calendar (2026-02-29 is refused, 2028-02-29 accepted) and, except
// requireMidnightDate, no time part.

// The date, or nullopt when the value is not such a text. Never refuses.
std::optional<core::CivilDate> exactDate(const core::Json* value) noexcept;
// The date, or a FormatException with message.
core::CivilDate requireExactDate(const core::Json* value, std::string_view message);
// As requireExactDate, and the year must lie in firstYear..lastYear.
core::CivilDate requireExactDateInYears(const core::Json* value, int firstYear, int lastYear,
                                        std::string_view message);
// A date that may carry a midnight time part: "YYYY-MM-DD", optionally
// followed by "T00:00:00" or "T00:00:00.000". Another form refuses with
// formMessage; a day the calendar lacks refuses with dayMessage.
core::CivilDate requireMidnightDate(const core::Json* value, std::string_view formMessage,
                                    std::string_view dayMessage);

// Age at the end of 2026 of a person born on that day: 2026 minus the birth
// year, one more for a birth on 1 January.
int ageAtEndOf2026(const core::CivilDate& birth) noexcept;

} // namespace etax
