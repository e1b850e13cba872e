/*
 * Splits the revenue, cost and gain of one exchange or replacement into a part taxed now and a
 * part carried into the new asset, then totals a list of such cases. assetRelief2026 reads the
 * amounts, shares out joint expenses and hands over to exchangeFigures or replacementFigures. Each
 * of those checks eligibility first and then fills the same Figures, from which the result map is
 * built. assetReliefAnnual2026 runs assetRelief2026 once per relief and sorts the outcomes by
 * holding term. A failed condition leaves as an exception, so a caller gets a complete result or
 * none, and nothing is kept between calls.
 */
#include "etax_lab/asset_relief_2026.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/civil_time.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/asset_history_2026.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/exact_quotient.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/koa110_adapter.h"

namespace etax {

namespace {

// The largest whole part of an area that the relief arithmetic holds with
// room to spare in 128 bits (areas enter products with amounts).
constexpr std::int64_t maxWholeSquareMetres = 999999999999999;

constexpr std::string_view areaMessage = "Área inválida; informe m² com até quatro casas decimais.";

// An absent key is refused with the same message as a malformed date, so callers can compare the
// result at once.
core::CivilDate reliefDate(const core::Json& map, std::string_view key) {
    return requireExactDate(core::find(map, key), "Data do benefício patrimonial inválida.");
}

core::CivilDate anniversaryYears(const core::CivilDate& date, int years) {
    return core::addMonthsClamped(date, 12 * years);
}

// An absent key reads as null and is refused by yen, so a required amount cannot silently become
// zero.
std::int64_t yenAt(const core::Json& map, std::string_view key) {
    return yen(valueAt(map, key));
}

// Only an absent or null value counts as 0; a value that is present still has to pass yen.
std::int64_t optionalYenAt(const core::Json& map, std::string_view key) {
    const core::Json& value = valueAt(map, key);
    return value.is_null() ? 0 : yen(value);
}

// Division that may not round on its own. When a fraction of a yen remains, the row has to supply
// the confirmed value for key, otherwise the key is named in the refusal. 100 over 2 gives 50
// directly, while 101 over 2 needs a confirmed figure.
std::int64_t exact(core::Int128 numerator, core::Int128 denominator, std::string_view key,
                   const core::Json& row) {
    return certifiedQuotient(numerator, denominator, row, key,
                             std::string(key) +
                                 " contém fração de iene: falta o valor fiscal confirmado e sua referência; não "
                                 "será usada uma regra presumida.",
                             "Valor fiscal confirmado incompatível com a fração calculada.");
}

// Maps everyday labels to the official category, so that 田 and 畑 both become 田畑 and count as the
// same use. Text outside the table and values that are not text give an empty string, which
// legalUseOf then rejects because neither of its lists holds one.
std::string legalUse(const core::Json& value) {
    if (!value.is_string()) return {};
    const std::string text = core::trim(value.get_ref<const std::string&>());
    struct Alias {
        std::string_view text;
        std::string_view use;
    };
    static constexpr std::array<Alias, 19> aliases = {{
        {"店舗", "店舗又は事務所用"},   {"事務所", "店舗又は事務所用"},
        {"店舗・事務所", "店舗又は事務所用"}, {"店舗又は事務所用", "店舗又は事務所用"},
        {"居住用", "居住用"},           {"工場用", "工場用"},
        {"倉庫用", "倉庫用"},           {"その他用", "その他用"},
        {"宅地", "宅地"},               {"田", "田畑"},
        {"畑", "田畑"},                 {"田畑", "田畑"},
        {"鉱泉地", "鉱泉地"},           {"池沼", "池沼"},
        {"山林", "山林"},               {"牧場", "牧場又は原野"},
        {"原野", "牧場又は原野"},       {"牧場又は原野", "牧場又は原野"},
        {"その他", "その他"},
    }};
    for (const Alias& alias : aliases) {
        if (alias.text == text) return std::string(alias.use);
    }
    return {};
}

// Land and buildings have separate lists, so 居住用 is valid for a building and refused for land. The
// near twins その他 (land) and その他用 (building) must not be merged.
bool legalUseOf(std::string_view use, bool land) {
    static constexpr std::array<std::string_view, 7> landUses = {"宅地", "田畑", "鉱泉地", "池沼",
                                                                 "山林", "牧場又は原野", "その他"};
    static constexpr std::array<std::string_view, 5> buildingUses = {"居住用", "店舗又は事務所用", "工場用",
                                                                     "倉庫用", "その他用"};
    if (land) return std::find(landUses.begin(), landUses.end(), use) != landUses.end();
    return std::find(buildingUses.begin(), buildingUses.end(), use) != buildingUses.end();
}

// Goes through flagAt, so a missing key, a 1 or the text "true" counts as not confirmed.
bool allTrue(const core::Json& facts, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        if (!flagAt(facts, key)) return false;
    }
    return true;
}

bool realty(const core::Json& facts, std::string_view key) {
    return textIsOneOf(facts, key, {"land", "building", "structure"});
}

bool realtyOrMachinery(const core::Json& facts, std::string_view key) {
    return textIsOneOf(facts, key, {"land", "building", "structure", "machinery"});
}

void longOwnedRequirements(const core::Json& facts) {
    blueRequire(realty(facts, "kind") && realty(facts, "received_kind") &&
                    allTrue(facts, {"old_domestic", "new_domestic"}),
                "A combinação de dez anos exige imóveis ou estruturas nacionais.");
    // The comparison is strict: an asset acquired on 31 December 2015 passes, one acquired on 1
    // January 2016 does not.
    blueRequire(reliefDate(facts, "acquired") < core::CivilDate{std::chrono::year(2016), std::chrono::January,
                                                                std::chrono::day(1)},
                "Prazo de propriedade deve exceder dez anos em1º de janeiro de2026.");
    blueRequire(allTrue(facts, {"specified_facility", "not_welfare_facility"}),
                "Confirme a instalação legalmente especificada; instalações de bem-estar não se equiparam.");
    // Only received land has to prove an area. The limit is in ten-thousandths of a square metre,
    // the unit of reliefArea: 300 m² x 10,000 = 3,000,000.
    if (textIsOneOf(facts, "received_kind", {"land"})) {
        blueRequire(reliefArea(valueAt(facts, "new_area_m2")) >= 3000000 &&
                        flagAt(facts, "land_facility_or_permit_confirmed"),
                    "Terreno novo exige área mínima de300m² e instalação ou procedimento legal elegível.");
    }
}

// The three accepted zones matter again later: replacementTaxPercent2026 gives 40 for "other" and
// 20 for the rest, so a new zone has to be added in both places.
void redevelopmentRequirements(const core::Json& facts) {
    const std::string_view message =
        "Confirme as zonas, o projeto de pelo menos5.000m² e a edificação prevista na legislação.";
    blueRequire(realty(facts, "kind") && realtyOrMachinery(facts, "received_kind") &&
                    flagAt(facts, "existing_urban_zone_confirmed"),
                message);
    // 5,000 m² x 10,000 = 50,000,000 in the unit of reliefArea; exactly 5,000 m² is enough.
    blueRequire(reliefArea(valueAt(facts, "redevelopment_area_m2")) >= 50000000 &&
                    flagAt(facts, "planning_compliant_fireproof_building") &&
                    textIsOneOf(facts, "redevelopment_zone", {"priority", "disaster_reconstruction", "other"}),
                message);
}

void vesselRequirements(const core::Json& facts) {
    blueRequire(textIsOneOf(facts, "kind", {"vessel"}) && textIsOneOf(facts, "received_kind", {"vessel"}) &&
                    allTrue(facts, {"both_japanese_vessels", "not_fishing", "statutory_vessel_age_confirmed",
                                    "minister_designation_confirmed", "same_business"}),
                "Navios exigem nacionalidade, idade legal, designação ministerial, mesma atividade e ausência "
                "de pesca.");
    // The power goes through the same reader as amounts, and the limit itself does not qualify:
    // 1500 is refused, 1501 passes. Vessels of another business skip this test.
    if (textIsOneOf(facts, "vessel_business", {"construction", "towing"})) {
        blueRequire(yenAt(facts, "engine_kw") > 1500, "Construção/reboque exige potência total superior a1.500kW.");
    }
}

// Gate for replacements: the dates first, then the confirmations common to all combinations, then
// the conditions of the chosen combination. It returns nothing; coming back without an exception
// means that every condition held.
void replacementEligibility(const core::Json& facts) {
    const core::CivilDate sold = reliefDate(facts, "sale_date");
    const core::CivilDate acquired = reliefDate(facts, "replacement_acquired");
    const core::CivilDate firstUse = reliefDate(facts, "replacement_use_date");
    const int acquiredYear = static_cast<int>(acquired.year());
    // Both ends of the period of use are included. An asset acquired on 10 May 2026 may enter use
    // from that day up to 10 May 2027.
    blueRequire(static_cast<int>(sold.year()) == 2026 && acquiredYear >= 2025 && acquiredYear <= 2027 &&
                    firstUse >= acquired && firstUse <= anniversaryYears(acquired, 1),
                "Aquisição deve ocorrer no ano anterior, no mesmo ano ou no seguinte; uso profissional em até "
                "um ano.");
    // Each flag is tested by itself so that the refusal can name the key that is not confirmed.
    for (std::string_view key : {"old_business_use", "new_business_use", "no_overlapping_relief",
                                 "eligible_sale_transaction", "eligible_purchase_transaction",
                                 "continued_business_use_confirmed", "documents_confirmed"}) {
        blueRequire(flagAt(facts, key), "Condição do benefício não confirmada: " + std::string(key) + ".");
    }
    const core::Json& reference = valueAt(facts, "notification_reference");
    // The is_string test must stand before get_ref, so that a missing or non-text reference is
    // refused with this message.
    blueRequire(flagAt(facts, "notification_required_completed") && reference.is_string() &&
                    !reference.get_ref<const std::string&>().empty(),
                "Confirme a notificação tempestiva ou o demonstrativo da aquisição prevista e a referência "
                "documental.");

    // One branch per combination, and an unknown one is refused here. That matters because
    // replacementTaxPercent2026 would give an unknown combination its general 20.
    if (textIsOneOf(facts, "combination", {"long_owned"})) {
        longOwnedRequirements(facts);
    } else if (textIsOneOf(facts, "combination", {"airport"})) {
        blueRequire(realty(facts, "kind") && realtyOrMachinery(facts, "received_kind") &&
                        allTrue(facts, {"airport_zone_designated_from_20200401", "acquisition_outside_noise_zone",
                                        "new_domestic", "agricultural_urban_restriction_satisfied"}),
                    "Confirme zona aeroportuária elegível, aquisição fora da zona e restrições da atividade.");
    } else if (textIsOneOf(facts, "combination", {"redevelopment"})) {
        redevelopmentRequirements(facts);
    } else if (textIsOneOf(facts, "combination", {"vessel"})) {
        vesselRequirements(facts);
    } else {
        throw core::FormatException("Selecione uma combinação legal da NTA3405.");
    }
}

// What both regimes hand back to assetRelief2026. The gains are not stored, since they follow from
// these fields and the transfer basis. taxablePercent stays 0 for an exchange, which has no fixed
// percentage.
struct Figures {
    std::int64_t taxableRevenue = 0;
    std::int64_t taxableCost = 0;
    std::int64_t replacementBasis = 0;
    std::int64_t eligiblePurchase = 0;
    int taxablePercent = 0;
};

// Only the cash received is taxed, with a proportional share of the basis as its cost. Given
// 10,000,000 with a basis of 4,000,000, and 1,000,000 received in cash: the cost is 4,000,000 x
// 1,000,000 / 10,000,000 = 400,000 and the gain taxed now 600,000. The new asset takes over the
// remaining 3,600,000, plus any cash paid and acquisition costs.
Figures exchangeFigures(const core::Json& facts, std::int64_t outgoing, std::int64_t transferBasis,
                        std::int64_t acquisitionCosts, std::int64_t incoming) {
    // Called for its refusals alone; the assessment it returns is not used.
    assessExchange58_2026(facts);
    const std::string oldUse = legalUse(valueAt(facts, "old_use_category"));
    // It is enough to test the old use against the official list: the new one must equal it, and
    // an unknown new use is an empty string that cannot match.
    blueRequire(legalUseOf(oldUse, textIsOneOf(facts, "kind", {"land"})) &&
                    oldUse == legalUse(valueAt(facts, "new_use_category")),
                "Os usos legais dos dois bens devem coincidir com a classificação oficial.");
    blueRequire(optionalYenAt(facts, "different_use_value") == 0,
                "Parte recebida de uso diferente exige discriminação legal própria da NTA3508; não presumir "
                "compensação da torna.");
    Figures figures;
    figures.eligiblePurchase = incoming;
    figures.taxableRevenue = yenAt(facts, "cash_received");
    // outgoing is at least 1 here because assetRelief2026 checks it before calling, so the
    // division has a valid denominator.
    figures.taxableCost = exact(checkedProduct({transferBasis, figures.taxableRevenue}), outgoing, "taxable_cost", facts);
    figures.replacementBasis =
        transferBasis - figures.taxableCost + yenAt(facts, "cash_paid") + acquisitionCosts;
    return figures;
}

// Defers a percentage of the sale, limited by the eligible purchase. Sale 10,000,000, basis
// 4,000,000, purchase 8,000,000, 20 percent taxed: 8,000,000 x 80 / 100 = 6,400,000 is deferred
// and 3,600,000 taxed. Its cost is 4,000,000 x 3,600,000 / 10,000,000 = 1,440,000, and the new
// basis 8,000,000 + 4,000,000 - 6,400,000 - 1,440,000 = 4,160,000.
Figures replacementFigures(const core::Json& facts, std::int64_t outgoing, std::int64_t transferBasis,
                           std::int64_t actualCost, std::int64_t jointExpenses) {
    blueRequire(jointExpenses == 0,
                "Na compra/substituição, discrimine separadamente os custos de venda e de aquisição; o rateio "
                "comum de troca não se aplica.");
    replacementEligibility(facts);
    Figures figures;
    figures.taxablePercent = replacementTaxPercent2026(facts);
    figures.eligiblePurchase = actualCost;
    if (textIsOneOf(facts, "received_kind", {"land"})) {
        const core::Int128 oldArea = reliefArea(valueAt(facts, "old_area_m2"));
        const core::Int128 newArea = reliefArea(valueAt(facts, "new_area_m2"));
        // A zero old area would leave no eligible purchase at all, so both areas must be positive
        // before they are compared.
        blueRequire(oldArea > 0 && newArea > 0, "Informe a área dos dois terrenos.");
        // The purchase counts only for five times the area of the land given away.
        if (newArea > checkedProduct({oldArea, 5})) {
            // Both areas are in the same unit, so it cancels out. With 100 m² sold, 800 m² bought
            // and a cost of 16,000,000, the eligible part is 16,000,000 x 100 x 5 / 800 =
            // 10,000,000.
            figures.eligiblePurchase =
                exact(checkedProduct({actualCost, oldArea, 5}), newArea, "eligible_purchase", facts);
        }
    }
    // The smaller of sale and purchase is the base, so buying something dearer than what was sold
    // never defers more than the sale itself.
    const std::int64_t deferredRevenue =
        exact(checkedProduct({std::min(outgoing, figures.eligiblePurchase), 100 - figures.taxablePercent}), 100,
              "deferred_revenue", facts);
    figures.taxableRevenue = outgoing - deferredRevenue;
    figures.taxableCost =
        exact(checkedProduct({transferBasis, figures.taxableRevenue}), outgoing, "taxable_cost", facts);
    // The purchase cost less the deferred revenue, plus the part of the old basis not already used
    // as taxable cost. This equals the purchase cost minus the deferred gain, which is how that
    // gain is taken up later.
    figures.replacementBasis = actualCost + transferBasis - deferredRevenue - figures.taxableCost;
    return figures;
}

core::Int128 sumOrLimit(core::Int128 total, std::int64_t amount) {
    // Every running total here was itself a checked sum, so it fits 64 bits.
    return addMoney(static_cast<std::int64_t>(total), amount);
}

} // namespace

