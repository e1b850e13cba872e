/*
 * Turns a year's disposals of depreciable business assets into short- and long-term gains, scrap
 * losses and the income to aggregate. assessDisposals2026 passes each row to one
 * DisposalAssessment, which checks it, adds its amounts to shared totals and records a detail. A
 * refusal is caught per row and becomes an issue, so the remaining rows are still assessed. Issues
 * block the calculation, while missing papers only leave the documents incomplete. Offsets and the
 * annual deduction are worked out once, after the last row. aggregateDisposalIncome then takes
 * that result and sets it against ordinary income, but only if the calculation is complete.
 */
#include "etax_lab/asset_disposal_2026.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/checked_int.h"
#include "core/errors.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/koa110_adapter.h"

namespace etax {

namespace {

// One yearly allowance in yen, shared by both terms: result() gives it to the short-term net first
// and leaves the rest for the long-term net.
constexpr std::int64_t specialDeduction = 500000;

// A null that outlives each call, so a reference chosen between a looked-up value and "nothing"
// never points at a dead temporary.
const core::Json nullValue;

bool absentOrNull(const core::Json& map, std::string_view key) {
    return valueAt(map, key).is_null();
}

// An amount read as yen reads it, with the refusal named after what it is.
std::int64_t labelledYen(const core::Json& value, std::string_view label) {
    try {
        return yen(value);
    } catch (const core::FormatException&) {
        throw core::FormatException(std::string(label) + ": informe ienes inteiros não negativos.");
    }
}

std::int64_t labelledYenAt(const core::Json& map, std::string_view key, std::string_view label) {
    return labelledYen(valueAt(map, key), label);
}

// Totals are summed wide and must fit the 15 digits of the XML forms.
std::int64_t xmlMoney(core::Int128 total) {
    // The sum is narrowed before the digit check because checkXmlMoney takes a 64-bit value; a
    // total too wide even for that is reported as the same kind of limit error.
    std::optional<std::int64_t> value = core::narrowToInt64(total);
    if (!value) throw MoneyLimitExceeded();
    checkXmlMoney(*value);
    return *value;
}

// Names the row in messages. It must cope with rows that failed the id check, so a missing id
// becomes "Bem" and an id that is not text is shown as its JSON.
std::string assetLabel(const core::Json& row) {
    const core::Json& id = valueAt(row, "asset_id");
    if (id.is_null()) return "Bem";
    if (id.is_string()) return id.get<std::string>();
    return core::compactJson(id);
}

// Halves gains only: 700,001 becomes 350,000 because integer division drops the odd yen, while a
// loss of -700,001 stays whole.
std::int64_t halfOfGain(std::int64_t value) {
    return value > 0 ? value / 2 : value;
}

// Sums over the accepted amounts of the year, kept in 128 bits so that adding rows cannot overflow
// before xmlMoney checks the range. The two gains are signed and hold a loss when negative; for
// each term, gain equals proceeds minus costs.
struct Totals {
    core::Int128 shortGain = 0;
    core::Int128 longGain = 0;
    core::Int128 shortProceeds = 0;
    core::Int128 longProceeds = 0;
    core::Int128 shortCosts = 0;
    core::Int128 longCosts = 0;
    core::Int128 scrapLossAssessed = 0;
    core::Int128 scrapLossAdjustment = 0;
};

// What the common checks established about one row.
struct RowBasis {
    std::string assetId;
    core::CivilDate acquired;
    core::CivilDate sold;
    // Business use, from 1 to 100 once commonChecks has passed.
    std::int64_t percent = 100;
    std::int64_t businessCost = 0;
    // Undepreciated part of businessCost, and never above it once commonChecks has passed.
    std::int64_t businessBasis = 0;
    std::string kind;
};

// Holds the state of one year's assessment, so duplicate ids and ledger entries are detected
// across rows. Call assessRow or refuse for each row first, then result() once, then coded():
// result() may itself append the year-review issue, which coded() would miss if called earlier and
// which a second result() would add again.
class DisposalAssessment {
public:
    void assessRow(const core::Json& row) {
        blueRequire(row.is_object(), "Ficha de alienação inválida.");
        const RowBasis basis = commonChecks(row);
        // The common detail is stored before the kind-specific step, so a row refused by that step
        // still appears in the details with its dates, cost and basis.
        details_.push_back(commonDetail(row, basis));
        // This reference points into details_, so nothing may be appended to details_ until the
        // branch below has finished with it.
        core::Json& detail = details_.back();
        if (basis.kind == "withdrawal") {
            withdrawal(row, basis, detail);
        } else if (basis.kind == "scrap") {
            scrap(row, basis, detail);
        } else {
            saleOrExchange(row, basis, detail);
        }
    }

