/*
 * Answers two separate questions about an asset's past: whether a 2026 exchange of land or
 * buildings qualifies for deferral, and with what basis a privately used asset enters the
 * business. Both read a JSON record, refuse it at the first fact that is missing or inconsistent,
 * and return a new result object without keeping state. The conversion to business use takes its
 * depreciation rate from oldStraightLineRate; the exchange check does not use it.
 */
#include "etax_lab/asset_history_2026.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/checked_int.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/exact_quotient.h"
#include "etax_lab/expanded_annual.h"

namespace etax {

namespace {

core::CivilDate historyDate(const core::Json& map, std::string_view key) {
    return requireExactDate(core::find(map, key), "Data patrimonial inválida.");
}

} // namespace

// Returns the rate in thousandths, or nothing for lives outside 2 to 100.
std::optional<int> oldStraightLineRate(int usefulLife) noexcept {
    // Lives 2 to 36 each have their own rate.
    static constexpr std::array<int, 35> byLife = {
        500, 333, 250, 200, 166, 142, 125, 111, 100, 90, 83, 76, 71, 66, 62, 58, 55, 52,
        50,  48,  46,  44,  42,  40,  39,  37,  36,  35, 34, 33, 32, 31, 30, 29, 28};
    // From 37 on, one rate holds for a run of lives ending at the given life.
    struct Run {
        int lastLife;
        int rate;
    };
    // Must stay sorted by lastLife, since the first run that reaches the life wins: 40 passes 38
    // and 39 and stops at 41, giving 25.
    static constexpr std::array<Run, 18> runs = {{{38, 27}, {39, 26}, {41, 25}, {43, 24}, {45, 23},
                                                  {47, 22}, {49, 21}, {52, 20}, {55, 19}, {58, 18},
                                                  {62, 17}, {66, 16}, {70, 15}, {76, 14}, {82, 13},
                                                  {90, 12}, {99, 11}, {100, 10}}};
    if (usefulLife < 2 || usefulLife > 100) return std::nullopt;
    // The table starts at life 2, hence the shift: life 7 reads index 5, which is 142.
    if (usefulLife <= 36) return byLife[static_cast<std::size_t>(usefulLife - 2)];
    for (const Run& run : runs) {
        if (usefulLife <= run.lastLife) return run.rate;
    }
    return std::nullopt;
}

core::Json assessExchange58_2026(const core::Json& input) {
    const core::Json facts = record(input);
    blueRequire(textIsOneOf(facts, "kind", {"land", "building"}),
                "A modalidade3502 é específica para terrenos e edifícios.");
    // Kept as a pointer so that an absent answer differs from false; only an explicit false passes
    // the check below.
    const core::Json* acquiredForExchange = core::find(facts, "acquired_for_exchange");
    blueRequire(core::jsonEquals(valueAt(facts, "received_kind"), valueAt(facts, "kind")) &&
                    flagAt(facts, "fixed_asset") && flagAt(facts, "received_fixed_asset") &&
                    flagAt(facts, "same_use") && isBoolean(acquiredForExchange) &&
                    !acquiredForExchange->get<bool>() && flagAt(facts, "documents_confirmed"),
                "Troca não atende aos requisitos comprovados daNTA3502.");

    const core::CivilDate exchanged = historyDate(facts, "exchange_date");
    const core::CivilDate acquired = historyDate(facts, "acquired");
    const core::CivilDate counterpartyAcquired = historyDate(facts, "counterparty_acquired");
    // Both sides must have held their assets for twelve months, and the anniversary itself is
    // enough: acquired on 15 June 2025, exchanged on 15 June 2026.
    blueRequire(static_cast<int>(exchanged.year()) == 2026 &&
                    exchanged >= core::addMonthsClamped(acquired, 12) &&
                    exchanged >= core::addMonthsClamped(counterpartyAcquired, 12),
                "Ambas as partes devem ter mantido seus bens por pelo menos um ano.");

    const std::int64_t given = yen(valueAt(facts, "outgoing_value"));
    const std::int64_t received = yen(valueAt(facts, "incoming_value"));
    const std::int64_t cashReceived = yen(valueAt(facts, "cash_received"));
    const std::int64_t cashPaid = yen(valueAt(facts, "cash_paid"));
    // Cash must explain the whole difference in value, in one direction only: 1,000,000 given
    // equals 850,000 received plus 150,000 in cash.
    blueRequire(given >= 1 && received >= 1 && !(cashReceived > 0 && cashPaid > 0) &&
                    given == received + cashReceived - cashPaid,
                "Valores e torna da troca não conciliam.");

    const core::Int128 difference = given > received ? given - received : received - given;
    // Multiplying both sides avoids rounding a percentage. For 1,000,000 against 850,000,
    // 15,000,000 is within 20,000,000; a difference of exactly 20 percent of the larger value
    // still passes.
    blueRequire(checkedProduct({difference, 100}) <= checkedProduct({std::max(given, received), 20}),
                "Diferença de valores superior a20%; o benefício não se aplica.");

    core::Json result = core::Json::object();
    result["eligible"] = true;
    result["taxable_cash_received"] = cashReceived;
    result["deferred"] = true;
    // The basis of the received asset is not computed here, so the caller is told that it is still
    // open.
    result["replacement_basis_requires_calculation"] = true;
    result["required_form"] = "KOC050";
    result["export_ready"] = false;
    return result;
}

core::Json privateToBusiness2026(const core::Json& input, int throughYear) {
    const core::Json facts = record(input);
    blueRequire(flagAt(facts, "confirmed"), "Confirme o histórico de uso pessoal do bem.");
    const std::int64_t cost = yen(valueAt(facts, "cost"));
    const std::optional<std::int64_t> life = core::intAt(facts, "statutory_life");
    blueRequire(cost > 0 && life && *life >= 2 && *life <= 100, "Custo/vida útil legal desconhecidos.");

    const core::CivilDate acquired = historyDate(facts, "acquired");
    const core::CivilDate businessFrom = historyDate(facts, "business_from");
    blueRequire(businessFrom >= acquired && static_cast<int>(businessFrom.year()) <= throughYear,
                "Datas de conversão invertidas ou fora do exercício.");

    // One and a half times the statutory life, fraction dropped: 5 becomes 7. Lives from 68 up
    // give more than 100, for which there is no rate, and are refused below.
    const int privateLife = static_cast<int>(*life * 3 / 2);
    const std::optional<int> rate = oldStraightLineRate(privateLife);
    blueRequire(rate.has_value(),
                "Vida útil ampliada fora da tabela oficial local de2–100 anos: informe o histórico anual "
                "confirmado; não substituir pela taxa moderna.");

    // Whole years of private use; a remainder of six months or more counts as a year.
    int years = static_cast<int>(businessFrom.year()) - static_cast<int>(acquired.year());
    // The calendar difference is one too high when the last anniversary was not reached. From 10
    // March 2020 to 1 October 2024 it stays 4, and the next line raises it to 5 because 10
    // September has passed.
    if (businessFrom < core::addMonthsClamped(acquired, 12 * years)) --years;
    if (businessFrom >= core::addMonthsClamped(acquired, 12 * years + 6)) ++years;

    // Nine tenths of cost times a rate in thousandths, hence the divisor 10,000. A cost of
    // 1,000,000 at rate 142 over 5 years gives 639,000 and leaves an opening basis of 361,000.
    const core::Int128 numerator = checkedProduct({cost, 9, *rate, years});
    blueRequire(numerator % 10000 == 0,
                "Histórico pessoal contém fração de iene: confirme o saldo fiscal em ienes antes de aplicá-lo.");
    // Depreciation stops at 95 percent of cost. Over 8 years the same asset would reach 1,022,400,
    // so it is held at 950,000 and the opening basis stays at 50,000.
    const core::Int128 cap = core::truncDiv(checkedProduct({cost, 95}), 100);
    const auto privateDepreciation = static_cast<std::int64_t>(std::min(numerator / 10000, cap));

    core::Json result = core::Json::object();
    result["private_years"] = years;
    result["private_useful_life"] = privateLife;
    result["old_rate_per_thousand"] = *rate;
    result["private_depreciation"] = privateDepreciation;
    result["business_opening_basis"] = cost - privateDepreciation;
    return result;
}

} // namespace etax