// Works on the digits of the text and never on a floating-point value, so the area is exact.
// "12.5" becomes 125000. A sign, an exponent, a space, ".5", "12." and a fifth decimal are
// refused, and so is null, whose text has no digits. Zero is accepted, so callers set their own
// minimum.
core::Int128 reliefArea(const core::Json& value) {
    const std::string text = value.is_string() ? value.get<std::string>() : core::compactJson(value);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t point = text.find('.');
    const std::string_view whole = std::string_view(text).substr(0, point);
    const std::string_view decimals =
        point == std::string::npos ? std::string_view() : std::string_view(text).substr(point + 1);
    blueRequire(!whole.empty() && std::all_of(whole.begin(), whole.end(), digit) &&
                    (point == std::string::npos ||
                     (!decimals.empty() && decimals.size() <= 4 &&
                      std::all_of(decimals.begin(), decimals.end(), digit))),
                areaMessage);
    core::Int128 area = 0;
    // The limit is tested after each digit, so even a very long text is refused before the 128-bit
    // value can overflow.
    for (char c : whole) {
        area = area * 10 + (c - '0');
        blueRequire(area <= maxWholeSquareMetres,
                    "Área acima do limite do cálculo; informe m² com até quinze dígitos inteiros.");
    }
    // Missing decimals count as 0, so the result has the same scale whether the text had none or
    // four: "300" gives 3000000.
    for (std::size_t place = 0; place < 4; ++place) {
        area = area * 10 + (place < decimals.size() ? decimals[place] - '0' : 0);
    }
    return area;
}