    core::Json result(const core::Json& rows, bool allYearReviewed) {
        // The deduction is granted once for the whole year, so it needs confirmation that no
        // disposal was left out. With no rows there is nothing to confirm.
        if (!rows.empty() && !allYearReviewed) {
            issues_.push_back("Confira todas as alienações do ano antes da dedução anual única.");
            codes_.push_back({IssueCode::disposalYearReview, std::string(), issues_.back()});
        }
        // Work on copies: the gross totals are still reported below, next to the nets.
        core::Int128 shortNet = totals_.shortGain;
        core::Int128 longNet = totals_.longGain;
        // A loss of one term first consumes the gain of the other. Short -200,000 and long 900,000
        // move 200,000 and become 0 and 700,000. The smaller of the two amounts is moved, so
        // neither side crosses zero, and at most one of the two blocks has an effect.
        if (shortNet < 0 && longNet > 0) {
            const core::Int128 moved = std::min(-shortNet, longNet);
            longNet -= moved;
            shortNet += moved;
        }
        if (longNet < 0 && shortNet > 0) {
            const core::Int128 moved = std::min(-longNet, shortNet);
            shortNet -= moved;
            longNet += moved;
        }
        // The short-term net uses the allowance first. With short 300,000 and long 900,000, short
        // takes 300,000 and long gets the remaining 200,000, leaving incomes of 0 and 700,000. A
        // zero or negative net gets no deduction, so a loss is never enlarged.
        const core::Int128 shortDeduction = shortNet <= 0 ? 0 : std::min<core::Int128>(shortNet, specialDeduction);
        const core::Int128 longDeduction =
            longNet <= 0 ? 0 : std::min<core::Int128>(longNet, specialDeduction - shortDeduction);

        const std::array<core::Int128, 8> checked = {
            totals_.shortGain,  totals_.longGain,          totals_.shortProceeds,      totals_.longProceeds,
            totals_.shortCosts, totals_.longCosts, totals_.scrapLossAssessed, totals_.scrapLossAdjustment};
        // Run for its exception only. Once both gains are in range the nets are too, since
        // offsetting only moves them towards zero, and that is what makes the plain casts below
        // lossless.
        for (core::Int128 total : checked) xmlMoney(total);

        const std::int64_t shortIncome = static_cast<std::int64_t>(shortNet - shortDeduction);
        const std::int64_t longIncome = static_cast<std::int64_t>(longNet - longDeduction);
        // Read only after the year-review issue above may have been added; otherwise an unreviewed
        // year would count as complete.
        const bool calculationComplete = issues_.empty();
        const bool documentsComplete = documentIssues_.empty();

        core::Json result = core::Json::object();
        result["details"] = details_;
        result["issues"] = issues_;
        result["document_issues"] = documentIssues_;
        result["calculation_complete"] = calculationComplete;
        result["documents_complete"] = documentsComplete;
        result["fiscal_complete"] = calculationComplete && documentsComplete;
        result["short_gain"] = xmlMoney(totals_.shortGain);
        result["long_gain"] = xmlMoney(totals_.longGain);
        result["short_proceeds"] = xmlMoney(totals_.shortProceeds);
        result["long_proceeds"] = xmlMoney(totals_.longProceeds);
        result["short_costs"] = xmlMoney(totals_.shortCosts);
        result["long_costs"] = xmlMoney(totals_.longCosts);
        result["short_net"] = static_cast<std::int64_t>(shortNet);
        result["long_net"] = static_cast<std::int64_t>(longNet);
        result["short_deduction"] = static_cast<std::int64_t>(shortDeduction);
        result["long_deduction"] = static_cast<std::int64_t>(longDeduction);
        result["short_income"] = shortIncome;
        result["long_income"] = longIncome;
        // Only the long-term part is halved, after offset and deduction: incomes of 0 and 700,000
        // give 350,000. With an issue open the value is null rather than a figure built from
        // partial totals.
        result["income_to_aggregate"] =
            calculationComplete ? core::Json(shortIncome + halfOfGain(longIncome)) : core::Json();
        result["scrap_loss_assessed"] = xmlMoney(totals_.scrapLossAssessed);
        result["scrap_loss_adjustment"] = xmlMoney(totals_.scrapLossAdjustment);
        result["posted"] = false;
        result["export_ready"] = false;
        return result;
    }

