/*
 * Holds the result type of the annual layers and the strict readers through which they take
 * amounts, maps, lists and ages from JSON. The pointer overloads turn nullptr into null and pass
 * it on, so an absent key is refused in the same way as a null one.
 */
#include "etax_lab/expanded_annual.h"

#include <utility>

#include "core/civil_time.h"
#include "core/errors.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"

namespace etax {

namespace {

using core::nullJson;

} // namespace

// The texts are taken from coded_, as the parameter has already been moved from; this keeps both
// lists in the same order.
ExpandedResult::ExpandedResult(core::Json values, std::vector<EngineIssue> issues)
    : values_(std::move(values)), coded_(std::move(issues)) {
    for (const EngineIssue& issue : coded_) issues_.push_back(issue.message);
}

core::Json ExpandedResult::toJson() const {
    core::Json out = core::Json::object();
    out["year"] = 2026;
    // Only the status depends on the issues; the experimental and export_ready flags are the same
    // for every result.
    out["status"] = allowed() ? "calculated_expanded_subset" : "blocked";
    out["experimental"] = true;
    out["export_ready"] = false;
    out["values"] = values_;
    out["issues"] = issues_;
    return out;
}

std::int64_t yen(const core::Json& value) {
    if (value.is_number_unsigned()) {
        // Unsigned values are never negative; only their size can fail.
        const auto number = value.get<std::uint64_t>();
        // Compared before the cast, since a huge unsigned value could turn negative in 64 signed
        // bits and slip past the limit.
        if (number > static_cast<std::uint64_t>(maxXmlMoney)) {
            throw MoneyLimitExceeded();
        }
        return static_cast<std::int64_t>(number);
    }
    // Reals fail too, even 5.0, because only integer JSON numbers pass.
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0) {
        throw CodedRefusal(IssueCode::blankAmount, {}, "Ienes inteiros não negativos explicitamente informados são obrigatórios.");
    }
    const auto number = value.get<std::int64_t>();
    if (number > maxXmlMoney) {
        throw MoneyLimitExceeded();
    }
    return number;
}

std::int64_t yen(const core::Json* value) { return yen(value ? *value : nullJson()); }

std::int64_t signedYen(const core::Json& value) {
    // Unsigned numbers are kept out because reading a huge one as signed could make it look
    // negative. Everything not below 0, wrong types included, goes to yen.
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 0) {
        const auto number = value.get<std::int64_t>();
        if (number < -maxXmlMoney) {
            throw MoneyLimitExceeded();
        }
        return number;
    }
    return yen(value);
}

std::int64_t signedYen(const core::Json* value) { return signedYen(value ? *value : nullJson()); }

core::Json record(const core::Json& value) { return objectMap(value, "expanded"); }

core::Json record(const core::Json* value) { return record(value ? *value : nullJson()); }

// An empty list is a valid answer; one bad item refuses the whole list.
core::Json records(const core::Json& value) {
    if (!value.is_array()) {
        throw CodedRefusal(IssueCode::explicitList, {}, "Lista explícita obrigatória, mesmo vazia.");
    }
    core::Json out = core::Json::array();
    for (const auto& item : value) {
        out.push_back(record(item));
    }
    return out;
}

core::Json records(const core::Json* value) { return records(value ? *value : nullJson()); }

core::Json copyRecord(const core::Json& value) {
    // Json values own their children, so a copy is already deep.
    return record(value);
}

int age2026(const core::Json& person) {
    const core::Json* birthValue = core::find(person, "birth");
    const core::CivilDate birth = dateOnly(birthValue ? *birthValue : nullJson(), "birth");
    if (birth > core::CivilDate{std::chrono::year{2026}, std::chrono::December, std::chrono::day{31}}) {
        throw core::FormatException("Nascimento posterior ao exercício.");
    }
    const int birthYear = static_cast<int>(birth.year());
    const bool newYearsDay = birth.month() == std::chrono::January && birth.day() == std::chrono::day{1};
    // The age reached by the end of 2026, with a birth on 1 January counted as one day earlier:
    // 1957-01-01 gives 70, 1957-01-02 gives 69.
    return 2027 - birthYear - (newYearsDay ? 0 : 1);
}

} // namespace etax