// Callers rely on replacementEligibility having accepted the combination, since anything other
// than redevelopment and long ownership gets 20 here. For long ownership the direction of the move
// counts: from outside to tokyo23 gives 30, or 40 when both are head offices, while the reverse
// gives 10 with head offices and 20 without.
int replacementTaxPercent2026(const core::Json& input) {
    const core::Json facts = record(input);
    if (textIsOneOf(facts, "combination", {"redevelopment"})) {
        return textIsOneOf(facts, "redevelopment_zone", {"other"}) ? 40 : 20;
    }
    if (!textIsOneOf(facts, "combination", {"long_owned"})) return 20;
    blueRequire(textIsOneOf(facts, "old_zone", {"outside", "concentrated", "tokyo23"}) &&
                    textIsOneOf(facts, "new_zone", {"outside", "concentrated", "tokyo23"}),
                "Informe as zonas legais dos dois imóveis.");
    // The check above has shown that both zones are texts, so reading them as strings cannot fail.
    const std::string oldZone = valueAt(facts, "old_zone").get<std::string>();
    const std::string newZone = valueAt(facts, "new_zone").get<std::string>();
    const bool headOffices = flagAt(facts, "old_head_office") && flagAt(facts, "new_head_office");
    if (oldZone == "tokyo23" && newZone == "outside" && headOffices) return 10;
    if (oldZone == "outside" && newZone == "tokyo23") return headOffices ? 40 : 30;
    if (oldZone == "outside" && newZone == "concentrated") return 25;
    return 20;
}