    // Records a refusal for a row that may not even be an object. The text and its coded twin are
    // appended together, which keeps issues_ and codes_ in the same order.
    void refuse(const core::Json& row, const std::string& message) {
        issues_.push_back((row.is_object() ? assetLabel(row) : std::string("Bem")) + ": " + message);
        // Only a text id is passed on in the coded issue; a missing or malformed one is sent as
        // null.
        const core::Json& id = row.is_object() ? valueAt(row, "asset_id") : nullValue;
        codes_.push_back({IssueCode::disposalRow, std::string(), issues_.back(),
                          core::Json{{"asset_id", id.is_string() ? id : core::Json()}}});
    }

    // The issues, then the document issues, with their codes.
    std::vector<EngineIssue> coded() const {
        std::vector<EngineIssue> all = codes_;
        all.insert(all.end(), documentCodes_.begin(), documentCodes_.end());
        return all;
    }

private:
    // Checks what all four kinds share and throws at the first failure. Later steps rely on its
    // guarantees: unique id, sale in 2026 and not before acquisition, percent from 1 to 100, and
    // basis not above cost.
    RowBasis commonChecks(const core::Json& row) {
        RowBasis basis;
        const core::Json& id = valueAt(row, "asset_id");
        // The type test comes first because reading a string reference from another JSON type
        // throws a different error.
        blueRequire(id.is_string() && !id.get_ref<const std::string&>().empty() &&
                        !assetIds_.contains(id.get<std::string>()),
                    "Bem ausente ou duplicado.");
        basis.assetId = id.get<std::string>();
        // The id is claimed before the other checks, so a second row with the same id is refused
        // even when the first one fails further down.
        assetIds_.insert(basis.assetId);

        blueRequire(flagAt(row, "confirmed") && flagAt(row, "ordinary_tangible_scope"),
                    "Confirme o bem depreciável ordinário: sem estoque, imóvel, valores mobiliários, "
                    "dedução imediata ou regime especial.");
        basis.acquired = disposalDate(valueAt(row, "acquired"));
        basis.sold = disposalDate(valueAt(row, "sold"));
        blueRequire(static_cast<int>(basis.sold.year()) == 2026 && basis.sold >= basis.acquired,
                    "Datas da alienação fora do exercício ou invertidas.");

        // A missing percent is refused rather than taken as 100, since it scales the cost,
        // proceeds and expenses.
        const std::optional<std::int64_t> percent = core::intAt(row, "business_percent");
        blueRequire(percent && *percent >= 1 && *percent <= 100, "Percentual profissional desconhecido.");
        basis.percent = *percent;

        const std::int64_t cost = labelledYenAt(row, "cost", "Custo de aquisição");
        const std::int64_t unamortized = labelledYenAt(row, "unamortized_basis", "Base não amortizada");
        blueRequire(unamortized <= cost, "Base não amortizada superior ao custo.");
        // Full business use takes the whole unamortized basis. Mixed use replaces it below with a
        // separately confirmed business basis, because the share of past depreciation cannot be
        // derived from the percentage alone.
        basis.businessBasis = unamortized;
        basis.businessCost = businessShare(cost, basis.percent, "Custo profissional");
        if (basis.percent != 100) {
            blueRequire(flagAt(row, "business_basis_confirmed") && flagAt(row, "private_use_exempt"),
                        "Uso misto: confira a base profissional e o enquadramento da parcela particular como "
                        "bem de uso cotidiano, sem perda pessoal dedutível.");
            basis.businessBasis = labelledYenAt(row, "business_basis", "Base fiscal profissional");
        }
        // Keeps depreciation_equivalent, the difference of these two, from going negative. At 100
        // percent it follows from the check above; for mixed use the basis is typed in and has to
        // be tested.
        blueRequire(basis.businessBasis <= basis.businessCost, "Base profissional superior ao custo profissional.");

        blueRequire(textIsOneOf(row, "kind", {"sale", "exchange", "withdrawal", "scrap"}),
                    "Selecione venda, troca, retirada ou baixa.");
        basis.kind = valueAt(row, "kind").get<std::string>();
        return basis;
    }

