/*
 * Computes the 2026 result of a shares section from accounts, single purchases and sales,
 * dividends and earlier losses. Rows are checked first, and a refusal carries the path of the
 * field at fault. Sales are costed by replaying the operations, older years included, against
 * average-cost pools. Account totals and single listed sales then go as one summary sale to
 * listedSecurities2026, whose answer on offsets and carry-over is split here between gain and
 * dividends. Later steps read checked rows without testing them again, so the checks have to stay
 * ahead of the sums.
 */
#include "etax_lab/investments_2026.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/checked_int.h"
#include "core/text.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/calculator_readers.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/listed_securities_2026.h"

namespace etax {

namespace {

using core::Int128;
using core::Json;

using C = IssueCode;

constexpr const char* operationDateMessage = "Data de operação com ações inválida.";

// Where a refused value of the section sits in the return's input; the
// dialog of the section marks the row and field by it.
std::string sharesField(std::string_view rest) { return "extra.extensions2026.investments." + std::string(rest); }
// The index is the zero-based position in the input list: ("operations", 2, "fee") gives
// "extra.extensions2026.investments.operations.2.fee".
std::string sharesField(std::string_view list, std::size_t index, std::string_view key) {
    return sharesField(std::string(list) + "." + std::to_string(index) + "." + std::string(key));
}

// Checks one purchase or sale before the replay starts. The set ids is shared by the whole list,
// which is how a repeated id is found. Buys and sales of earlier years pass through here too,
// since they shape the average cost; what concerns a 2026 sale alone, such as the counterparty, is
// checked in investments2026.
void checkOperation(const Json& operation, std::size_t index, std::set<std::string>& ids) {
    const auto at = [index](std::string_view key) { return sharesField("operations", index, key); };
    require(claimNonBlankId(operation, ids), C::sharesOperationId, at("id"), "Operação com ações duplicada.");
    constexpr std::string_view kindMessage = "Informe compra ou venda, ação cotada ou não cotada, e se é NISA.";
    require(textIsOneOf(operation, "type", {"buy", "sell"}), C::sharesOperationKind, at("type"), kindMessage);
    require(textIsOneOf(operation, "class", {"listed", "unlisted"}), C::sharesOperationKind, at("class"), kindMessage);
    // An explicit answer is demanded because poolKey reads the flag as a bool to keep NISA shares
    // apart.
    require(answeredAt(operation, "nisa"), C::sharesOperationKind, at("nisa"), kindMessage);
    require(nonBlankTextAt(operation, "security"), C::sharesOperationSecurity, at("security"),
            "Informe o nome (銘柄) do título.");
    require(flagAt(operation, "records_confirmed"), C::sharesOperationRecords, at("records_confirmed"),
            "Confirme os comprovantes da operação.");
    require(!flagAt(operation, "nisa") || textIsOneOf(operation, "class", {"listed"}), C::sharesOperationNisa,
            at("nisa"), "NISA só admite ações cotadas.");
    const std::optional<std::int64_t> quantity = core::intAt(operation, "quantity");
    // The lower bound also keeps the divisor in costedSales above zero: after a buy, a pool holds
    // at least one share.
    require(quantity && *quantity >= 1 && *quantity <= 1000000000, C::sharesOperationQuantity, at("quantity"),
            "Quantidade inválida.");
    const std::optional<core::CivilDate> date = exactDate(core::find(operation, "date"));
    const int year = date ? static_cast<int>(date->year()) : 0;
    // Nothing after 2026 gets in, so the replay can tell reportable sales by the year prefix
    // alone. Earlier years are welcome, as old purchases make up the cost.
    require(date && year >= 1950 && year <= 2026, C::sharesOperationDate, at("date"), operationDateMessage);
    // The amounts read here are dropped; the calls serve to refuse a bad amount or fee under its
    // own field before the replay reads them again.
    amountAt(operation, "amount", at("amount"));
    readingField(at("fee"), [&] { return optionalAmountAt(operation, "fee"); });
}

// Running state of one pool. The field unit is the average cost per share in whole yen, first and
// last are the dates of the earliest and latest buy since the pool was last empty.
struct Holding {
    std::int64_t held = 0;
    std::int64_t unit = 0;
    std::string first;
    std::string last;
};

// Shares are averaged together when class, NISA flag and trimmed name agree, for example
// "listed|false|ABC". The same security held inside and outside NISA therefore has two separate
// costs, and two spellings of a name make two pools.
std::string poolKey(const Json& operation) {
    return operation.at("class").get<std::string>() + "|" +
           (operation.at("nisa").get<bool>() ? "true" : "false") + "|" +
           core::trim(operation.at("security").get<std::string>());
}

// Date, then every buy before every sell of the same day, then id (compared
// by UTF-16 code units).
bool replayedBefore(const Json& a, const Json& b) {
    // Text order equals date order for zero-padded year-month-day dates.
    const std::string& dateA = a.at("date").get_ref<const std::string&>();
    const std::string& dateB = b.at("date").get_ref<const std::string&>();
    if (dateA != dateB) return dateA < dateB;
    const bool buyA = a.at("type") == "buy";
    const bool buyB = b.at("type") == "buy";
    // Buys go first so that a sale can draw on shares bought the same day, and its unit cost then
    // includes them.
    if (buyA != buyB) return buyA;
    // Ids are unique after checkOperation, so this settles the remaining ties and the result does
    // not depend on the order of input.
    return core::toUtf16(a.at("id").get<std::string>()) < core::toUtf16(b.at("id").get<std::string>());
}

// A 2026 sale row and where its operation sits in the list.
struct CostedSale {
    std::size_t index;
    Json row;
};

// Checks the whole list, sorts it and replays it, returning the sales of 2026 in replay order.
// NISA sales are among them; it is for the caller to set them aside.
std::vector<CostedSale> costedSales(const Json& operations) {
    const Json list = records(operations);
    std::vector<std::size_t> sorted;
    std::set<std::string> ids;
    for (std::size_t index = 0; index < list.size(); ++index) {
        checkOperation(list[index], index, ids);
        sorted.push_back(index);
    }
    // Positions are sorted instead of rows, so a refusal during the replay can still point at the
    // row's place in the input.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&list](std::size_t a, std::size_t b) { return replayedBefore(list[a], list[b]); });

    std::map<std::string, Holding> pools;
    std::vector<CostedSale> rows;
    for (const std::size_t index : sorted) {
        const Json& operation = list[index];
        // A security met for the first time gets an empty pool, so a sale without an earlier buy
        // finds 0 shares held and is refused below.
        Holding& pool = pools[poolKey(operation)];
        const std::int64_t quantity = operation.at("quantity").get<std::int64_t>();
        const std::string& date = operation.at("date").get_ref<const std::string&>();
        if (operation.at("type") == "buy") {
            // The unit is rounded up to whole yen at every buy, so the pool's
            // cost is always unit x held.
            const Int128 shares = static_cast<Int128>(pool.held) + quantity;
            // The purchase fee is part of the cost. Holding 100 shares at 500 and buying 50 for
            // 30,000 with a fee of 101 gives 50,000 + 30,000 + 101 = 80,101. The 128-bit type
            // leaves room for the product of unit and held.
            const Int128 cost = static_cast<Int128>(pool.unit) * pool.held + yen(operation.at("amount")) +
                                optionalAmountAt(operation, "fee");
            // Adding shares - 1 before the division rounds up: (80,101 + 149) / 150 = 535, where
            // plain division would give 534.
            pool.unit = static_cast<std::int64_t>((cost + shares - 1) / shares);
            // Set again after a pool was sold out, so the dates of an earlier, closed holding do
            // not reach later sales. It has to run before held is updated.
            if (pool.held == 0) pool.first = date;
            pool.last = date;
            pool.held = static_cast<std::int64_t>(shares);
            continue;
        }
        require(pool.held >= quantity, C::sharesSaleBeyondHolding, sharesField("operations", index, "quantity"),
                "Venda de " + operation.at("security").get<std::string>() +
                                           " supera a quantidade registrada: cadastre as compras anteriores "
                                           "(inclusive de outros anos).");
        // Comes before the year test because sales of earlier years must lower the holding
        // although they yield no row. A sale leaves the unit cost as it is.
        pool.held -= quantity;
        if (!core::startsWith(date, "2026-")) continue;
        Json row = operation;
        row["unit_cost"] = pool.unit;
        // Sixty shares from a pool at 535 cost 32,100. The sale's own fee is not included;
        // investments2026 deducts it separately.
        row["acquisition_cost"] = computedMoney(static_cast<Int128>(quantity) * pool.unit);
        row["acquired_first"] = pool.first;
        row["acquired_last"] = pool.last;
        rows.push_back({index, std::move(row)});
    }
    return rows;
}

} // namespace

// Gives the costed rows without their input positions, NISA sales included.
Json averageCostSales2026(const Json& operations) {
    Json rows = Json::array();
    for (CostedSale& sale : costedSales(operations)) rows.push_back(std::move(sale.row));
    return rows;
}

namespace {

// At most maxUnits UTF-16 code units once trimmed (and not blank).
bool trimmedTextWithin(const Json& map, std::string_view key, std::size_t maxUnits) {
    const std::optional<std::string> text = textAt(map, key);
    // The blank test stands first: it guards the dereference of text, which is empty when the key
    // holds no text.
    return nonBlankTextAt(map, key) && core::utf16Length(core::trim(*text)) <= maxUnits;
}

// Absent or null reads as the default; otherwise the text must be a choice.
bool choiceOrDefault(const Json& map, std::string_view key, std::initializer_list<std::string_view> choices) {
    return valueAt(map, key).is_null() || textIsOneOf(map, key, choices);
}

struct AccountTotals {
    std::int64_t proceeds = 0;
    std::int64_t cost = 0;
    std::int64_t withholding = 0;
};

// Checks one account row of the yearly report. Its amounts are read again for the totals in
// investments2026, after all accounts have passed.
void checkAccount(const Json& account, std::size_t index, std::set<std::string>& ids) {
    const auto at = [index](std::string_view key) { return sharesField("accounts", index, key); };
    require(claimNonBlankId(account, ids), C::sharesAccountId, at("id"), "Conta especificada duplicada.");
    constexpr const char* brokerMessage = "Informe a corretora (até 40 caracteres) e o endereço do relatório anual.";
    require(trimmedTextWithin(account, "broker", 40), C::sharesAccountBroker, at("broker"), brokerMessage);
    require(nonBlankTextAt(account, "address"), C::sharesAccountBroker, at("address"), brokerMessage);
    require(textIsOneOf(account, "account_kind", {"withholding", "simple"}), C::sharesAccountKind,
            at("account_kind"), "Informe se a conta retém imposto (源泉) ou é simplificada (簡易).");
    constexpr const char* institutionMessage = "Tipo de instituição ou agência inválido.";
    // An absent broker or office type is accepted here and turned into the first name of its list
    // by tableCode when the form is written, so both lists must keep the same names.
    require(choiceOrDefault(account, "broker_type", {"securities", "bank", "other"}), C::sharesAccountInstitution,
            at("broker_type"), institutionMessage);
    require(choiceOrDefault(account, "office_type", {"head", "branch", "sub", "other"}), C::sharesAccountInstitution,
            at("office_type"), institutionMessage);
    constexpr const char* reportMessage =
        "Confirme o relatório anual (特定口座年間取引報告書). NISA não entra na declaração.";
    require(flagAt(account, "certificate_confirmed"), C::sharesAccountReport, at("certificate_confirmed"),
            reportMessage);
    require(!flagAt(account, "nisa"), C::sharesAccountReport, at("nisa"), reportMessage);
    const std::int64_t proceeds = amountAt(account, "proceeds", at("proceeds"));
    amountAt(account, "cost", at("cost"));
    const std::int64_t withholding =
        readingField(at("national_withholding"), [&] { return optionalAmountAt(account, "national_withholding"); });
    // A simple account passes with the withholding absent or 0; other amounts are refused.
    require(textIsOneOf(account, "account_kind", {"withholding"}) || withholding == 0,
            C::sharesAccountSimpleWithholding, at("national_withholding"), "Conta simplificada não tem retenção.");
    // Equal amounts pass. The cost plays no part, so an account with a loss may still show tax
    // withheld.
    require(proceeds >= withholding, C::sharesAccountWithholding, at("national_withholding"),
            "Retenção superior ao valor vendido.");
}

struct SaleTotals {
    std::int64_t proceeds = 0;
    std::int64_t cost = 0;
    std::int64_t fee = 0;
};

// Whether the dividend counts: NISA dividends pass the first checks and are
// then left out.
bool checkDividend(const Json& dividend, std::size_t index, std::set<std::string>& ids) {
    const auto at = [index](std::string_view key) { return sharesField("dividends", index, key); };
    require(claimNonBlankId(dividend, ids), C::sharesDividendId, at("id"), "Dividendo duplicado.");
    const std::optional<std::int64_t> year = core::intAt(dividend, "year");
    // The path names the year when that is wrong and the certificate otherwise, so the dialog
    // marks the field that has to change.
    require(year && *year == 2026 && flagAt(dividend, "certificate_confirmed"), C::sharesDividendCertificate,
            at(year && *year == 2026 ? "certificate_confirmed" : "year"), "Confirme o comprovante do dividendo de 2026.");
    // Leaves after the id was claimed, so a NISA dividend still blocks its id for the others. Its
    // kind, payer and amounts go unchecked.
    if (flagAt(dividend, "nisa")) return false;
    require(flagAt(dividend, "listed") && flagAt(dividend, "separate_taxation") &&
                !flagAt(dividend, "major_shareholder"),
            C::sharesDividendKind,
            at(!flagAt(dividend, "listed")              ? "listed"
               : !flagAt(dividend, "separate_taxation") ? "separate_taxation"
                                                        : "major_shareholder"),
            "Somente dividendo de ação cotada com opção pela tributação separada (申告分離課税), sem participação "
            "de 3% ou mais. Dividendo na tributação comum ainda não implementado.");
    constexpr const char* payerMessage = "Informe o pagador do dividendo e o local.";
    require(nonBlankTextAt(dividend, "payer"), C::sharesDividendPayer, at("payer"), payerMessage);
    require(nonBlankTextAt(dividend, "address"), C::sharesDividendPayer, at("address"), payerMessage);
    const std::int64_t gross = amountAt(dividend, "gross", at("gross"));
    // Debt interest is not compared with the gross amount, because the total is floored at 0 later
    // on.
    readingField(at("debt_interest"), [&] { return optionalAmountAt(dividend, "debt_interest"); });
    const std::int64_t withheld =
        readingField(at("national_withholding"), [&] { return optionalAmountAt(dividend, "national_withholding"); });
    require(gross >= withheld, C::sharesDividendWithholding, at("national_withholding"),
            "Retenção superior ao dividendo.");
    return true;
}

void checkPriorLossYears(const Json& priorLosses) {
    std::set<std::int64_t> years;
    for (std::size_t index = 0; index < priorLosses.size(); ++index) {
        const std::optional<std::int64_t> year = core::intAt(priorLosses[index], "year");
        // The insert stands last, so a year enters the set once it is known to be in range, and a
        // second row for the same year fails there. The rows may come in a different order than by
        // year.
        require(year && *year >= 2023 && *year <= 2025 && years.insert(*year).second, C::sharesPriorLossYear,
                sharesField("prior_losses", index, "year"),
                "Perdas anteriores de ações: uma linha por ano, de 2023 a 2025.");
    }
}

} // namespace

// Runs the whole calculation and returns a map that serves the forms and investmentIncomeRows2026.
// Accounts are checked first, then operations, dividends and loss years, so with several faults
// the refusal is for the first in that order.
Json investments2026(const Json& section) {
    // Unknown keys are refused so that a misspelt list is not silently left out of the tax result.
    for (const auto& item : section.items()) {
        require(item.key() == "accounts" || item.key() == "operations" || item.key() == "dividends" ||
                    item.key() == "prior_losses" || item.key() == "confirmed",
                C::sharesUnknownField, sharesField(item.key()), "Campo de investimentos desconhecido.");
    }
    require(flagAt(section, "confirmed"), C::sharesUnconfirmed, sharesField("confirmed"),
            "Confirme que a carteira está completa e que os valores não estão duplicados em outra declaração ou "
            "no livro profissional.");
    const Json accounts = rowsAt(section, "accounts");
    const Json operations = rowsAt(section, "operations");
    const Json dividends = rowsAt(section, "dividends");
    const Json priorLosses = rowsAt(section, "prior_losses");

    std::set<std::string> accountIds;
    for (std::size_t index = 0; index < accounts.size(); ++index) checkAccount(accounts[index], index, accountIds);

    // Holds just the sales entered one by one at this point; the account totals are added further
    // down.
    SaleTotals listed;
    SaleTotals unlisted;
    std::int64_t nisaExcluded = 0;
    Json details = Json::array();
    for (const CostedSale& costed : costedSales(operations)) {
        const Json& sale = costed.row;
        const auto at = [&costed](std::string_view key) { return sharesField("operations", costed.index, key); };
        // Leaves before the checks below, so a NISA sale needs no counterparty. Its proceeds are
        // summed for information and enter neither the gain nor the details.
        if (flagAt(sale, "nisa")) {
            nisaExcluded = addMoney(nisaExcluded, amountAt(sale, "amount"));
            continue;
        }
        // Asked of reportable 2026 sales alone; purchases and older sales never reach this loop.
        require(trimmedTextWithin(sale, "counterparty", 100), C::sharesSaleCounterparty, at("counterparty"),
                "Informe a quem o título foi vendido (nome e local, até 100 caracteres).");
        require(core::utf16Length(core::trim(sale.at("security").get<std::string>())) <= 60,
                C::sharesSaleSecurityLength, at("security"), "Nome do título acima de 60 caracteres.");
        const bool isListed = sale.at("class") == "listed";
        require(!isListed || flagAt(sale, "through_eligible_broker"), C::sharesSaleDirect,
                at("through_eligible_broker"),
                "Venda direta (相対取引) de ação cotada fora de corretora: modalidade não implementada.");
        const std::int64_t proceeds = amountAt(sale, "amount");
        const std::int64_t cost = amountAt(sale, "acquisition_cost");
        const std::int64_t fee = optionalAmountAt(sale, "fee");
        SaleTotals& totals = isListed ? listed : unlisted;
        totals.proceeds = addMoney(totals.proceeds, proceeds);
        totals.cost = addMoney(totals.cost, cost);
        totals.fee = addMoney(totals.fee, fee);
        // The detail keeps the keys of the operation and adds the names that saleRow reads.
        // fee_paid is 0 when no fee was given, so the writer needs no fallback.
        Json detail = sale;
        detail["listed"] = isListed;
        detail["proceeds"] = proceeds;
        detail["fee_paid"] = fee;
        details.push_back(std::move(detail));
    }

    std::set<std::string> dividendIds;
    Json counted = Json::array();
    std::int64_t dividendGross = 0;
    std::int64_t dividendInterest = 0;
    std::int64_t dividendWithholding = 0;
    for (std::size_t index = 0; index < dividends.size(); ++index) {
        const Json& dividend = dividends[index];
        if (!checkDividend(dividend, index, dividendIds)) continue;
        dividendGross = addMoney(dividendGross, amountAt(dividend, "gross"));
        dividendInterest = addMoney(dividendInterest, optionalAmountAt(dividend, "debt_interest"));
        dividendWithholding = addMoney(dividendWithholding, optionalAmountAt(dividend, "national_withholding"));
        counted.push_back(dividend);
    }

    AccountTotals account;
    for (const Json& row : accounts) {
        account.proceeds = addMoney(account.proceeds, amountAt(row, "proceeds"));
        account.cost = addMoney(account.cost, amountAt(row, "cost"));
        account.withholding = addMoney(account.withholding, optionalAmountAt(row, "national_withholding"));
    }

    checkPriorLossYears(priorLosses);

    const std::int64_t listedProceeds = addMoney(account.proceeds, listed.proceeds);
    const std::int64_t listedCost = addMoney(account.cost, listed.cost);
    // With accounts at 1,000,000 against a cost of 1,200,000 and single sales of 300,000 against
    // 250,000 with a fee of 1,000, the result is 1,300,000 - 1,450,000 - 1,000 = -151,000. Losses
    // and gains of both sources thus meet here.
    const std::int64_t listedGain = subMoney(subMoney(listedProceeds, listedCost), listed.fee);
    // Interest above the dividends is cut off at 0: 50,000 gross with 60,000 interest gives 0 and
    // creates no loss.
    const std::int64_t dividendBeforeOffset = std::max<std::int64_t>(dividendGross - dividendInterest, 0);
    // The year is passed on as a single sale, so gains and losses are netted before the carry-over
    // rules apply. The flags may be set outright since the accounts and sales behind the totals
    // have passed the checks above.
    const Json summarySale = {{"id", "listed-total"},
                              {"year", 2026},
                              {"listed", true},
                              {"through_eligible_broker", true},
                              {"nisa", false},
                              {"certificate_confirmed", true},
                              {"included_elsewhere", false},
                              {"proceeds", listedProceeds},
                              {"cost", listedCost},
                              {"fees", listed.fee},
                              {"national_withholding", account.withholding}};
    const Json carry = listedSecurities2026(Json::array({summarySale}), dividendBeforeOffset, priorLosses);

    // The prior lots served the gain before the dividends, oldest first.
    std::int64_t remainingGain = std::max<std::int64_t>(listedGain, 0);
    std::int64_t carryUsedGain = 0;
    std::int64_t carryUsedDividend = 0;
    std::int64_t lotsCarried = 0;
    Json lots = Json::array();
    // Taken by value, as the two used_ shares are added to the lot before it is stored.
    for (Json lot : carry.at("prior_lots")) {
        const std::int64_t used = lot.at("used_2026").get<std::int64_t>();
        const std::int64_t usedGain = std::min(used, remainingGain);
        remainingGain -= usedGain;
        lot["used_gain"] = usedGain;
        lot["used_dividend"] = used - usedGain;
        carryUsedGain += usedGain;
        carryUsedDividend += used - usedGain;
        lotsCarried = addMoney(lotsCarried, lot.at("carry_to_2027").get<std::int64_t>());
        lots.push_back(std::move(lot));
    }

    const std::int64_t dividendOffset = carry.at("dividend_offset").get<std::int64_t>();
    const std::int64_t currentLoss = carry.at("current_loss_to_2027").get<std::int64_t>();
    // Kept apart from the listed result: an unlisted loss reduces neither the listed gain nor the
    // dividends, and unlisted_income floors it at 0.
    const std::int64_t unlistedDifference = subMoney(subMoney(unlisted.proceeds, unlisted.cost), unlisted.fee);
    // Read before the lots are moved into the result, because loss_attachment comes later in the
    // same list and would find them empty.
    const bool hasLots = !lots.empty();
    // listed_after_carry cannot fall below 0, since the loop above takes at most the gain.
    // carry_forward joins what is left of this year's loss with the remainder of the older lots,
    // and loss_attachment is set by a loss or by the mere presence of a lot, even an unused one.
    // withholding covers accounts and dividends; single sales contribute none.
    return Json{{"accounts", accounts},
                {"details", std::move(details)},
                {"dividends", std::move(counted)},
                {"lots", std::move(lots)},
                {"account_proceeds", account.proceeds},
                {"account_cost", account.cost},
                {"account_withholding", account.withholding},
                {"general_proceeds", listed.proceeds},
                {"general_cost", listed.cost},
                {"general_fee", listed.fee},
                {"listed_proceeds", listedProceeds},
                {"listed_cost", listedCost},
                {"listed_fee", listed.fee},
                {"listed_gain", listedGain},
                {"unlisted_proceeds", unlisted.proceeds},
                {"unlisted_cost", unlisted.cost},
                {"unlisted_fee", unlisted.fee},
                {"unlisted_difference", unlistedDifference},
                {"unlisted_income", std::max<std::int64_t>(unlistedDifference, 0)},
                {"dividend_gross", dividendGross},
                {"dividend_interest", dividendInterest},
                {"dividend_withholding", dividendWithholding},
                {"dividend_before_offset", dividendBeforeOffset},
                {"dividend_offset", dividendOffset},
                {"dividend_after_offset", dividendBeforeOffset - dividendOffset},
                {"listed_income", listedGain >= 0 ? listedGain : -currentLoss},
                {"carry_used_gain", carryUsedGain},
                {"carry_used_dividend", carryUsedDividend},
                {"listed_after_carry", std::max<std::int64_t>(listedGain, 0) - carryUsedGain},
                {"dividend_after_carry", dividendBeforeOffset - dividendOffset - carryUsedDividend},
                {"current_loss", currentLoss},
                {"carry_forward", addMoney(currentLoss, lotsCarried)},
                {"loss_attachment", listedGain < 0 || hasLots},
                {"withholding", addMoney(account.withholding, dividendWithholding)},
                {"nisa_excluded_proceeds", nisaExcluded},
                {"export_ready", false}};
}

// Lists the income with tax withheld, accounts before dividends. Since it starts from the full
// calculation, a faulty section is refused here as well, and NISA dividends are already gone.
Json investmentIncomeRows2026(const Json& section) {
    const Json result = investments2026(section);
    Json rows = Json::array();
    const auto addRow = [&rows](const char* kind, const Json& row, const char* payerKey, const char* grossKey) {
        const std::int64_t tax = optionalAmountAt(row, "national_withholding");
        // Rows without withheld tax are left out, so a simple account yields none.
        if (tax <= 0) return;
        rows.push_back({{"income_kind", kind},
                        {"payer", valueAt(row, payerKey)},
                        {"address", valueAt(row, "address")},
                        {"gross", valueAt(row, grossKey)},
                        {"tax", tax}});
    };
    // For an account the gross amount is its proceeds, not its gain.
    for (const Json& account : result.at("accounts")) addRow("株式等の譲渡", account, "broker", "proceeds");
    for (const Json& dividend : result.at("dividends")) addRow("配当", dividend, "payer", "gross");
    return rows;
}

} // namespace etax
