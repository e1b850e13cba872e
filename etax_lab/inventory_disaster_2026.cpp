/*
 * Assesses stock lost in disasters during 2026 and checks the taxpayer's stock review against the
 * business figures. The assessment turns each row into a reduction of closing stock and an
 * addition to other revenue, leaving out whatever the books already reflect. The review check runs
 * that assessment again on the same rows and expects a business summary to which the totals have
 * already been applied, so the caller must adjust first and validate second. Neither function
 * changes its arguments; a failed condition is refused through blueRequire.
 */
#include "etax_lab/inventory_disaster_2026.h"

#include <set>
#include <string>

#include "core/checked_int.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/expanded_annual.h"

namespace etax {
namespace {

using core::Json;

constexpr std::int64_t maxQuantity = 1000000;

} // namespace

// Adds up the adjustments row by row and returns them with a detail per row. An empty list is
// valid and gives totals of 0, which lets a review without disasters use the same path.
Json assessInventoryDisasters2026(const Json& rowsValue) {
    const Json rows = records(rowsValue);
    Json details = Json::array();
    std::set<std::string> ids;
    std::set<std::string> entryIds;
    std::int64_t reductionTotal = 0;
    std::int64_t additionTotal = 0;
    for (const Json& row : rows) {
        const std::optional<std::string> id = textAt(row, "id");
        const std::optional<core::CivilDate> date = exactDate(core::find(row, "date"));
        // The has_value tests stand before the dereferences they guard, so an absent id or an
        // invalid date ends the condition early.
        blueRequire(id.has_value() && !ids.count(*id) && date.has_value() &&
                        static_cast<int>(date->year()) == 2026 && flagAt(row, "documents_confirmed") &&
                        valueAt(row, "kind") == "trading_stock",
                    "Sinistro de estoque incompleto, duplicado ou fora de2026.");
        ids.insert(*id);
        blueRequire(nonBlankTextAt(row, "description") && nonBlankTextAt(row, "cause"),
                    "Informe o estoque atingido e a causa do sinistro.");
        const std::optional<std::int64_t> quantity = core::asInt64(valueAt(row, "quantity"));
        blueRequire(quantity.has_value() && *quantity >= 1 && *quantity <= maxQuantity,
                    "Quantidade de estoque desconhecida.");
        // The product is formed in 128 bits so that it cannot overflow before it is compared with
        // the limit. Once that check has passed, the narrowing cast further down loses nothing.
        const core::Int128 cost = core::Int128(amountAt(row, "unit_cost")) * *quantity;
        blueRequire(cost <= maxXmlMoney, "Custo de estoque excede o limite monetário.");
        const std::int64_t recoverable = amountAt(row, "recoverable_value");
        const std::int64_t insurance = amountAt(row, "insurance");
        // Keeps the gross loss from being negative, which would otherwise increase the closing
        // stock.
        blueRequire(cost >= recoverable, "Valor recuperável superior ao custo do estoque atingido.");
        // These answers decide whether an adjustment is made. An unanswered question is refused,
        // because reading it as "no" could count a loss or an indemnity twice.
        blueRequire(answeredAt(row, "loss_already_in_closing_inventory") &&
                        answeredAt(row, "insurance_already_in_revenue"),
                    "Confirme se o estoque e a indenização já foram refletidos no livro.");
        if (insurance > 0) {
            blueRequire(flagAt(row, "insurance_right_fixed_2026"),
                        "Confirme que o direito à indenização foi definido em2026.");
        }
        const bool insuranceBooked = flagAt(row, "insurance_already_in_revenue");
        // An indemnity of 0 needs no entry, even when marked as booked. For the others the entry
        // id must be unique across rows, so one ledger entry cannot account for two indemnities.
        if (insuranceBooked && insurance > 0) {
            // One booked entry holds one indemnity; a blank id still names an entry.
            const std::optional<std::string> entryId = textAt(row, "insurance_entry_id");
            blueRequire(entryId.has_value() && !entryId->empty() && !entryIds.count(*entryId),
                        "Identifique o lançamento único da indenização já registrada.");
            entryIds.insert(*entryId);
        }
        // Ten units at 3000 cost 30000; with 5000 recoverable the gross loss is 25000. If the
        // count does not reflect it yet, the reduction is 25000, otherwise 0. An indemnity of
        // 12000 is likewise added only while it is not booked.
        const std::int64_t grossLoss = static_cast<std::int64_t>(cost) - recoverable;
        const std::int64_t reduction = flagAt(row, "loss_already_in_closing_inventory") ? 0 : grossLoss;
        const std::int64_t addition = insuranceBooked ? 0 : insurance;
        // The detail keeps the row's own fields, and validateInventoryReview2026 depends on that:
        // it reads the indemnity and the booked answer back from here.
        Json detail = row;
        core::setKeepingPlace(detail, "gross_stock_loss", grossLoss);
        core::setKeepingPlace(detail, "closing_inventory_reduction", reduction);
        core::setKeepingPlace(detail, "insurance_income_addition", addition);
        core::setKeepingPlace(detail, "posted_to_ledger", false);
        details.push_back(std::move(detail));
        reductionTotal = addMoney(reductionTotal, reduction);
        additionTotal = addMoney(additionTotal, addition);
    }
    Json result = Json::object();
    result["closing_inventory_reduction"] = reductionTotal;
    result["insurance_income_addition"] = additionTotal;
    result["details"] = std::move(details);
    result["original_ledger_unchanged"] = true;
    result["export_ready"] = false;
    return result;
}

void validateInventoryReview2026(const Json& businessSummary, const Json& extra) {
    const Json& extensions = valueAt(extra, "extensions2026");
    const Json& review = valueAt(extensions, "inventory_review");
    blueRequire(review.is_object() && core::asInt64(valueAt(review, "year")) == 2026 &&
                    flagAt(review, "opening_confirmed") && flagAt(review, "closing_count_confirmed") &&
                    flagAt(review, "valuation_confirmed") && flagAt(review, "documents_retained"),
                "Confira saldos, contagem e método de avaliação dos estoques.");
    blueRequire(textIsOneOf(review, "method",
                            {"latest_purchase_cost", "specific_identification", "fifo", "weighted_average"}),
                "Método de avaliação de estoque não informado.");
    // The latest purchase cost method needs no further confirmation; the other three accepted
    // methods require a confirmed election.
    if (valueAt(review, "method") != "latest_purchase_cost") {
        blueRequire(flagAt(review, "method_election_confirmed"),
                    "Confirme a adoção regular do método de avaliação escolhido.");
    }
    // Recomputed from the rows instead of taken from the caller, so the comparisons below do not
    // depend on an assessment passed in.
    const Json assessment = assessInventoryDisasters2026(rowsAt(extensions, "inventory_disasters"));

    constexpr std::string_view balancesMessage =
        "Os saldos de estoque mudaram; confira novamente a posição e os ajustes de sinistro.";
    const std::int64_t reviewedOpening = amountAt(review, "opening_inventory");
    blueRequire(reviewedOpening == amountAt(businessSummary, "opening_inventory"), balancesMessage);
    const std::int64_t reviewedClosing = amountAt(review, "closing_inventory");
    const std::int64_t reduction = core::requireInt(assessment, "closing_inventory_reduction");
    // The review holds the balance before the disaster and the summary the one after it: a
    // reviewed 500000 less a reduction of 80000 must equal 420000 in the summary. The opening
    // stock has no adjustment and must match as it is.
    blueRequire(reviewedClosing - reduction == amountAt(businessSummary, "closing_inventory"), balancesMessage);

    const std::int64_t otherRevenue = amountAt(review, "other_revenue");
    const std::int64_t addition = core::requireInt(assessment, "insurance_income_addition");
    const std::int64_t expectedRevenue = addMoney(otherRevenue, addition);
    blueRequire(expectedRevenue == amountAt(businessSummary, "other_revenue"),
                "As outras receitas mudaram; confira a indenização e os lançamentos de origem.");

    // Sums only the indemnities declared as already booked. They must fit within the reviewed
    // other revenue, since they are said to be part of it: 12000 booked against other revenue of
    // 10000 is refused.
    std::int64_t bookedIndemnities = 0;
    for (const Json& detail : valueAt(assessment, "details")) {
        if (flagAt(detail, "insurance_already_in_revenue")) {
            bookedIndemnities = addMoney(bookedIndemnities, core::requireInt(detail, "insurance"));
        }
    }
    blueRequire(bookedIndemnities <= otherRevenue,
                "Indenizações declaradas como já registradas excedem as outras receitas do livro.");
    // Tests the revenue before the addition, so a reconciliation is asked for only when the books
    // already held other revenue, not when the whole amount comes from this assessment.
    if (otherRevenue > 0) {
        blueRequire(flagAt(review, "other_revenue_reconciled"),
                    "Confira a composição das outras receitas e a ausência de duplicidade da indenização.");
    }
}

} // namespace etax