    static core::Json commonDetail(const core::Json& row, const RowBasis& basis) {
        // Starts from a copy of the input row, so the caller gets its own fields back, with the
        // checked and derived values written over them.
        core::Json detail = row;
        core::setKeepingPlace(detail, "acquired", core::formatDate(basis.acquired));
        core::setKeepingPlace(detail, "sold", core::formatDate(basis.sold));
        core::setKeepingPlace(detail, "business_basis", basis.businessBasis);
        core::setKeepingPlace(detail, "business_cost", basis.businessCost);
        // A business cost of 1,000,000 with a basis of 400,000 gives 600,000.
        core::setKeepingPlace(detail, "depreciation_equivalent", basis.businessCost - basis.businessBasis);
        core::setKeepingPlace(detail, "posted", false);
        core::setKeepingPlace(detail, "export_ready", false);
        return detail;
    }

    // Moving an asset to personal use yields neither gain nor loss. It leaves the totals alone and
    // only passes the business basis on as the personal one.
    static void withdrawal(const core::Json& row, const RowBasis& basis, core::Json& detail) {
        blueRequire(labelledYenAt(row, "proceeds", "Valor recebido") == 0,
                    "Retirada para uso pessoal não pode ocultar contraprestação.");
        core::setKeepingPlace(detail, "classification", "家事転用");
        core::setKeepingPlace(detail, "operating_revenue", 0);
        core::setKeepingPlace(detail, "deductible_loss", 0);
        core::setKeepingPlace(detail, "basis_carried_to_personal", basis.businessBasis);
    }