core::Json assetRelief2026(const core::Json& input) {
    const core::Json facts = record(input);
    blueRequire(textIsOneOf(facts, "regime", {"exchange58", "replacement37"}),
                "Modalidade de diferimento desconhecida.");
    const bool exchange = valueAt(facts, "regime") == "exchange58";

    const std::int64_t outgoing = yenAt(facts, "outgoing_value");
    const std::int64_t incoming = yenAt(facts, "incoming_value");
    const std::int64_t oldBasis = yenAt(facts, "old_tax_basis");
    const std::int64_t transferExpenses = yenAt(facts, "transfer_expenses");
    std::int64_t acquisitionCosts = yenAt(facts, "acquisition_expenses");
    const std::int64_t jointExpenses = optionalYenAt(facts, "joint_expenses");
    // These limits come before all arithmetic: a positive outgoing value is the divisor of the
    // taxable cost, and a basis above it would mean a loss.
    blueRequire(outgoing >= 1 && incoming >= 1 && oldBasis <= outgoing && flagAt(facts, "not_in_inventory") &&
                    flagAt(facts, "not_in_ordinary_income"),
                "Confira valores, base fiscal e exclusão de estoque e receitas operacionais. Não aplicar "
                "diferimento a prejuízo.");

    std::int64_t transferBasis = oldBasis + transferExpenses;
    if (jointExpenses > 0) {
        // Half of the common expenses goes to each side; an odd amount needs a certified half.
        const std::int64_t transferHalf = exact(jointExpenses, 2, "joint_transfer_cost", facts);
        // The acquisition side gets what is left rather than a second half, so the two shares
        // always add up to the joint amount: 101 with a confirmed 50 leaves 51.
        transferBasis += transferHalf;
        acquisitionCosts += jointExpenses - transferHalf;
    }
    // Repeats the loss test now that expenses are included. A basis of 9,500,000 passes the first
    // test against 10,000,000, but 600,000 of expenses brings it to 10,100,000 and it is refused.
    blueRequire(transferBasis <= outgoing, "Benefício de diferimento não se aplica quando não há ganho a diferir.");

    const std::int64_t actualCost = incoming + acquisitionCosts;
    const Figures figures =
        exchange ? exchangeFigures(facts, outgoing, transferBasis, acquisitionCosts, incoming)
                 : replacementFigures(facts, outgoing, transferBasis, actualCost, jointExpenses);
    blueRequire(figures.replacementBasis > 0, "A base fiscal transferida deve ser positiva.");

    // An exchanged asset keeps the holding date of the one given away, preferring an earlier
    // recorded holding to its own acquisition. A replacement starts from its own acquisition date.
    core::Json holding = exchange ? valueAt(facts, "holding_acquired_before") : valueAt(facts, "replacement_acquired");
    if (exchange && holding.is_null()) holding = valueAt(facts, "acquired");

    core::Json result = core::Json::object();
    result["regime"] = exchange ? "exchange58" : "replacement37";
    result["taxable_revenue"] = figures.taxableRevenue;
    result["taxable_cost"] = figures.taxableCost;
    result["gain_current"] = figures.taxableRevenue - figures.taxableCost;
    // Arranged so that current and deferred gain together always make outgoing minus
    // transferBasis. In the exchange example of 600,000 taxed now, 5,400,000 is deferred out of
    // 6,000,000.
    result["gain_deferred"] = outgoing + figures.taxableCost - transferBasis - figures.taxableRevenue;
    result["replacement_tax_basis"] = figures.replacementBasis;
    result["eligible_purchase"] = figures.eligiblePurchase;
    result["taxable_percent"] = figures.taxablePercent;
    result["actual_acquisition_cost"] = actualCost;
    result["acquisition_costs_capitalized"] = acquisitionCosts;
    result["transfer_costs_capitalized"] = transferBasis - oldBasis;
    result["holding_acquired"] = holding;
    result["required_form"] = "KOC050";
    result["export_ready"] = false;
    return result;
}

