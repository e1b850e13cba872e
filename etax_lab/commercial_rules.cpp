/*
 * Computes deductions, a yearly depreciation charge and a dependant assessment from JSON values,
 * without keeping state between calls. The premium and depreciation rules send their divisions
 * through exactOrCeil, so a fraction of a yen is either rounded up with the caller's permission or
 * refused. The mixed life rule builds on the old-contract rule and then applies a combined limit.
 * The two functions that take a whole JSON object check its fields first and do their arithmetic
 * only afterwards, so a bad field ends in an exception and not in a partial result.
 */
#include "etax_lab/commercial_rules.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/checked_int.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "etax_lab/expanded_annual.h"

namespace etax {

namespace {

const char* const oldInsuranceRounding = "Arredondamento do seguro antigo não comprovado.";
const char* const incompleteLinearSheet = "Ficha linear incompleta ou fora do regime pós-2007.";

// The rate is in thousandths of the cost per year: {3, 334} means 0.334 a year for a life of 3
// years.
struct LinearRate {
    std::int64_t life;
    std::int64_t rateMilli;
};

// Rates are 1000 / life rounded up, for example 1000 / 7 = 142.86 gives 143. A life outside this
// list, such as 12, matches no row, so straightLineCharge refuses it.
constexpr std::array<LinearRate, 11> linearRates{{
    {2, 500}, {3, 334}, {4, 250}, {5, 200}, {6, 167}, {7, 143}, {8, 125}, {9, 112}, {10, 100}, {15, 67}, {20, 50},
}};

std::int64_t yenAt(const core::Json& map, std::string_view key) { return yen(core::find(map, key)); }

// (value / divisor), rounded up when allowed; an inexact quotient without
// permission to round up is refused with message.
core::Int128 exactOrCeil(core::Int128 value, core::Int128 divisor, bool roundUp, const char* message) {
    // With 10,001 / 2 this throws unless roundUp is set, in which case the result is 5,001. An
    // exact quotient is the same with or without the flag.
    if (!roundUp && value % divisor != 0) {
        throw core::FormatException(message);
    }
    return core::ceilDiv(value, divisor);
}

// A missing, non-text or unreadable date gives false here, so the caller reports it as an
// incomplete sheet.
bool acquiredFrom2007April(const core::Json& asset) {
    const core::Json* acquired = core::find(asset, "acquired");
    if (acquired == nullptr || !acquired->is_string()) {
        return false;
    }
    // Only an existing day written exactly "YYYY-MM-DD" is an acquisition date.
    const auto date = core::parseDateOnly(acquired->get_ref<const std::string&>());
    // The boundary day itself qualifies: 2007-04-01 passes and 2007-03-31 does not.
    return date && *date >= core::CivilDate{std::chrono::year{2007}, std::chrono::April, std::chrono::day{1}};
}

// Life and rate must come from the same row: life 5 with rate 200 passes, but life 5 with 250
// fails although 250 is in the table for life 4.
bool lifeMatchesRate(const core::Json& asset, std::int64_t rateMilli) {
    const core::Json* lifeValue = core::find(asset, "life");
    const auto life = lifeValue ? core::asInt64(*lifeValue) : std::nullopt;
    return life && std::any_of(linearRates.begin(), linearRates.end(), [&](const LinearRate& row) {
               return row.life == *life && row.rateMilli == rateMilli;
           });
}

} // namespace

// The bands meet at their edges: 10,000 gives 10,000, and 20,000 gives 10,000 + 5,000 = 15,000,
// the fixed amount above it. In the middle band an odd premium such as 15,001 needs roundUp and
// gives 7,501 + 5,000 = 12,501.
std::int64_t oldDamageDeduction(const core::Json& premiums, bool roundUp) {
    const std::int64_t p = yen(premiums);
    if (p <= 10000) {
        return p;
    }
    if (p > 20000) {
        return 15000;
    }
    return static_cast<std::int64_t>(exactOrCeil(p, 2, roundUp, oldInsuranceRounding)) + 5000;
}

std::int64_t oldLifeDeduction(const core::Json& premiums, bool roundUp) {
    const std::int64_t p = yen(premiums);
    if (p <= 25000) {
        return p;
    }
    if (p > 100000) {
        return 50000;
    }
    // The addend belongs to the divisor and keeps the bands continuous: 50,000 gives 25,000 +
    // 12,500 = 37,500, the same as 12,500 + 25,000 by the next formula, and 100,000 gives 25,000 +
    // 25,000 = 50,000. Change one only together with the other.
    const std::int64_t divisor = p <= 50000 ? 2 : 4;
    const std::int64_t addend = divisor == 2 ? 12500 : 25000;
    return static_cast<std::int64_t>(exactOrCeil(p, divisor, roundUp, oldInsuranceRounding)) + addend;
}

std::int64_t mixedLifeDeduction(const core::Json& newDeduction, const core::Json& oldPremiums, bool childLimit,
                                bool roundUp) {
    const std::int64_t old = oldLifeDeduction(oldPremiums, roundUp);
    const std::int64_t n = yen(newDeduction);
    const std::int64_t p = yen(oldPremiums);
    if (n == 0) {
        return old;
    }
    if (p == 0) {
        return n;
    }
    // With this flag the size of the old premiums does not matter; the sum is always taken and
    // capped.
    if (childLimit) {
        return std::min<std::int64_t>(n + old, 60000);
    }
    // At 60,000 of old premiums the old deduction is 15,000 + 25,000 = 40,000, equal to the cap.
    // Above that the old deduction alone is larger, so capping the sum would lower it. Below it,
    // 30,000 new plus 40,000 of old premiums gives 30,000 + 32,500, cut to 40,000.
    return p <= 60000 ? std::min<std::int64_t>(n + old, 40000) : old;
}

core::Json straightLineCharge(const core::Json& asset) {
    const std::int64_t cost = yenAt(asset, "cost");
    const std::int64_t openingBook = yenAt(asset, "opening_book");
    const std::int64_t rateMilli = yenAt(asset, "rate_milli");
    const std::int64_t months = yenAt(asset, "months");
    const std::int64_t businessPercent = yenAt(asset, "business_percent");

    const core::Json* reviewed = core::find(asset, "rate_reviewed");
    // One condition covers all the limits that the arithmetic below relies on, and a failure of
    // any of them gives the same message. The opening book value of at least 1 keeps the later
    // subtraction of one yen from going negative.
    const bool complete = reviewed && reviewed->is_boolean() && reviewed->get<bool>() && acquiredFrom2007April(asset) &&
                          lifeMatchesRate(asset, rateMilli) && months >= 1 && months <= 12 && businessPercent <= 100 &&
                          rateMilli >= 1 && rateMilli <= 1000 && cost >= 1 && openingBook >= 1 && openingBook <= cost;
    if (!complete) {
        throw core::FormatException(incompleteLinearSheet);
    }

    const core::Json* rounding = core::find(asset, "rounding");
    // Only the exact text "ceil" permits rounding up; a missing or different value means that both
    // divisions must be exact.
    const bool roundUp = rounding && rounding->is_string() && rounding->get_ref<const std::string&>() == "ceil";

    // cost <= 10^15, rate <= 1000 and months <= 12: the product fits 128 bits.
    const core::Int128 product = core::Int128{cost} * rateMilli * months;
    // The divisor 12000 is 1000 for the thousandths times 12 for the months. A cost of 300,000 at
    // rate 200 for 6 months gives 360,000,000 / 12000 = 30,000. The division comes before the cap
    // below, so a fraction is refused even where the cap would have replaced it.
    auto normal = static_cast<std::int64_t>(
        exactOrCeil(product, 12000, roundUp, "Depreciação fracionária exige regra de arredondamento comprovada."));
    if (normal >= openingBook) {
        normal = openingBook - 1; // one yen of book value remains
    }
    // The business share is taken from the capped charge, while closing_book falls by the full
    // charge: 30,000 at 40 percent deducts 12,000 but still lowers the book value by 30,000.
    const core::Int128 share = core::Int128{businessPercent} * normal;
    const auto deductible =
        static_cast<std::int64_t>(exactOrCeil(share, 100, roundUp, "Rateio fracionário não implementado."));

    core::Json out = core::Json::object();
    out["normal"] = normal;
    out["deductible"] = deductible;
    out["closing_book"] = openingBook - normal;
    return out;
}

core::Json assessForeignDependent(const core::Json& dependent) {
    static constexpr std::array<std::string_view, 10> requiredKeys{
        "age",         "income",          "same_livelihood", "relationship_document",    "remittance_document",
        "family_worker", "claimed_elsewhere", "paid_for_living", "studying_abroad_document", "disabled_document",
    };
    // This pass must come first: the code below dereferences the result of find for these keys
    // without testing for a missing value.
    for (const auto key : requiredKeys) {
        const core::Json* value = core::find(dependent, key);
        if (value == nullptr || value->is_null()) {
            throw core::FormatException("Documentos/condições do familiar desconhecidos.");
        }
    }
    const auto age = core::asInt64(*core::find(dependent, "age"));
    if (!age || *age < 0 || *age > 120) {
        throw core::FormatException("Idade inválida.");
    }
    static constexpr std::array<std::string_view, 7> conditionKeys{
        "same_livelihood",   "relationship_document",    "remittance_document", "family_worker",
        "claimed_elsewhere", "studying_abroad_document", "disabled_document",
    };
    // The types are checked here because flag reads these keys as booleans without a test of its
    // own.
    for (const auto key : conditionKeys) {
        if (!core::find(dependent, key)->is_boolean()) {
            throw core::FormatException("Condição obrigatória: " + std::string(key));
        }
    }
    // Read before the eligibility test, so this amount has to pass yen at any age, unlike the
    // income.
    const std::int64_t paidForLiving = yenAt(dependent, "paid_for_living");
    const auto flag = [&](std::string_view key) { return core::find(dependent, key)->get<bool>(); };

    // The income is only read for ages that can qualify at all.
    const bool eligible = *age >= 16 && yenAt(dependent, "income") <= 620000 && flag("same_livelihood") &&
                          flag("relationship_document") && flag("remittance_document") && !flag("family_worker") &&
                          !flag("claimed_elsewhere") &&
                          (*age < 30 || *age >= 70 || flag("studying_abroad_document") || flag("disabled_document") ||
                           paidForLiving >= 380000);
    std::int64_t deduction = 0;
    if (eligible) {
        // Age 70 and over gives 480,000, ages 19 to 22 give 630,000, and the other eligible ages
        // 380,000. A person of 35 reaches this line only with a study or disability document or at
        // least 380,000 paid for living.
        deduction = *age >= 70 ? 480000 : (*age >= 19 && *age <= 22 ? 630000 : 380000);
    }

    core::Json out = core::Json::object();
    out["eligible"] = eligible;
    out["ordinary_deduction"] = deduction;
    // These two flags and the pending text are constants, so an eligible result carries them as
    // well.
    out["xml_supported"] = false;
    out["export_ready"] = false;
    out["pending"] = "Detalhes XML, identificação/documentos estrangeiros e anexos ainda exigem implementação e validação.";
    return out;
}

} // namespace etax