    // Computes the gain of a sale or exchange and adds it to the totals of its term. The totals
    // grow before the documents are checked, so a refusal there leaves them included; the
    // resulting issue then keeps income_to_aggregate null.
    void saleOrExchange(const core::Json& row, const RowBasis& basis, core::Json& detail) {
        const bool exchange = basis.kind == "exchange";
        const std::int64_t proceeds = labelledYenAt(row, "proceeds", "Valor da alienação");
        std::int64_t cashReceived = 0;
        if (exchange) {
            const core::Json& specialRelief = valueAt(row, "special_exchange_relief");
            // The relief answer must be an explicit false: an absent answer refuses the row just
            // as true does.
            blueRequire(flagAt(row, "exchange_values_confirmed") && specialRelief.is_boolean() &&
                            !specialRelief.get<bool>(),
                        "Troca exige valores comprovados; nenhum benefício especial será presumido.");
            const std::int64_t received =
                labelledYenAt(row, "received_asset_value", "Valor de mercado do bem recebido");
            cashReceived = labelledYenAt(row, "cash_received", "Torna recebida");
            const std::int64_t cashPaid = labelledYenAt(row, "cash_paid", "Torna paga");
            // The outgoing asset is worth what came in for it: an asset of 800,000 plus 200,000 in
            // cash must equal proceeds of 1,000,000. Cash may flow one way only.
            const std::int64_t value = received + cashReceived - cashPaid;
            blueRequire(!(cashReceived > 0 && cashPaid > 0) && value >= 0 && value == proceeds,
                        "Valor da troca não confere: bem recebido + torna recebida − torna paga.");
            core::setKeepingPlace(detail, "replacement_acquisition_value", received);
            core::setKeepingPlace(detail, "exchange_relief_applied", false);
        }
        // The same money must not also sit in operating revenue or expenses, where it would be
        // counted twice.
        blueRequire(flagAt(row, "expenses_excluded_from_business") && flagAt(row, "proceeds_excluded_from_business"),
                    "Concilie a alienação fora das receitas e despesas operacionais para não duplicar valores.");
        const std::int64_t businessProceeds = businessShare(proceeds, basis.percent, "Valor profissional da alienação");
        const std::int64_t expenses = labelledYenAt(row, "expenses", "Despesas diretas da alienação");
        const std::int64_t businessExpenses = businessShare(expenses, basis.percent, "Despesas profissionais");

        const bool longTerm = disposalLongTerm(basis.acquired, basis.sold);
        // Proceeds of 1,000,000, a basis of 400,000 and expenses of 50,000 give 550,000. A
        // negative result is kept as a loss for the offset in result().
        const std::int64_t gain = businessProceeds - basis.businessBasis - businessExpenses;
        core::setKeepingPlace(detail, "classification", "総合譲渡所得");
        core::setKeepingPlace(detail, "long_term", longTerm);
        core::setKeepingPlace(detail, "business_proceeds", businessProceeds);
        core::setKeepingPlace(detail, "business_expenses", businessExpenses);
        core::setKeepingPlace(detail, "gain_before_deductions", gain);
        (longTerm ? totals_.longGain : totals_.shortGain) += gain;
        (longTerm ? totals_.longProceeds : totals_.shortProceeds) += businessProceeds;
        (longTerm ? totals_.longCosts : totals_.shortCosts) +=
            static_cast<core::Int128>(basis.businessBasis) + businessExpenses;

        // In an exchange only the cash part is ever collected, so receipts are matched against
        // that; in a sale they must cover the full proceeds.
        std::vector<std::string> missing =
            missingDocuments(row, basis, exchange ? cashReceived : proceeds, expenses);
        core::setKeepingPlace(detail, "document_issues", missing);
        // Each missing field is stored as text and as a coded issue in the same step, so the two
        // lists stay in the same order.
        for (const std::string& key : missing) {
            documentIssues_.push_back(basis.assetId + ": " + key);
            documentCodes_.push_back({IssueCode::disposalDocument, key, documentIssues_.back(),
                                      core::Json{{"asset_id", basis.assetId}, {"field", key}}});
        }
    }

