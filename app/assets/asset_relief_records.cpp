/*
 * Decides whether two asset records and the user's answers form a valid 2026 relief, and builds
 * the pair of records that results. prepareAssetReliefRecords works on copies: it derives facts
 * from both assets, values the source at its disposal, hands the facts to the calculator, compares
 * them with the expense rows, receipts and recorded cost, and puts a link with the same facts into
 * both records. A failed check throws, so a returned pair has passed them all. applyAssetRelief
 * gives this preparation to the ledger as a function.
 */
#include "app/assets/asset_relief_records.h"

#include <set>
#include <vector>

#include "app/assets/asset_calculation.h"
#include "app/assets/depreciation.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/entry.h"
#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/asset_relief_2026.h"

namespace app {

namespace {

// The noreturn mark lets code after a check rely on it: reliefCategory can end in a refusal
// without returning a value.
[[noreturn]] void refuse(const std::string& message) { throw Refusal::worded(message); }

// Strict about the type: a number under key counts as absent, whereas asText would convert it.
std::optional<std::string> textOf(const core::Json& facts, std::string_view key) {
    const core::Json* value = core::find(facts, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A value taken as text: texts as they are, other values in their JSON form.
std::string asText(const core::Json& value) {
    return value.is_string() ? value.get<std::string>() : core::compactJson(value);
}

// Keeps the day and drops any time, so it is looser than exactDate. The sale date, the expense
// dates and the expected date of the receivable are read this way.
std::optional<core::CivilDate> isoDate(const std::string& text) {
    const auto parsed = core::DateTime::tryParse(text);
    if (!parsed) return std::nullopt;
    return parsed->date();
}

// Exactly "YYYY-MM-DD" naming a real day.
std::optional<core::CivilDate> exactDate(const core::Json* value) {
    if (!value) return std::nullopt;
    const std::string text = asText(*value);
    const auto date = isoDate(text);
    // Writing the parsed day back and comparing rejects other spellings: 2026-3-5, or a day
    // followed by a time, cannot equal what formatDate produces.
    if (!date || core::formatDate(*date) != text) return std::nullopt;
    return date;
}

// Accepts plain decimal text with at most four decimals and a digit other than zero: "120" and
// "120.5" pass, while "12.", ".5", "1.23456" and "0.00" fail. A JSON number fails too.
bool isArea(const core::Json* value) {
    if (!value || !value->is_string()) return false;
    const std::string& text = value->get_ref<const std::string&>();
    const std::size_t point = text.find('.');
    // Without a point, find gives npos and substr takes the entire text. A second point ends up in
    // the decimals, where the digit test refuses it.
    const std::string whole = text.substr(0, point);
    if (whole.empty() || !core::isAsciiDigits(whole)) return false;
    if (point != std::string::npos) {
        const std::string decimals = text.substr(point + 1);
        if (decimals.empty() || decimals.size() > 4 || !core::isAsciiDigits(decimals)) return false;
    }
    return text.find_first_of("123456789") != std::string::npos;
}

bool nonBlankText(const core::Json* value) {
    return value && value->is_string() && !core::trim(value->get_ref<const std::string&>()).empty();
}

// A text such as "5000" or a fraction gives none instead of being converted, so an amount stored
// in the wrong form is treated like a missing one.
std::optional<std::int64_t> integerOf(const core::Json& facts, std::string_view key) {
    const core::Json* value = core::find(facts, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<std::int64_t>();
}

const core::Json* listOf(const core::Json& facts, std::string_view key) {
    const core::Json* value = core::find(facts, key);
    return value && value->is_array() ? value : nullptr;
}

// Absent or null allocations pass, as nothing is linked then. Just the keys are tested, for being
// entry ids; the shares are not looked at here.
void checkAllocationKeys(const core::Json& facts) {
    for (const char* key : {"income_allocations", "expense_allocations"}) {
        const core::Json* allocations = core::find(facts, key);
        if (!allocations || allocations->is_null()) continue;
        if (!allocations->is_object()) refuse(tr("Confira os pagamentos vinculados ao benefício."));
        for (const auto& [entryId, share] : allocations->items()) {
            if (!isEntryId(entryId)) refuse(tr("Confira os pagamentos vinculados ao benefício."));
        }
    }
}

// Each expense row named once, with its role, amount, kind, payee, address
// and date; each role's total equal to its rows; no rows only when none
// were confirmed.
void checkExpenseRows(const core::Json& facts) {
    const char* const kExpenseRows = "Complete a discriminação de cada despesa, sem repetições.";
    std::int64_t sums[3] = {0, 0, 0};
    // The position ties a role to its sum, and the name followed by "_expenses" is the key of its
    // total, so sums[0] is compared with transfer_expenses.
    const char* const roles[3] = {"transfer", "acquisition", "joint"};
    const core::Json* rows = listOf(facts, "expense_rows");
    std::set<std::string> rowIds;
    if (rows) {
        for (const core::Json& row : *rows) {
            if (!row.is_object()) refuse(kExpenseRows);
            const auto id = textOf(row, "id");
            // insert reports false for an id already seen, so a row repeated with its id cannot
            // count twice.
            if (!id || !rowIds.insert(*id).second) refuse(kExpenseRows);
            const auto role = textOf(row, "role");
            int index = -1;
            for (int i = 0; i < 3; ++i) {
                if (role == std::optional<std::string>(roles[i])) index = i;
            }
            const auto amount = integerOf(row, "amount");
            const core::Json* date = core::find(row, "date");
            if (index < 0 || !amount || *amount < 0 || !nonBlankText(core::find(row, "kind")) ||
                !nonBlankText(core::find(row, "payee")) || !nonBlankText(core::find(row, "address")) || !date ||
                !isoDate(asText(*date))) {
                refuse(kExpenseRows);
            }
            sums[index] = addYen(sums[index], *amount);
        }
    }
    // An absent total counts as 0. With acquisition rows of 200000 and 50000, acquisition_expenses
    // must be 250000.
    for (int i = 0; i < 3; ++i) {
        if (integerOf(facts, std::string(roles[i]) + "_expenses").value_or(0) != sums[i]) {
            refuse("O total das despesas deve coincidir com suas discriminações.");
        }
    }
    if ((!rows || rows->empty()) && core::boolAt(facts, "no_expenses") != true) {
        refuse("Confirme se não houve despesas; informação ausente não equivale a zero.");
    }
}

// The receipts, each once and by 2026, with what is still to be received,
// make up the sale's value (the cash received in an exchange).
void checkProceeds(const core::Json& facts, bool exchange) {
    std::int64_t received_sum = 0;
    if (const core::Json* receipts = listOf(facts, "receipts")) {
        std::set<std::string> receiptIds;
        for (const core::Json& receipt : *receipts) {
            const char* const kReceipt = "Recebimento inválido ou repetido.";
            if (!receipt.is_object()) refuse(kReceipt);
            const auto id = textOf(receipt, "id");
            const auto date = exactDate(core::find(receipt, "date"));
            const auto amount = integerOf(receipt, "amount");
            // Years before 2026 pass as well. Typed receipts and linked entries arrive in one
            // list, so a typed one must not carry the id of an entry.
            if (!id || !receiptIds.insert(*id).second || !date || int(date->year()) > 2026 || !amount || *amount < 0) {
                refuse(kReceipt);
            }
            received_sum = addYen(received_sum, *amount);
        }
    }
    // In an exchange just the cash part is settled in money, so the receipts are held against that
    // and not against the value of the asset.
    const std::int64_t proceeds = integerOf(facts, exchange ? "cash_received" : "outgoing_value").value_or(0);
    const auto receivable = integerOf(facts, "receivable");
    // The receivable must be present even when it is 0. A sale of 10,000,000 with receipts of
    // 6,000,000 and 1,000,000 needs 3,000,000. A sum past 64 bits has no value, so it differs from
    // the proceeds and is refused too.
    if (!receivable || *receivable < 0 || core::Yen(received_sum).plus(core::Yen(*receivable)) != core::Yen(proceeds)) {
        refuse("Recebimentos mais saldo a receber devem coincidir com o valor da venda ou a torna recebida.");
    }
    if (*receivable > 0) {
        const core::Json* due = core::find(facts, "receivable_date");
        if (!due || !isoDate(asText(*due))) refuse("Informe a data prevista para o saldo a receber.");
    }
}

} // namespace

// Maps the asset's category to the kind written into the facts. Only fixtures depend on the
// regime: a building in an exchange, a structure otherwise. Categories not named here are refused.
std::string reliefCategory(const FixedAsset& asset, bool exchange) {
    const std::string_view category = asset.assetKind().category;
    if (category == "buildings") return "building";
    if (category == "fixtures") return exchange ? "building" : "structure";
    if (category == "land") return "land";
    if (category == "machines") return "machinery";
    if (category == "ships") return "vessel";
    refuse("Esta classe de bem não é elegível ao benefício selecionado. Uma troca comum de carro não recebe a "
           "isenção dos imóveis.");
}

PreparedAssetRelief prepareAssetReliefRecords(const FixedAsset& source, const FixedAsset& received,
                                              const core::Json& givenFacts) {
    // Both records must stand for one thing used wholly for business in 2026. A second unit, a
    // share other than 100 or shares set month by month stops here, before any amount is worked
    // out.
    for (const FixedAsset* asset : {&source, &received}) {
        if (asset->quantity != 1 || assetPercent(*asset, 2026) != 100 || asset->monthlyPercentsOf(2026)) {
            refuse("Bens agrupados ou de uso misto exigem discriminação fiscal específica; não será presumida uma "
                   "base profissional.");
        }
    }
    // From here on facts is a private copy. Values derived below replace those given under the
    // same keys, and the caller's map stays as it was.
    core::Json facts = givenFacts.is_object() ? givenFacts : core::Json::object();
    checkAllocationKeys(facts);
    const bool exchange = textOf(facts, "regime") == std::optional<std::string>("exchange58");
    facts["kind"] = reliefCategory(source, exchange);
    facts["received_kind"] = reliefCategory(received, exchange);

    // exchange_date is the fallback only when sale_date is no text at all; a sale_date that cannot
    // be read is refused without trying the other.
    std::optional<std::string> saleText = textOf(facts, "sale_date");
    if (!saleText) saleText = textOf(facts, "exchange_date");
    const std::optional<core::CivilDate> saleDate = saleText ? isoDate(*saleText) : std::nullopt;
    if (!saleDate) refuse(tr("Informe a data da venda ou da troca no formato AAAA-MM-DD."));

    // Earlier links: the same relief applied again keeps its older link; a
    // source received in an earlier relief keeps that link under "previous".
    std::optional<core::Json> previous;
    // Example: A was received in an earlier relief and is now given up for B, so A's present link
    // becomes previous. When A to B is applied again, A already has the role source with B as
    // other_id, and the older link is taken from inside it instead of nesting the current one.
    if (source.fiscalRelief) {
        const core::Json& link = *source.fiscalRelief;
        const bool asSource = core::stringAt(link, "role") == std::optional<std::string>("source");
        const bool sameOther = core::stringAt(link, "other_id") == std::optional<std::string>(received.id);
        if (asSource && !sameOther) refuse("Este bem já foi transferido; preserve o histórico da operação anterior.");
        if (asSource) {
            if (const core::Json* earlier = core::find(link, "previous"); earlier && earlier->is_object()) {
                previous = *earlier;
            }
        } else {
            previous = link;
        }
    }
    // A link that names this source is let through, so the same pair can be applied again.
    if (received.fiscalRelief &&
        core::stringAt(*received.fiscalRelief, "other_id") != std::optional<std::string>(source.id)) {
        refuse("O bem recebido já está associado a outro benefício.");
    }

    // The source is first rebuilt as disposed of on the sale date, with its earlier link or none.
    // The new link must stay out at this stage, because it is to hold facts that this calculation
    // still has to supply.
    core::Json disposedMap = source.toJson();
    disposedMap["disposalDate"] = assetDateText(*saleDate);
    disposedMap["saleValue"] = core::valueAt(facts, "outgoing_value");
    if (previous) {
        disposedMap["fiscalRelief"] = *previous;
    } else {
        disposedMap.erase("fiscalRelief");
    }
    const FixedAsset disposed = FixedAsset::fromJson(disposedMap);
    const AssetYear sourceYear = calculateAsset(disposed, 2026, false);
    if (sourceYear.problem) refuse(*sourceYear.problem);

    // The remaining value of the disposed source becomes the old tax basis. These fields are taken
    // from the records, whatever the user's map held, and must be in place before the calculator
    // gets the facts.
    facts["old_tax_basis"] = sourceYear.remaining;
    facts["old_fiscal_acquisition_cost"] = disposed.fiscalAcquisitionCost();
    facts["acquired"] = core::formatDate(source.purchaseDate);
    facts["holding_acquired_before"] = core::formatDate(source.fiscalHoldingDate());
    facts["replacement_acquired"] = core::formatDate(received.purchaseDate);
    facts["replacement_use_date"] = core::formatDate(received.useDate);
    facts["source_asset_id"] = source.id;
    facts["replacement_asset_id"] = received.id;
    facts["source_name"] = source.name;
    facts["replacement_name"] = received.name;
    if (exchange) facts["exchange_date"] = core::formatDate(*saleDate);

    // Runs on the completed facts and ahead of the checks below, as two of them compare its result
    // with the cost of the received asset.
    const core::Json assessment = etax::assetRelief2026(facts);

    if (!isArea(core::find(facts, "new_area_m2"))) refuse("Informe a área real do bem recebido para o espelho.");

    checkExpenseRows(facts);
    // The refusal names the raw key, so the keys listed here are part of what the user reads.
    for (const char* key : {"property_address", "replacement_address", "counterparty_name", "counterparty_address",
                            "old_seller_name", "old_seller_address", "new_seller_name", "new_seller_address",
                            "old_area_m2", "old_use_category", "new_use_category"}) {
        if (!nonBlankText(core::find(facts, key))) refuse(std::string("Complete o dado do espelho: ") + key + ".");
    }
    for (const char* key : {"contract_date", "replacement_contract_date"}) {
        if (!exactDate(core::find(facts, key))) refuse("Confira as datas dos contratos.");
    }
    checkProceeds(facts, exchange);
    const std::int64_t incoming = integerOf(facts, "incoming_value").value_or(0);
    const std::int64_t capitalized = core::intAt(assessment, "acquisition_costs_capitalized").value_or(0);
    // The price without expenses plus the capitalised expenses must give the recorded cost
    // exactly: 9,700,000 and 300,000 for a cost of 10,000,000. An overflowing sum is refused as
    // well.
    if (core::Yen(incoming).plus(core::Yen(capitalized)) != core::Yen(received.cost)) {
        refuse("O preço do bem recebido mais despesas de aquisição deve coincidir com seu cadastro.");
    }
    // A basis equal to the cost passes; only a higher one is refused.
    if (received.cost < core::intAt(assessment, "replacement_tax_basis").value_or(0)) {
        refuse("A base fiscal supera o custo registrado do bem recebido. Confira preço e despesas de aquisição.");
    }

    // Each record names the other and carries the same completed facts. The older link is kept on
    // the source's side only.
    core::Json sourceLink{{"role", "source"}, {"other_id", received.id}, {"facts", facts}};
    if (previous) sourceLink["previous"] = *previous;
    // Replaces the link used for the calculation; the disposal date and sale value set earlier
    // stay in the map.
    disposedMap["fiscalRelief"] = sourceLink;
    core::Json receivedMap = received.toJson();
    receivedMap["fiscalRelief"] = core::Json{{"role", "replacement"}, {"other_id", source.id}, {"facts", facts}};
    PreparedAssetRelief prepared{FixedAsset::fromJson(disposedMap), FixedAsset::fromJson(receivedMap), facts,
                                 assessment};
    // The replacement is calculated once with its new link, so a pair whose received asset cannot
    // be calculated for 2026 is not returned.
    const AssetYear receivedYear = calculateAsset(prepared.replacement, 2026, false);
    if (receivedYear.problem) refuse(*receivedYear.problem);
    return prepared;
}

void applyAssetRelief(Ledger& ledger, const std::string& sourceId, const std::string& replacementId,
                      const core::Json& facts) {
    // Nothing is prepared here: the ledger gets the two ids, the facts and the function that turns
    // records into the pair.
    ledger.applyAssetRelief(sourceId, replacementId, facts, prepareAssetReliefRecords);
}

} // namespace app
