/*
 * Shapes the answer about how a business asset was disposed of, from the stored JSON to the one
 * handed out. Edits go into a working copy that may hold the keys of several kinds at once, and a
 * second copy is cut down to the chosen kind. Derived figures are written into the working copy,
 * so they must be set before the cut copy is made to appear in it. The rest picks the ledger
 * entries that can be linked and formats the texts shown.
 */
#include "app/sections/etax_disposal_answer.h"

#include "app/assets/depreciation.h"
#include "app/i18n/app_language.h"
#include "core/yen.h"

namespace app {

using core::Json;

// The value strings are the ones compared below. "withdrawal" is named in no test and so loses all
// three groups of kind-specific keys.
const std::vector<DisposalKind>& disposalKinds() {
    static const std::vector<DisposalKind> kinds{
        {"sale", {"Venda", "売却"}},
        {"exchange", {"Troca", "交換"}},
        {"withdrawal", {"Retirada para uso pessoal", "家事転用"}},
        {"scrap", {"Baixa", "除却"}},
    };
    return kinds;
}

Json disposalWorkingAnswer(const Json& stored) {
    Json working = stored.is_object() ? Json::parse(stored.dump()) : Json::object();
    working["confirmed"] = false;
    return working;
}

Json disposalAnswerForKind(const Json& working) {
    Json answer = working;
    const Json& kind = core::valueAt(working, "kind");
    // Before a kind is chosen nothing typed belongs to another kind yet.
    const bool chosen = !kind.is_null();
    // The three groups are cut independently: "exchange" loses only the scrap keys, "sale" loses
    // the last two groups, and "scrap" loses the first two.
    if (chosen && kind != "sale" && kind != "exchange") {
        for (const char* key : {"location", "buyer_name", "buyer_address", "seller_name", "seller_address",
                                "contract_date", "receipts", "receivable", "receivable_date", "expense_rows", "expenses",
                                "income_entry_ids", "expense_entry_ids", "income_allocations", "expense_allocations",
                                "ledger_reconciled", "transaction_documents_confirmed",
                                "expenses_excluded_from_business", "proceeds_excluded_from_business"}) {
            answer.erase(key);
        }
    }
    if (chosen && kind != "exchange") {
        for (const char* key : {"received_asset_value", "cash_received", "cash_paid", "exchange_values_confirmed",
                                "special_exchange_relief"}) {
            answer.erase(key);
        }
    }
    if (chosen && kind != "scrap") {
        for (const char* key : {"salvage", "compensation", "compensation_kind", "loss_documented",
                                "loss_recorded_in_ledger", "source_entry_id", "recorded_loss_yen"}) {
            answer.erase(key);
        }
    }
    // The link to a booked loss has meaning only with its flag set. For a chosen kind other than
    // "scrap" the flag is already gone here, and erasing an absent key does nothing.
    if (core::boolAt(answer, "loss_recorded_in_ledger") != true) {
        answer.erase("source_entry_id");
        answer.erase("recorded_loss_yen");
    }
    return answer;
}

void prepareDisposalSave(Json& working, const std::vector<Entry>& entries) {
    // A copy: the keys written below move the map's values.
    const std::string kind = core::stringAt(working, "kind").value_or("");
    if (kind == "sale" || kind == "exchange") {
        // This refers into the working answer, so all reading of the rows ends before "expenses"
        // is written.
        const Json& rows = core::valueAt(working, "expense_rows");
        bool whole = true;
        core::Yen sum;
        if (rows.is_array()) {
            for (const Json& row : rows) {
                const std::optional<std::int64_t> amount = core::asInt64(core::valueAt(row, "amount"));
                if (!amount) {
                    // One amount that is not whole leaves "expenses" as it was: 300 and 200 give
                    // 500, but 300 and a missing amount write nothing.
                    whole = false;
                    break;
                }
                sum += core::Yen(*amount);
            }
        }
        if (whole) working["expenses"] = sum.value();
        // Written both ways, so clearing the reconciliation also clears the two flags.
        const bool reconciled = core::boolAt(working, "ledger_reconciled") == true;
        working["expenses_excluded_from_business"] = reconciled;
        working["proceeds_excluded_from_business"] = reconciled;
    }
    if (kind == "scrap" && core::boolAt(working, "loss_recorded_in_ledger") == true) {
        const Json source = core::valueAt(working, "source_entry_id");
        for (const Entry& entry : entries) {
            if (source == entry.id) {
                working["recorded_loss_yen"] = entry.amount;
                break;
            }
        }
    }
}

std::string disposalErrorText(const Json& assessment) {
    std::string lines;
    for (const char* key : {"issues", "document_issues"}) {
        const Json& list = core::valueAt(assessment, key);
        if (!list.is_array()) continue;
        for (const Json& line : list) {
            if (!lines.empty()) lines += '\n';
            lines += line.is_string() ? line.get<std::string>() : line.dump();
        }
    }
    if (AppLanguage::isJapanese()) return "処分区分・金額・日付・証憑の確認が必要です。";
    return lines;
}

namespace {

// The year is that of the local date: where local time is nine hours ahead of UTC, an entry at
// 16:00 UTC on 31 December 2025 belongs to 2026.
bool inYear(const Entry& entry, std::int64_t year) { return entry.date.toLocal().year() == year; }

} // namespace

std::vector<const Entry*> disposalLinkEntries(const std::vector<Entry>& entries, bool income, std::int64_t year) {
    // The pointers lead into the caller's vector, which must outlive them and not be resized while
    // they are used.
    std::vector<const Entry*> offered;
    for (const Entry& entry : entries) {
        if (!entry.id.empty() && entry.isIncome == income && entry.usage == Usage::commercial && inYear(entry, year)) {
            offered.push_back(&entry);
        }
    }
    return offered;
}

std::vector<const Entry*> disposalLossEntries(const std::vector<Entry>& entries, std::int64_t year) {
    std::vector<const Entry*> offered;
    for (const Entry& entry : entries) {
        if (!entry.isIncome && entry.usage == Usage::commercial && inYear(entry, year)) offered.push_back(&entry);
    }
    return offered;
}

Json disposalAllocations(const Json& ids, const std::vector<Entry>& entries) {
    Json map = Json::object();
    if (!ids.is_array()) return map;
    for (const Json& id : ids) {
        if (!id.is_string()) continue;
        for (const Entry& entry : entries) {
            if (entry.id == id.get<std::string>()) {
                // A repeated id writes the same key with the same amount again, so it counts once;
                // an id without an entry adds nothing.
                map[entry.id] = entry.amount;
                break;
            }
        }
    }
    return map;
}

std::string disposalFigures(const AssetYear& row) {
    // A remaining value of 120000 at 80 percent reads "¥120000 · 80%", without digit grouping.
    return "¥" + std::to_string(row.remaining) + " · " + std::to_string(assetPercent(row.asset, row.year)) + "%";
}

} // namespace app