    // Returns the names of absent evidence, but throws when evidence that is present contradicts
    // the row. dueAmount and expenses are the full amounts, not the business share, because papers
    // show what was really paid.
    static std::vector<std::string> missingDocuments(const core::Json& row, const RowBasis& basis,
                                                     std::int64_t dueAmount, std::int64_t expenses) {
        std::vector<std::string> missing;
        for (std::string_view key : {"name", "asset_kind", "location", "buyer_name", "buyer_address",
                                     "seller_name", "seller_address"}) {
            if (!nonBlankTextAt(row, key)) missing.emplace_back(key);
        }
        if (absentOrNull(row, "contract_date")) {
            missing.emplace_back("contract_date");
        } else {
            // Called only for its check: an absent date is listed as missing, but an invalid one
            // refuses the row.
            disposalDate(valueAt(row, "contract_date"));
        }
        if (!flagAt(row, "transaction_documents_confirmed")) missing.emplace_back("transaction_documents_confirmed");

        core::Int128 received = 0;
        const core::Json& receipts = valueAt(row, "receipts");
        if (receipts.is_array()) {
            received = receiptsTotal(receipts);
        } else {
            missing.emplace_back("receipts");
        }
        const core::Json& receivableValue = valueAt(row, "receivable");
        if (receivableValue.is_number_integer()) {
            const std::int64_t receivable = labelledYen(receivableValue, "Saldo a receber");
            // Collected plus outstanding must equal the amount due: 300,000 received and 200,000
            // receivable settle 500,000. Without a receipts list, received is 0, so the receivable
            // alone has to match.
            blueRequire(received + receivable == dueAmount,
                        "Recebimentos e saldo a receber não conferem com a alienação.");
            // A due date matters only while something is still owed.
            if (receivable > 0) {
                if (absentOrNull(row, "receivable_date")) {
                    missing.emplace_back("receivable_date");
                } else {
                    disposalDate(valueAt(row, "receivable_date"));
                }
            }
        } else {
            missing.emplace_back("receivable");
        }

        const core::Json& vouchers = valueAt(row, "expense_rows");
        // An empty list is valid evidence when expenses are 0; only a field that is not a list
        // counts as missing.
        if (vouchers.is_array()) {
            blueRequire(vouchersTotal(vouchers, basis.percent) == expenses,
                        "Despesas diretas não conferem com os comprovantes.");
        } else {
            missing.emplace_back("expense_rows");
        }
        return missing;
    }

    static core::Int128 receiptsTotal(const core::Json& receipts) {
        std::set<std::string> ids;
        core::Int128 total = 0;
        for (const core::Json& receipt : receipts) {
            // An entry that is not an object gets a null id and is refused by the next check,
            // before its other fields are read.
            const core::Json& id = receipt.is_object() ? valueAt(receipt, "id") : nullValue;
            blueRequire(id.is_string() && ids.insert(id.get<std::string>()).second,
                        "Recebimento duplicado ou sem identificador.");
            disposalDate(valueAt(receipt, "date"));
            total += labelledYenAt(receipt, "amount", "Recebimento");
        }
        return total;
    }

    // Adds up the full voucher amounts, refusing a repeated id or an incomplete voucher.
    static core::Int128 vouchersTotal(const core::Json& vouchers, std::int64_t percent) {
        std::set<std::string> ids;
        core::Int128 total = 0;
        for (const core::Json& voucher : vouchers) {
            const core::Json& id = voucher.is_object() ? valueAt(voucher, "id") : nullValue;
            blueRequire(id.is_string() && ids.insert(id.get<std::string>()).second,
                        "Despesa de alienação duplicada.");
            blueRequire(nonBlankTextAt(voucher, "kind") && nonBlankTextAt(voucher, "payee") &&
                            nonBlankTextAt(voucher, "address"),
                        "Complete o comprovante da despesa de alienação.");
            disposalDate(valueAt(voucher, "date"));
            const std::int64_t amount = labelledYenAt(voucher, "amount", "Despesa da alienação");
            // Called only for its refusal of fractions. At 50 percent, two vouchers of 15 yen
            // total a splittable 30, yet each alone would give 7.5 yen and is refused.
            businessShare(amount, percent, "Comprovante da despesa");
            total += amount;
        }
        return total;
    }

