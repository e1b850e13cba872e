/*
 * Writes the XML statement of each inherited annuity: KOB900 with IN codes under the old
 * inheritance law, KOB890 with IM codes otherwise. The calculation comes from
 * inheritedAnnuity2026, while the statement works out again the steps the form shows, such as the
 * unit, the years counted and the amount of the year. Both forms share one path through the code,
 * which builds most codes from a prefix, so a change to a shared line alters both.
 */
#include "etax_lab/annuity_xml_2026.h"

#include <algorithm>
#include <string>

#include "core/checked_int.h"
#include "core/errors.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/etax_structure.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/extended_xml_2026.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/form_text.h"
#include "etax_lab/inherited_annuity_2026.h"
#include "etax_lab/xml_text.h"

namespace etax {

using core::Int128;
using core::Json;

namespace {

// Reads a whole number kept as text because it may exceed 64 bits. Only digits pass; a sign, a
// point or an empty text is a fault of the calculation, hence StateError.
Int128 decimal(const Json& value) {
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
        throw core::StateError("Unidade da pensão sem texto decimal.");
    }
    Int128 out = 0;
    for (const char c : value.get_ref<const std::string&>()) {
        if (c < '0' || c > '9') throw core::StateError("Unidade da pensão sem texto decimal.");
        out = out * 10 + (c - '0');
    }
    return out;
}

// Products are formed in 128 bits and must fit 64 bits again before they are written.
std::int64_t narrow(Int128 value) {
    const auto out = core::narrowToInt64(value);
    if (!out) throw MoneyLimitExceeded();
    return *out;
}

std::int64_t whole(const Json& map, const char* key) { return wholeNumberAt(map, key); }

std::string amount(std::string_view code, std::int64_t value) { return field(code, value); }

// ceil(part x 10000 / total) written as a percentage with two decimals.
std::string valuationShare(std::int64_t valuation, std::int64_t total) {
    // Rounds up: 1 of 3 gives 3,334 hundredths and so "33.34".
    const std::int64_t hundredths = narrow(core::ceilDiv(static_cast<Int128>(valuation) * 10000, total));
    std::string cents = std::to_string(hundredths % 100);
    // Keeps two decimals: 3,005 hundredths must read "30.05", not "30.5".
    if (cents.size() < 2) cents.insert(0, "0");
    return std::to_string(hundredths / 100) + "." + cents;
}

// A begun year counts whole: 61 months give 6 years.
std::int64_t ceilYears(const Json& row, const char* months) {
    return narrow(core::ceilDiv(whole(row, months), 12));
}

// The payments due in 2026 (those without a due year included).
std::vector<Json> paymentsOfTheYear(const Json& row) {
    std::vector<Json> out;
    const Json& payments = core::valueAt(row, "payments");
    if (!payments.is_array()) return out;
    for (const auto& payment : payments) {
        const Json& due = core::valueAt(payment, "due_year");
        if (due.is_null() || (core::isInteger(due) && wholeNumber(due) == 2026)) out.push_back(payment);
    }
    return out;
}

std::string statement(const Json& row, const Json& r, std::size_t counter, const SyntheticIdentity& identity) {
    const bool old = core::stringAt(r, "inheritance_law") == "old";
    const std::string P = old ? "IN" : "IM";
    const std::string form = old ? "KOB900" : "KOB890";
    const core::CivilDate start = dateOnly(core::valueAt(row, "start_date"), "start_date");
    const std::int64_t years = whole(r, "calculation_years");
    const std::int64_t total = whole(r, "calculation_total");
    // Zero stands in under the old law, where the valuation is not used below.
    const std::int64_t valuation = old ? 0 : yen(core::find(row, "inheritance_valuation"));
    const Int128 numerator = decimal(core::valueAt(r, "unit_numerator"));
    const Int128 denominator = decimal(core::valueAt(r, "unit_denominator"));
    const std::int64_t unit = narrow(numerator / denominator);
    // The half is included: 5,000,000 of 10,000,000 is special, 5,000,001 is not.
    const bool special = !old && static_cast<Int128>(valuation) * 100 <= static_cast<Int128>(total) * 50;
    // Counts calendar years whatever the month: a start in 2020 gives 6, and a start in 2026 gives
    // 0 and so no amount due.
    const std::int64_t elapsed = 2026 - static_cast<int>(start.year());
    const std::int64_t limit = whole(r, "unit_limit");
    const std::int64_t counted = std::min(elapsed, limit);
    std::int64_t due = narrow(static_cast<Int128>(unit) * counted);
    // The amount stops growing at the limit, and the one yen comes off only once the limit is
    // passed. With a unit of 10,000 and 6 years elapsed, a limit of 10 gives 60,000, while a limit
    // of 4 gives 40,000, or 39,999 with the flag set.
    if (flagAt(r, "minus_one") && limit < elapsed) due -= 1;
    due = std::max<std::int64_t>(due, 0);
    const Json& bonusValue = core::valueAt(row, "policy_bonus");
    const std::int64_t bonus = bonusValue.is_null() ? 0 : yen(bonusValue);
    const std::int64_t annuity = subMoney(yen(core::find(row, "gross")), bonus);
    const std::vector<Json> payments = paymentsOfTheYear(row);
    // The case where the computed amount reaches the annuity itself, allowed only for one payment
    // covering 12 months. The test of the unit also guards the division below.
    const bool single = unit > 0 && due >= annuity && payments.size() == 1 &&
                        core::isInteger(core::valueAt(payments.front(), "months")) &&
                        wholeNumber(core::valueAt(payments.front(), "months")) == 12;
    // Takes the most whole units that stay below the annuity: 50,000 with a unit of 20,000 gives
    // 2, so 40,000. Subtracting 1 first keeps an exact multiple below it too: a unit of 25,000
    // gives 1, not 2. The lower bound of 0 covers an annuity of 0 with a unit of 1.
    const std::int64_t wholeUnits = single ? std::max<std::int64_t>((annuity - 1) / unit, 0) : 0;
    const std::int64_t yearValue = single ? narrow(static_cast<Int128>(unit) * wholeUnits) : due;
    // The bonus is taken out here because it has its own element; the payment written after it is
    // the sum of both.
    const std::int64_t annuityTaxable = subMoney(whole(r, "taxable_payment"), bonus);
    const int percent = old ? (years <= 5 ? 30 : years <= 10 ? 40 : 100) : inheritedTaxPercent2026(valuation, total);
    std::int64_t units;
    // Old-law terms over 55 years use 27 units a year, so 60 years give 1,620. The other cases
    // take the count from the calculation's denominator, divided by 100 for old-law terms up to 10
    // years and for the ordinary new-law case.
    if (old && years > 55) {
        units = years * 27;
    } else if ((old && years <= 10) || (!old && !special)) {
        units = narrow(denominator / 100);
    } else {
        units = narrow(denominator);
    }
    // The first year is number 1, so a start in 2020 makes 2026 the 7th, and the number never
    // exceeds the years of the calculation.
    const std::int64_t yearNumber = std::min(elapsed + 1, years);

    std::string out = formStartTag(form, old ? "2.0" : "3.0", form + "-LAB-" + std::to_string(counter), identity);
    out.append("<" + form + "-1>");
    out.append("<" + P + "A00000>").append(idref(P + "A00010", "NOZEISHA_ADR")).append(idref(P + "A00020", "NOZEISHA_NM_KN"));
    out.append(idref(P + "A00030", "NOZEISHA_NM")).append("</" + P + "A00000>");
    out.append("<" + P + "B00000>").append(annuityYearXml(P + "B00010", core::valueAt(row, "start_date").get<std::string>()));
    out.append(amount(P + "B00020", years)).append(amount(P + "B00030", total));
    out.append(amount(P + "B00040", whole(r, "premium_hundredths")));
    if (!old) out.append(amount("IMB00050", valuation)).append(field("IMB00060", valuationShare(valuation, total)));
    out.append("</" + P + "B00000>");
    out.append("<" + P + "C00000>").append(amount(P + "C00010", percent));
    out.append(amount(P + "C00020", narrow(static_cast<Int128>(total) * percent / 100)));
    out.append(amount(P + "C00030", units)).append(amount(P + "C00040", unit)).append("</" + P + "C00000>");

    // The year's amounts: old-law codes, or the new-law group of the case.
    struct DCodes {
        // The three tables below fill these members by position, so a new member has to go into
        // each table at the same place.
        const char *group, *era, *number, *counted, *pair, *value, *taxable, *bonus, *payment, *premiums, *income;
    };
    static constexpr DCodes oldCodes{"IND00000", "IND00010", "IND00020", "IND00030", "IND00040", "IND00050",
                                     "IND00060", "IND00070", "IND00080", "IND00090", "IND00100"};
    static constexpr DCodes ordinary{"IMD00010", "IMD00020", "IMD00030", "IMD00040", "IMD00050", "IMD00060",
                                     "IMD00070", "IMD00080", "IMD00090", "IMD00100", "IMD00110"};
    static constexpr DCodes specialCodes{"IMD00120", "IMD00130", "IMD00140", "IMD00150", "IMD00160", "IMD00170",
                                         "IMD00180", "IMD00190", "IMD00200", "IMD00210", "IMD00220"};
    const DCodes& d = old ? oldCodes : special ? specialCodes : ordinary;
    std::string section = annuityYearXml(d.era, "2026-01-01");
    section.append(amount(d.number, yearNumber)).append(amount(d.counted, counted));
    section.append("<").append(d.pair).append(">").append(amount(d.value, yearValue)).append(amount(d.taxable, annuityTaxable));
    section.append("</").append(d.pair).append(">").append(amount(d.bonus, bonus));
    section.append(amount(d.payment, whole(r, "taxable_payment"))).append(amount(d.premiums, whole(r, "attributable_premiums")));
    section.append(amount(d.income, whole(r, "income")));
    section = "<" + std::string(d.group) + ">" + section + "</" + d.group + ">";
    // The new-law groups sit inside one more element; the old-law group stands alone.
    out.append(old ? section : "<IMD00000>" + section + "</IMD00000>");
    out.append("</" + form + "-1><" + form + "-2>");

    const auto kind = core::stringAt(row, "annuity_kind").value_or("");
    out.append("<" + P + "E00000>");
    // The kinds overlap on purpose: "guaranteed_temporary" gets the term, the age group and the
    // guarantee, "fixed" only the term.
    if (kind == "fixed" || kind == "temporary" || kind == "guaranteed_temporary") {
        out.append(amount(P + "E00010", ceilYears(row, "term_months")));
    }
    if (kind != "fixed") {
        out.append("<" + P + "E00020>").append(amount(P + "E00030", whole(r, "initial_age")));
        out.append(amount(P + "E00040", whole(r, "life_years"))).append("</" + P + "E00020>");
    }
    if (kind.starts_with("guaranteed_")) out.append(amount(P + "E00050", ceilYears(row, "guarantee_months")));
    out.append("</" + P + "E00000>");

    // Old-law terms up to 10 years get no such section. From 11 to 55 the step goes with the term,
    // so 20 years give 5; beyond 55 it is left out, as the units no longer depend on it.
    if (old && years > 10) {
        out.append("<INF00000><INF00010>").append(amount("INF00020", years));
        if (years <= 55) {
            const std::int64_t step = years <= 15 ? 1 : years <= 25 ? 5 : years <= 35 ? 13 : 28;
            out.append("<INF00030>").append(amount("INF00040", years)).append(amount("INF00050", step)).append("</INF00030>");
        }
        out.append(amount("INF00060", units)).append("</INF00010></INF00000>");
    } else if (!old && !special) {
        out.append("<IMF00000><IMF00010>").append(amount("IMF00020", years)).append(amount("IMF00030", years));
        out.append(amount("IMF00040", units)).append("</IMF00010></IMF00000>");
    } else if (!old) {
        out.append("<IMF00000><IMF00050><IMF00060>").append(amount("IMF00070", years));
        out.append(amount("IMF00080", inheritedSpecialPeriodFactor2026(valuation, total)));
        out.append(amount("IMF00090", limit)).append("</IMF00060><IMF00100>").append(amount("IMF00110", years));
        out.append(amount("IMF00120", limit)).append(amount("IMF00130", units)).append("</IMF00100></IMF00050></IMF00000>");
    }
    // Shows how the whole units were reached, so it appears only when they replaced the amount
    // due.
    if (single) {
        const std::string Q = old ? "ING" : "IMG";
        out.append("<" + Q + "00000>").append(amount(Q + "00010", annuity)).append(amount(Q + "00020", unit));
        out.append(amount(Q + "00030", wholeUnits)).append(amount(Q + "00040", yearValue)).append("</" + Q + "00000>");
    }
    return out + "</" + form + "-2></" + form + ">";
}

} // namespace

std::string inheritedAnnuityForms2026(const Json& pensions, const SyntheticIdentity& identity, bool paperOnly) {
    std::string out;
    std::size_t counter = 0;
    for (const auto& row : annuityStatementRecords(pensions)) {
        // Calculated before the test below, so a row that cannot be calculated throws even where
        // paperOnly would skip it.
        const Json r = inheritedAnnuity2026(row);
        if (core::stringAt(row, "inherited_calculation") != "contract") {
            // For paper the row is passed over; otherwise one such row stops the whole output,
            // including forms already built.
            if (paperOnly) continue;
            throw core::FormatException("A discriminação excepcional da seguradora requer o demonstrativo completo "
                                        "antes da geração XML/XTX. O cálculo anual não substitui esse documento.");
        }
        // The counter rises only for forms written, so their ids run from 1 without gaps.
        out.append(statement(row, r, ++counter, identity));
    }
    return out;
}

} // namespace etax
