/*
 * Handles losses carried between years in two independent halves. lossCarry2026 validates the rows
 * of earlier losses, sorts them by urgency and sets them against three income buckets, returning
 * each row with what was used, what goes on and what lapsed. currentLossCarry2026 works out which
 * part of the 2026 loss may go on and for how long. Both share requireSpecifiedDisaster2026 as the
 * gate to the five-year term, and both refuse cases they can't divide properly instead of
 * estimating them.
 */
#include "etax_lab/loss_carry_2026.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"

namespace etax {
namespace {

using core::Json;

constexpr int taxYear = 2026;
// The order matters: losses use up the buckets from left to right, and the amount arrays in
// lossCarry2026 are indexed by it.
constexpr std::array<const char*, 3> bucketKeys = {"ordinary", "short", "long"};

// Anything but one of these texts is refused, a missing kind included; blue_net needs the caller's
// permission as well.
bool kindAdmitted(const Json& kind, bool allowBlue) {
    return kind == "variable_income" || kind == "business_disaster" || kind == "casualty" ||
           (allowBlue && kind == "blue_net");
}

// These rows do without the white_return flag: casualty losses in any case, blue_net only when the
// row is marked as a blue return.
bool whiteReturnExempt(const Json& row) {
    const Json& kind = valueAt(row, "kind");
    return kind == "casualty" || (kind == "blue_net" && flagAt(row, "blue_return"));
}

// Resolves the basis of a five-year row and checks that it fits the kind.
Json resolveSpecialBasis(const Json& row, const std::string& kind, std::int64_t year) {
    // A missing basis and an explicit null are treated alike and get the default of the kind. For
    // variable_income that default fits nothing below, so such a row has to state ten_percent
    // itself.
    const Json* given = core::find(row, "special_basis");
    Json basis = given != nullptr && !given->is_null()
                     ? *given
                     : Json(kind == "casualty" ? "casualty" : "disaster_asset");
    bool fits;
    if (kind == "casualty") {
        fits = basis == "casualty";
    } else if (kind == "business_disaster" && basis == "disaster_asset") {
        fits = true;
    } else {
        // Open to variable_income and business_disaster alike, but just for losses of 2024 and
        // 2025 with the test confirmed.
        fits = basis == "ten_percent" && (year == 2024 || year == 2025) &&
               flagAt(row, "ten_percent_test_confirmed");
    }
    blueRequire(fits, "Base do prazo especial incompatível. Renda variável só com o teste de10% "
                      "(anos2024/2025 do付表(三)).");
    return basis;
}

// The typed fields serve sorting and allocation; copy is the caller's row, which is extended step
// by step and ends up in the result.
struct CheckedRow {
    Json copy;
    std::string id;
    std::int64_t year = 0;
    std::int64_t expires = 0;
    std::int64_t available = 0;
    bool casualty = false;
};

// Validates one row and derives its term and available amount. ids and categories collect what
// earlier rows used, so all rows of a calculation must go through the same two sets.
CheckedRow checkRow(const Json& row, bool allowBlue, std::set<std::string>& ids,
                    std::set<std::string>& categories) {
    CheckedRow out;
    out.copy = row;
    const std::optional<std::string> id = textAt(row, "id");
    const std::optional<std::int64_t> year = core::asInt64(valueAt(row, "year"));
    blueRequire(id.has_value() && !ids.count(*id) && year.has_value() && *year >= 2019 && *year <= 2025,
                "Ano/identificador do prejuízo inválido ou duplicado.");
    ids.insert(*id);
    out.id = *id;
    out.year = *year;
    blueRequire(kindAdmitted(valueAt(row, "kind"), allowBlue), "Origem de perda transportável desconhecida.");
    // Reading the text without a test is possible because kindAdmitted has just accepted the kind
    // as one of its known texts.
    const std::string kind = *textAt(row, "kind");
    out.casualty = kind == "casualty";
    blueRequire(flagAt(row, "original_return_filed") && flagAt(row, "continuous_returns_filed") &&
                    flagAt(row, "supporting_documents_confirmed") &&
                    (whiteReturnExempt(row) || flagAt(row, "white_return")),
                "O transporte exige perda elegível comprovada na declaração original e declarações contínuas.");
    const bool fiveYear = flagAt(row, "five_year_extension");
    blueRequire(!(kind == "blue_net" && fiveYear), "Esta rodada trata o transporte azul ordinário de3 anos.");
    if (fiveYear) {
        requireSpecifiedDisaster2026(row, static_cast<int>(*year));
        // The resolved basis is stored before the category is built, so a row that omits the
        // default and one that spells it out count as the same category.
        core::setKeepingPlace(out.copy, "special_basis", resolveSpecialBasis(row, kind, *year));
    }
    // Year, kind, term and basis together form the category. Two three-year rows of the same kind
    // and year are refused, even under different ids, unless their basis differs.
    const Json* basis = core::find(out.copy, "special_basis");
    const std::string category = std::to_string(*year) + '\n' + kind + '\n' + (fiveYear ? "5" : "3") + '\n' +
                                 (basis != nullptr ? basis->dump() : std::string("absent"));
    blueRequire(!categories.count(category),
                "Some as perdas da mesma categoria e ano numa única linha da declaração anterior.");
    categories.insert(category);
    const std::int64_t original = amountAt(row, "original_loss");
    const std::int64_t used = amountAt(row, "previously_used");
    blueRequire(used <= original, "O valor já compensado supera o prejuízo original.");
    out.available = original - used;
    // A loss of 2023 runs to 2026, or to 2028 with the extension.
    out.expires = *year + (fiveYear ? 5 : 3);
    core::setKeepingPlace(out.copy, "available", out.available);
    core::setKeepingPlace(out.copy, "expires", out.expires);
    core::setKeepingPlace(out.copy, "special", fiveYear);
    return out;
}

// A missing bucket counts as 0, but a value that is not a whole number throws. Negative income is
// allowed and is dealt with by the caller.
std::int64_t bucketIncome(const Json& income, const char* key) {
    const Json& value = valueAt(income, key);
    if (value.is_null()) return 0;
    const std::optional<std::int64_t> amount = core::asInt64(value);
    if (!amount) throw core::TypeError(std::string("renda ") + key + ": inteiro esperado");
    return *amount;
}

// Ids sort as texts are compared by their UTF-16 code units.
bool idBefore(const std::string& a, const std::string& b) {
    // This differs from comparing the UTF-8 bytes: characters beyond U+FFFF become surrogates and
    // sort before those from U+E000 to U+FFFF.
    return core::toUtf16(a) < core::toUtf16(b);
}

} // namespace

// Called for earlier losses with the year of the loss and for the current year's stock losses with
// 2026; the disaster must fall in that same year.
void requireSpecifiedDisaster2026(const Json& row, int lossYear) {
    blueRequire(!flagAt(row, "earthquake_special_act"),
                "Perdas do震災特例法 (Grande Terremoto do Leste) exigem colunas próprias ainda não implementadas.");
    const std::optional<core::CivilDate> date = exactDate(core::find(row, "disaster_date"));
    constexpr core::CivilDate firstDesignation{std::chrono::year{2023}, std::chrono::month{4}, std::chrono::day{1}};
    // The date is tested for presence before it is read. The start of April 2023 itself is still
    // admitted.
    blueRequire(flagAt(row, "specified_disaster_confirmed") && nonBlankTextAt(row, "designation_reference") &&
                    date.has_value() && static_cast<int>(date->year()) == lossYear && *date >= firstDesignation,
                "O prazo de cinco anos exige desastre designado como特定非常災害 a partir de 01/04/2023, "
                "data do sinistro no ano da perda e referência documental.");
}

// All rows are checked before any amount is allocated, since the order of use depends on the
// complete list.
Json lossCarry2026(const Json& income, const Json& rowsValue, bool allowBlue) {
    const Json rows = records(rowsValue);
    std::vector<CheckedRow> checked;
    std::set<std::string> ids;
    std::set<std::string> categories;
    for (const Json& row : rows) checked.push_back(checkRow(row, allowBlue, ids, categories));

    // What expires soonest is used first: a three-year loss of 2024, ending in 2027, goes before a
    // five-year loss of 2023, ending in 2028. On a tie the older year goes first, then other
    // losses before casualty losses, and the id settles the rest so that the result doesn't depend
    // on input order.
    std::stable_sort(checked.begin(), checked.end(), [](const CheckedRow& a, const CheckedRow& b) {
        if (a.expires != b.expires) return a.expires < b.expires;
        if (a.year != b.year) return a.year < b.year;
        if (a.casualty != b.casualty) return !a.casualty;
        return idBefore(a.id, b.id);
    });

    std::array<std::int64_t, 3> incomes{};
    std::array<std::int64_t, 3> remaining{};
    std::array<std::int64_t, 3> deducted{};
    for (std::size_t b = 0; b < bucketKeys.size(); ++b) {
        incomes[b] = bucketIncome(income, bucketKeys[b]);
        // A negative bucket can't absorb a loss, yet its own value is kept in incomes so that
        // income_after still shows it.
        remaining[b] = std::max<std::int64_t>(incomes[b], 0);
    }
    Json outRows = Json::array();
    std::int64_t deduction = 0;
    std::int64_t order = 0;
    for (CheckedRow& row : checked) {
        std::int64_t usable = row.expires >= taxYear ? row.available : 0;
        std::int64_t used = 0;
        Json byBucket = Json::object();
        // With 100 ordinary, 50 short and a loss of 120, the loss takes 100 and then 20, leaving
        // 30 in short for the next row.
        for (std::size_t b = 0; b < bucketKeys.size(); ++b) {
            const std::int64_t take = std::min(usable, remaining[b]);
            usable -= take;
            remaining[b] -= take;
            deducted[b] += take;
            used += take;
            byBucket[bucketKeys[b]] = take;
        }
        deduction = addMoney(deduction, used);
        // Taken from available and not from usable, which is 0 for an expired row and would hide
        // the amount that lapsed.
        const std::int64_t left = row.available - used;
        core::setKeepingPlace(row.copy, "used_2026", used);
        core::setKeepingPlace(row.copy, "used_by_bucket", std::move(byBucket));
        // A row expiring in 2026 could still be used above, but its remainder counts as expired
        // and not as carried.
        core::setKeepingPlace(row.copy, "carry_to_2027", row.expires > taxYear ? left : 0);
        core::setKeepingPlace(row.copy, "expired", row.expires > taxYear ? 0 : left);
        core::setKeepingPlace(row.copy, "order", ++order);
        outRows.push_back(std::move(row.copy));
    }

    Json byBucket = Json::object();
    Json after = Json::object();
    for (std::size_t b = 0; b < bucketKeys.size(); ++b) {
        byBucket[bucketKeys[b]] = deducted[b];
        // Deductions never exceed the positive part of a bucket, so the result is below zero only
        // where the income already was.
        after[bucketKeys[b]] = incomes[b] - deducted[b];
    }
    Json result = Json::object();
    result["deduction"] = deduction;
    result["deduction_by_bucket"] = std::move(byBucket);
    result["income_after"] = std::move(after);
    result["rows"] = std::move(outRows);
    result["original_records_unchanged"] = true;
    result["export_ready"] = false;
    return result;
}

// Derives two separate carries for the current year: the disaster part of a net loss, and the
// casualty deduction that income did not absorb.
Json currentLossCarry2026(std::int64_t casualtyDeduction, std::int64_t income, const Json& casualtyRowsValue,
                          const Json& stockDisasterDetails, std::int64_t totalIncome) {
    const std::int64_t netLoss = totalIncome < 0 ? subMoney(0, totalIncome) : 0;
    Json assets = Json::array();
    std::int64_t disasterLoss = 0;
    bool anySpecified = false;
    bool anyOrdinary = false;
    for (const Json& detail : records(stockDisasterDetails)) {
        const std::int64_t gross = amountAt(detail, "gross_stock_loss");
        const std::int64_t insurance = amountAt(detail, "insurance");
        const std::int64_t net = gross - insurance;
        // Losses fully covered by insurance drop out before the flags are set, so they influence
        // neither the term nor the refusal below.
        if (net <= 0) continue;
        const bool specified = flagAt(detail, "specified_disaster");
        if (specified) {
            // The shared check reads disaster_date while these rows call the field date, so a copy
            // carries it under the expected name.
            Json dated = detail;
            core::setKeepingPlace(dated, "disaster_date", valueAt(detail, "date"));
            requireSpecifiedDisaster2026(dated, taxYear);
            anySpecified = true;
        } else {
            anyOrdinary = true;
        }
        Json asset = Json::object();
        asset["id"] = valueAt(detail, "id");
        asset["description"] = valueAt(detail, "description");
        asset["cause"] = valueAt(detail, "cause");
        asset["date"] = valueAt(detail, "date");
        asset["damage"] = gross;
        asset["insurance"] = insurance;
        asset["net"] = net;
        asset["special"] = specified;
        assets.push_back(std::move(asset));
        disasterLoss = addMoney(disasterLoss, net);
    }
    // If the net loss is smaller than disasters with both terms together, it would have to be
    // divided between five and three years; that case is refused.
    blueRequire(!(anySpecified && anyOrdinary && netLoss < disasterLoss),
                "Perda líquida inferior aos sinistros com prazos diferentes: a repartição oficial entre5 e3 "
                "anos não está implementada.");

    // A deduction of 500 with an income of 300 leaves 200 to carry. Negative income counts as 0,
    // or the carry would exceed the deduction itself.
    const std::int64_t casualtyCarry =
        std::max<std::int64_t>(subMoney(casualtyDeduction, std::max<std::int64_t>(income, 0)), 0);
    bool anyFiveYear = false;
    bool anyThreeYear = false;
    // The conditional selects which of the two flags is set; neither is ever cleared.
    for (const Json& row : records(casualtyRowsValue)) {
        (flagAt(row, "five_year") ? anyFiveYear : anyThreeYear) = true;
    }
    // Mixed terms matter only when something is left to carry; a fully absorbed deduction passes.
    blueRequire(!(casualtyCarry > 0 && anyFiveYear && anyThreeYear),
                "雑損失 não absorvido com sinistros comuns e特定非常災害 no mesmo ano: a separação oficial do"
                "特定雑損失 não está implementada.");

    const bool disasterSpecial = !assets.empty() && !anyOrdinary;
    const bool casualtySpecial = casualtyCarry > 0 && anyFiveYear;
    // With a net loss of 1000000 and disasters of 400000, 400000 goes on and the other 600000 is
    // reported as lost. The minimum keeps that lost part from going below zero.
    const std::int64_t disasterCarry = std::min(netLoss, disasterLoss);
    Json result = Json::object();
    result["net_loss"] = netLoss;
    result["disaster_loss"] = disasterLoss;
    result["disaster_carry"] = disasterCarry;
    result["disaster_special"] = disasterSpecial;
    // The fixed years are 2026 plus five or plus three, and are given even when the carry is 0.
    result["disaster_expires"] = disasterSpecial ? 2031 : 2029;
    result["lost_ordinary_deficit"] = netLoss - disasterCarry;
    result["assets"] = std::move(assets);
    result["casualty_carry"] = casualtyCarry;
    result["casualty_special"] = casualtySpecial;
    result["casualty_expires"] = casualtySpecial ? 2031 : 2029;
    result["export_ready"] = false;
    return result;
}

} // namespace etax
