// Capital gains, separate taxation, shares and losses of the complete 2026
// return.

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/aoiro_2026.h"
#include "etax_lab/asset_disposal_2026.h"
#include "etax_lab/asset_relief_2026.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/combined_stages.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/inventory_disaster_2026.h"
#include "etax_lab/investments_2026.h"
#include "etax_lab/loss_carry_2026.h"
#include "etax_lab/real_estate_sale_2026.h"

namespace etax::combined {

namespace {

using core::Json;

// Builds the income side of the return in stages that pass their results through one shared
// ReturnState. Capital nets and share totals come first, ordinary income joins them, and
// prior-year losses are then split over ordinary, short and long income. The stages rely on call
// order, because each one reads fields that earlier ones filled: the carry stage needs
// ordinaryTotal, shortNet and longNet, and the after-carry stage needs the carry.
// currentYearLosses also needs the casualty result that casualtyLosses computes from
// incomeAfterCarry. Combinations the calculation does not cover are refused with require instead
// of being given a presumed amount.
std::int64_t integerAt(const Json& map, const char* key) { return map.at(key).get<std::int64_t>(); }

// Issues that are not texts are kept as their JSON dump, so ["a", {"b":1}] still shows both
// entries. A value that is not an array yields no texts.
std::string joinedIssues(const Json& issues) {
    std::vector<std::string> texts;
    if (issues.is_array()) {
        for (const Json& issue : issues) texts.push_back(issue.is_string() ? issue.get<std::string>() : issue.dump());
    }
    return core::join(texts, "; ");
}

} // namespace

void reliefsAndSales(ReturnState& state) {
    const Json reliefs = rowsAt(state.extensions, "asset_reliefs");
    const Json sales = rowsAt(state.extensions, "real_estate_sales");
    state.relief = assetReliefAnnual2026(reliefs);
    // The relief gains are inputs to the sales assessment, so the reliefs must be computed first.
    // The nets below are then read from the sales result alone; adding the relief gains again
    // would count them twice.
    state.sales = realEstateSalesAnnual2026(sales, integerAt(state.relief, "short_gain"),
                                            integerAt(state.relief, "long_gain"));
    // The presence of rows decides this, not their amounts: a sale that nets to zero still makes
    // the year one of separate taxation.
    state.reliefOrSale = !reliefs.empty() || !sales.empty();
    state.shortNet = integerAt(state.sales, "short_net");
    state.longNet = integerAt(state.sales, "long_net");
}

void sharesAndDividends(ReturnState& state) {
    const Json& section = valueAt(state.extensions, "investments");
    if (section.is_object()) state.shares = investments2026(record(section));
    // Reads reliefOrSale, so reliefsAndSales must have run before this stage.
    state.separate = state.reliefOrSale || state.shares.has_value();
    const std::int64_t listed = state.stockValue("listed_income");
    // A listed loss counts as zero here instead of lowering the other share income: unlisted 300,
    // listed -200 and dividends 50 give 350, not 150.
    state.shareBeforeCarry = addMoney(addMoney(state.stockValue("unlisted_income"), listed > 0 ? listed : 0),
                                    state.stockValue("dividend_after_offset"));
    state.shareAfterCarry =
        addMoney(addMoney(state.stockValue("unlisted_income"), state.stockValue("listed_after_carry")),
                 state.stockValue("dividend_after_carry"));
}

void generalDisposals(ReturnState& state) {
    const Json& year = valueAt(state.extra, "disposal_year");
    // Without the rule set or the section, disposal stays empty and ordinaryIncome uses the plain
    // sum.
    if (!state.rules18850 || !year.is_object()) return;
    Json disposal = assessDisposals2026(record(year));
    // The assessment is stored only after this check, so later stages that find a disposal can
    // rely on it being complete.
    require(flagAt(disposal, "calculation_complete"), joinedIssues(valueAt(disposal, "issues")));
    state.disposal = std::move(disposal);
}

void ordinaryIncome(ReturnState& state) {
    std::int64_t ordinary = addMoney(integerAt(state.pension, "private_pension_income"), state.rentalOffset);
    ordinary = addMoney(ordinary, state.businessIncome);
    ordinary = addMoney(ordinary, state.finalSalaryIncome);
    ordinary = addMoney(ordinary, integerAt(state.pension, "pension_income"));
    // The sum before the offset is kept apart, because with a disposal ordinaryTotal is replaced
    // by the aggregated total_income, not increased by it.
    state.ordinaryBeforeCapitalOffset = ordinary;
    if (state.disposal) {
        state.offset = aggregateDisposalIncome(ordinary, *state.disposal);
        state.ordinaryTotal = integerAt(state.offset, "total_income");
    } else {
        state.ordinaryTotal = ordinary;
    }
}

// Needs ordinaryTotal, shares and reliefOrSale to be final. An ordinary total of exactly zero
// passes; only a loss is refused.
void combinationGuards(ReturnState& state) {
    if (state.separate) {
        require(state.ordinaryTotal >= 0,
                "Prejuízo comum no mesmo ano de rendimento com tributação separada (imóveis ou ações): compensação "
                "não implementada; nenhum valor será presumido.");
    }
    if (state.shares) {
        require(rowsAt(state.extensions, "carryforward").empty(),
                "Perdas brancas de anos anteriores junto com investimentos: a distribuição na quarta folha combinada "
                "ainda não está implementada.");
        require(!state.reliefOrSale,
                "Venda de imóveis e investimentos no mesmo ano: a terceira folha combinada ainda não foi verificada "
                "nesta rodada.");
    }
}

void lossCarryForward(ReturnState& state) {
    // Share income has no bucket here. That fits combinationGuards, which refuses carryforward
    // rows together with investments.
    const Json incomes = {{"ordinary", state.ordinaryTotal}, {"short", state.shortNet}, {"long", state.longNet}};
    state.carry = lossCarry2026(incomes, aoiroCarryRows2026(state.extensions), state.blue);
    const Json& buckets = state.carry.at("deduction_by_bucket");
    state.carryOrdinary = integerAt(buckets, "ordinary");
    state.carryShort = integerAt(buckets, "short");
    state.carryLong = integerAt(buckets, "long");
}

void totalIncome(ReturnState& state) {
    std::int64_t total = addMoney(state.longNet, state.shortNet);
    total = addMoney(total, state.ordinaryTotal);
    // Uses the share income before carry, and no carry deduction is subtracted, so prior-year
    // losses do not lower this total.
    state.totalIncome = addMoney(total, state.shareBeforeCarry);
    if (state.totalIncome < 0) {
        require(state.rules18846,
                "Prejuízo líquido após compensação: quarta tabela e regras de transporte ainda pendentes.");
    }
}

// Each bucket loses only its own share of the carry: ordinary 500 with a carry of 200 leaves 300.
// Share income enters with its carry already applied, so it has no subtraction here.
void incomeAfterCarryForward(ReturnState& state) {
    state.ordinaryAfterCarry = subMoney(state.ordinaryTotal, state.carryOrdinary);
    state.shortAfterCarry = subMoney(state.shortNet, state.carryShort);
    state.longAfterCarry = subMoney(state.longNet, state.carryLong);
    std::int64_t income = addMoney(state.shareAfterCarry, state.ordinaryAfterCarry);
    income = addMoney(income, state.shortAfterCarry);
    state.incomeAfterCarry = addMoney(income, state.longAfterCarry);
}

void currentYearLosses(ReturnState& state) {
    const Json disasters = assessInventoryDisasters2026(rowsAt(state.extensions, "inventory_disasters"));
    state.currentCarry = currentLossCarry2026(state.casualtyDeduction, state.incomeAfterCarry,
                                              records(valueAt(state.casualty, "rows")),
                                              records(valueAt(disasters, "details")), state.totalIncome);
    // A nonzero amount of either kind means that a loss leaves this year for a later one.
    const bool carriesOn = integerAt(state.currentCarry, "disaster_carry") != 0 ||
                           integerAt(state.currentCarry, "casualty_carry") != 0;
    if (state.disposal) {
        require(rowsAt(state.extensions, "carryforward").empty() && !carriesOn,
                "Transporte de perdas no mesmo ano de alienações gerais (KOC020): quarta folha combinada ainda não "
                "implementada.");
    }
    if (state.shares) {
        // Prior-year rows need no test here, unlike in the disposal case above, because
        // combinationGuards already refuses them for investments.
        require(!carriesOn,
                "Perda a transportar (sinistro) no mesmo ano de investimentos: quarta folha combinada ainda não "
                "implementada.");
    }
}

} // namespace etax::combined