// One refused relief refuses the whole year, because the exceptions of assetRelief2026 are not
// caught here.
core::Json assetReliefAnnual2026(const core::Json& input) {
    const core::Json reliefs = records(input);
    const core::CivilDate newYear{std::chrono::year(2026), std::chrono::January, std::chrono::day(1)};
    std::set<std::string> sources;
    std::set<std::string> replacements;
    core::Int128 shortGain = 0;
    core::Int128 longGain = 0;
    core::Int128 shortRevenue = 0;
    core::Int128 longRevenue = 0;
    core::Json items = core::Json::array();

    for (const core::Json& facts : reliefs) {
        const core::Json& source = valueAt(facts, "source_asset_id");
        const core::Json& replacement = valueAt(facts, "replacement_asset_id");
        // Each asset may be a source once and a replacement once. The two sets are separate, so an
        // asset received in one relief can be given away in another.
        blueRequire(source.is_string() && replacement.is_string() && source != replacement &&
                        !sources.contains(source.get<std::string>()) &&
                        !replacements.contains(replacement.get<std::string>()),
                    "Bem de benefício repetido, origem ou destino ausente.");
        sources.insert(source.get<std::string>());
        replacements.insert(replacement.get<std::string>());
        // Narrower than assetRelief2026, which also handles vessels; those are refused here and do
        // not enter these totals.
        blueRequire(realty(facts, "kind"),
                    "Este enquadramento exige o demonstrativo específico da classe do bem; não tratar outro bem "
                    "como imóvel.");

        const core::Json relief = assetRelief2026(facts);
        // The earlier holding date wins when there is one. Five years are added and the result
        // must fall before 1 January 2026: 31 December 2020 counts as long term, 1 January 2021 as
        // short.
        const std::string_view holdingKey =
            valueAt(facts, "holding_acquired_before").is_null() ? "acquired" : "holding_acquired_before";
        // Held more than five years on 1 January 2026.
        const bool longTerm = anniversaryYears(reliefDate(facts, holdingKey), 5) < newYear;
        const std::int64_t gain = relief.at("gain_current").get<std::int64_t>();
        const std::int64_t revenue = relief.at("taxable_revenue").get<std::int64_t>();
        if (longTerm) {
            longGain = sumOrLimit(longGain, gain);
            longRevenue = sumOrLimit(longRevenue, revenue);
        } else {
            shortGain = sumOrLimit(shortGain, gain);
            shortRevenue = sumOrLimit(shortRevenue, revenue);
        }

        core::Json item = facts;
        // The computed values are written over the copied facts, so a key present in both, such as
        // regime, ends with the value from the relief.
        for (const auto& [key, value] : relief.items()) core::setKeepingPlace(item, key, value);
        core::setKeepingPlace(item, "long_term", longTerm);
        items.push_back(std::move(item));
    }

    core::Json result = core::Json::object();
    result["items"] = std::move(items);
    result["short_gain"] = static_cast<std::int64_t>(shortGain);
    result["long_gain"] = static_cast<std::int64_t>(longGain);
    result["short_revenue"] = static_cast<std::int64_t>(shortRevenue);
    result["long_revenue"] = static_cast<std::int64_t>(longRevenue);
    // Goes through the checked sum once more, because two totals that each fit 64 bits may not fit
    // when added.
    result["income"] = static_cast<std::int64_t>(sumOrLimit(shortGain, static_cast<std::int64_t>(longGain)));
    return result;
}

} // namespace etax