    // Works out the loss on a scrapped asset and whether the books still need it. Scrap losses
    // have their own totals and never enter the short- or long-term gains.
    void scrap(const core::Json& row, const RowBasis& basis, core::Json& detail) {
        blueRequire(flagAt(row, "loss_documented") && textIsOneOf(row, "compensation_kind", {"property_damage"}),
                    "Confirme a baixa e a indenização por dano ao bem; seguro de renda/estoque não integra "
                    "este cálculo.");
        const std::int64_t salvage =
            businessShare(labelledYenAt(row, "salvage", "Valor recuperável"), basis.percent, "Recuperação");
        const std::int64_t compensation =
            businessShare(labelledYenAt(row, "compensation", "Indenização"), basis.percent, "Indenização");
        // With a basis of 300,000 and salvage of 50,000, compensation of 100,000 leaves a loss of
        // 150,000, while 400,000 gives no loss and an excess of 150,000. At most one of loss and
        // excess is above zero.
        const std::int64_t remainder = basis.businessBasis - salvage - compensation;
        const std::int64_t loss = std::max<std::int64_t>(remainder, 0);
        const std::int64_t excess = std::max<std::int64_t>(-remainder, 0);
        totals_.scrapLossAssessed += loss;

        // An unanswered question must not be read as "not recorded", which would add the loss a
        // second time if the ledger already has it.
        blueRequire(answeredAt(row, "loss_recorded_in_ledger"),
                    "Confirme se a perda da baixa já está incluída nas despesas do livro.");
        std::int64_t adjustment = loss;
        if (flagAt(row, "loss_recorded_in_ledger")) {
            const std::optional<std::int64_t> recorded = core::intAt(row, "recorded_loss_yen");
            const core::Json& entry = valueAt(row, "source_entry_id");
            // An absent recorded amount never equals the loss, so it is refused too. One ledger
            // entry can support only one scrapped asset across all rows.
            blueRequire(recorded == loss && entry.is_string() && !ledgerEntries_.contains(entry.get<std::string>()),
                        "Perda já registrada deve conferir com uma operação única do livro.");
            ledgerEntries_.insert(entry.get<std::string>());
            // The ledger already carries the loss, so nothing more is to be adjusted; it still
            // counts in scrapLossAssessed.
            adjustment = 0;
        } else {
            totals_.scrapLossAdjustment += loss;
        }
        core::setKeepingPlace(detail, "classification", "事業用固定資産除却損");
        core::setKeepingPlace(detail, "deductible_loss", loss);
        core::setKeepingPlace(detail, "business_loss_adjustment", adjustment);
        core::setKeepingPlace(detail, "excess_property_compensation", excess);
    }

    Totals totals_;
    std::set<std::string> assetIds_;
    // Ledger entries already used to support a recorded scrap loss.
    std::set<std::string> ledgerEntries_;
    core::Json details_ = core::Json::array();
    // Runs parallel to codes_, as documentIssues_ does to documentCodes_; append to both lists of
    // a pair together.
    std::vector<std::string> issues_;
    std::vector<std::string> documentIssues_;
    std::vector<EngineIssue> codes_;
    std::vector<EngineIssue> documentCodes_;
};

// The answer when the year or the rows are unusable. It carries no amounts, and its false
// calculation_complete makes aggregateDisposalIncome refuse it.
core::Json unusableResult() {
    core::Json result = core::Json::object();
    result["calculation_complete"] = false;
    result["documents_complete"] = false;
    result["fiscal_complete"] = false;
    result["issues"] = core::Json::array({"Informe as alienações do exercício 2026."});
    result["document_issues"] = core::Json::array();
    result["details"] = core::Json::array();
    result["export_ready"] = false;
    return result;
}

} // namespace

core::CivilDate disposalDate(const core::Json& value) {
    return requireMidnightDate(&value, "Data da alienação inválida.", "Data inexistente no calendário.");
}

std::int64_t businessShare(std::int64_t amount, std::int64_t percent, std::string_view label) {
    // Splitting the amount into hundreds and remainder confines any fraction to the second part.
    // For 1,250 at 30 percent, 30 x 12 = 360 and 30 x 50 / 100 = 15 give 375; for 1,001 at 50
    // percent the remainder gives 50, not a multiple of 100, and is refused.
    const core::Int128 whole = static_cast<core::Int128>(percent) * (amount / 100);
    const core::Int128 rest = static_cast<core::Int128>(percent) * (amount % 100);
    blueRequire(rest % 100 == 0, std::string(label) +
                                     ": parcela fracionária exige valor fiscal fundamentado; não arredondar "
                                     "automaticamente.");
    std::optional<std::int64_t> share = core::narrowToInt64(whole + rest / 100);
    if (!share) throw MoneyLimitExceeded();
    return *share;
}

bool disposalLongTerm(const core::CivilDate& acquired, const core::CivilDate& disposed) noexcept {
    // Bought on 10 March 2021, an asset sold on 10 March 2026 is still short-term; from 11 March
    // it is long-term.
    return disposed > core::addMonthsClamped(acquired, 60);
}

core::Json assessDisposals2026(const core::Json& input) { return assessDisposals2026(input, nullptr); }

core::Json assessDisposals2026(const core::Json& input, std::vector<EngineIssue>* coded) {
    const std::optional<std::int64_t> year = input.is_object() ? core::intAt(input, "year") : std::nullopt;
    const core::Json& rows = input.is_object() ? valueAt(input, "rows") : nullValue;
    // An absent year compares unequal to 2026, so it takes this path as well.
    if (year != 2026 || !rows.is_array()) {
        core::Json result = unusableResult();
        if (coded) {
            for (const core::Json& text : result.at("issues"))
                coded->push_back({IssueCode::disposalYearAbsent, std::string(), text.get<std::string>()});
        }
        return result;
    }

    DisposalAssessment assessment;
    for (const core::Json& row : rows) {
        // The try block sits inside the loop so that one refused row does not stop the others.
        // Only FormatException is turned into an issue; other exceptions leave the function.
        try {
            assessment.assessRow(row);
        } catch (const core::FormatException& refusal) {
            assessment.refuse(row, refusal.message());
        }
    }
    // Must come before coded(), since it can add the year-review issue.
    core::Json result = assessment.result(rows, flagAt(input, "all_year_reviewed"));
    if (coded) {
        for (EngineIssue& issue : assessment.coded()) coded->push_back(std::move(issue));
    }
    return result;
}

core::Json aggregateDisposalIncome(std::int64_t ordinaryIncome, const core::Json& assessment) {
    // An incomplete assessment may hold partial totals or no amounts at all, so it is rejected
    // before anything is read.
    blueRequire(isTrue(core::find(assessment, "calculation_complete")), "Alienações incompletas.");
    core::Int128 shortIncome = core::requireInt(assessment, "short_income");
    core::Int128 longIncome = core::requireInt(assessment, "long_income");
    core::Int128 ordinary = ordinaryIncome;
    const auto half = [](core::Int128 value) { return value > 0 ? value / 2 : value; };
    // Taken now because the loops below change both incomes in place.
    const core::Int128 beforeOffset = shortIncome + half(longIncome);

    // An ordinary loss is absorbed by the short-term gain first, then by the long-term gain before
    // halving. Ordinary -300,000 with short 100,000 and long 500,000 ends at 0, 0 and 300,000, for
    // a total of 150,000.
    if (ordinary < 0) {
        for (core::Int128* gain : {&shortIncome, &longIncome}) {
            if (*gain > 0) {
                const core::Int128 moved = std::min(-ordinary, *gain);
                *gain -= moved;
                ordinary += moved;
            }
        }
    } else if (shortIncome + longIncome < 0) {
        // The reverse case: ordinary income absorbs transfer losses, short-term first, and stops
        // at zero. Ordinary 200,000 with short -50,000 and long -300,000 leaves 0, 0 and -150,000.
        for (core::Int128* loss : {&shortIncome, &longIncome}) {
            if (*loss < 0) {
                const core::Int128 moved = std::min(-*loss, ordinary);
                ordinary -= moved;
                *loss += moved;
            }
        }
    }

    const auto whole = [](core::Int128 value) {
        std::optional<std::int64_t> narrow = core::narrowToInt64(value);
        if (!narrow) throw MoneyLimitExceeded();
        return *narrow;
    };
    core::Json result = core::Json::object();
    result["ordinary_after_offset"] = whole(ordinary);
    result["short_after_offset"] = whole(shortIncome);
    result["long_after_offset"] = whole(longIncome);
    result["capital_income_before_ordinary_offset"] = whole(beforeOffset);
    // What remains of a long-term loss counts in full; only a remaining gain is halved.
    result["total_income"] = whole(ordinary + shortIncome + half(longIncome));
    return result;
}

} // namespace etax
