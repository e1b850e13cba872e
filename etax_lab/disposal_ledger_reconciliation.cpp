/*
 * Matches confirmed sales and exchanges with the ledger entries they are linked to and reports how
 * much of each entry is used up. One Reconciliation object serves one call: its constructor
 * indexes the entries, reconcile gathers allocations and issues, and result turns them into JSON,
 * in that order. Inconsistencies do not stop the run; they collect in a shared issue list, and a
 * single one makes the whole result invalid. The index keeps pointers into the caller's entries,
 * so that JSON must stay alive and unchanged while the object is in use.
 */
#include "etax_lab/disposal_ledger_reconciliation.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/checked_int.h"
#include "core/errors.h"

namespace etax {

namespace {

// A link without an amount is kept rather than dropped, so that counts can reject it and an issue
// is recorded.
struct Link {
    std::string entryId;
    std::optional<std::int64_t> amount; // none when the allocation is not a whole number
};

// The separate order list is needed because the map sorts by id. Totals are 128 bits wide so that
// adding many 64-bit parts cannot overflow before the sum is compared with the entry.
struct Allocations {
    std::vector<std::string> order; // entry ids in the order of their first allocation
    std::map<std::string, core::Int128> totals;

    // Parts of one entry add up across disposals: 300 and then 200 for the same id give a total of
    // 500 and one place in the order.
    void add(const std::string& id, std::int64_t amount) {
        auto [it, inserted] = totals.emplace(id, 0);
        if (inserted) {
            order.push_back(id);
        }
        it->second += amount;
    }
};

bool isTrue(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    return value && value->is_boolean() && value->get<bool>();
}

// The static array lets a reference be returned when the value is not a list; such a value is
// treated as having no rows.
const core::Json& listOrEmpty(const core::Json& value) {
    static const core::Json empty = core::Json::array();
    return value.is_array() ? value : empty;
}

// Throws instead of recording an issue. As result calls it for every indexed entry, an amount that
// is not a whole number ends the run even when no disposal links to that entry.
std::int64_t entryAmount(const core::Json& entry) {
    const core::Json* amount = core::find(entry, "amount");
    const auto number = amount ? core::asInt64(*amount) : std::nullopt;
    if (!number) {
        throw core::TypeError("ledger entry amount is not a whole number");
    }
    return *number;
}

class Reconciliation {
public:
    explicit Reconciliation(const core::Json& entries) {
        for (const auto& entry : listOrEmpty(entries)) {
            // An entry without a text id is skipped without an issue and does not appear in the
            // remaining amounts.
            const core::Json* id = core::find(entry, "id");
            if (id == nullptr || !id->is_string()) {
                continue;
            }
            const auto& text = id->get_ref<const std::string&>();
            // The first entry with an id stays in the index; a later one only adds an issue.
            if (indexed_.count(text) != 0) {
                issues_.push_back("Operação duplicada no livro.");
                continue;
            }
            indexed_.emplace(text, &entry);
            entryOrder_.push_back(text);
        }
    }

    void reconcile(const core::Json& disposals) {
        std::set<std::string> assets;
        for (const auto& disposal : listOrEmpty(disposals)) {
            if (!isTrue(disposal, "confirmed")) {
                continue;
            }
            const core::Json* assetId = core::find(disposal, "asset_id");
            // A missing or non-text asset id gets the same issue as a repeated one. The id is
            // recorded before the kind is looked at, so a confirmed disposal of another kind also
            // takes up its asset id.
            if (assetId == nullptr || !assetId->is_string() ||
                !assets.insert(assetId->get_ref<const std::string&>()).second) {
                issues_.push_back("Bem duplicado na conciliação.");
                continue;
            }
            const core::Json* kind = core::find(disposal, "kind");
            if (kind == nullptr || (*kind != "sale" && *kind != "exchange")) {
                continue;
            }
            reconcileSide(disposal, true);
            reconcileSide(disposal, false);
        }
        // This has to wait until all disposals are done, since several may share an entry: parts
        // of 600 and 500 against an entry of 1,000 pass one by one and fail only as 1,100. The
        // lookups by id succeed because counts admits only indexed entries.
        for (const auto& id : allocations_.order) {
            if (allocations_.totals.at(id) > entryAmount(*indexed_.at(id))) {
                issues_.push_back("A soma das parcelas ultrapassa o lançamento original.");
            }
        }
    }

    core::Json result() const {
        const bool valid = issues_.empty();
        core::Json allocated = core::Json::object();
        core::Json remaining = core::Json::object();
        if (valid) {
            // Every total is within its entry's amount here, so it fits.
            for (const auto& id : allocations_.order) {
                allocated[id] = static_cast<std::int64_t>(allocations_.totals.at(id));
            }
        }
        for (const auto& id : entryOrder_) {
            std::int64_t amount = entryAmount(*indexed_.at(id));
            // A valid run shows 1,000 with 600 allocated as 400 remaining. With any issue nothing
            // is subtracted: the entry shows its full 1,000 and allocated stays empty.
            if (valid) {
                const auto total = allocations_.totals.find(id);
                amount -= total == allocations_.totals.end() ? 0 : static_cast<std::int64_t>(total->second);
            }
            remaining[id] = amount;
        }
        core::Json out = core::Json::object();
        out["valid"] = valid;
        out["issues"] = issues_;
        out["allocated"] = std::move(allocated);
        out["remaining"] = std::move(remaining);
        out["original_ledger_changed"] = false;
        return out;
    }

private:
    std::vector<Link> linksOf(const core::Json& disposal, bool income) {
        std::vector<Link> links;
        const core::Json* allocations = core::find(disposal, income ? "income_allocations" : "expense_allocations");
        // An object of explicit amounts takes precedence, and the id list is then not read at all.
        if (allocations && allocations->is_object()) {
            for (const auto& [id, value] : allocations->items()) {
                links.push_back({id, core::asInt64(value)});
            }
            return links;
        }
        const core::Json* ids = core::find(disposal, income ? "income_entry_ids" : "expense_entry_ids");
        if (ids == nullptr || ids->is_null()) {
            return links;
        }
        if (!ids->is_array()) {
            throw core::TypeError("disposal entry ids are not a list");
        }
        std::set<std::string> linked;
        for (const auto& id : *ids) {
            // An id that is not text is reported in the same way as a repeated one. The set is
            // local to one side of one disposal, so other disposals may name the same entry.
            if (!id.is_string() || !linked.insert(id.get_ref<const std::string&>()).second) {
                issues_.push_back("Vínculo duplicado.");
                continue;
            }
            const auto& text = id.get_ref<const std::string&>();
            const auto entry = indexed_.find(text);
            // A listed id has no amount of its own, so it claims the whole entry. An unknown id,
            // or an entry without a whole amount, leaves this empty and is rejected later by
            // counts.
            std::optional<std::int64_t> whole;
            if (entry != indexed_.end()) {
                const core::Json* amount = core::find(*entry->second, "amount");
                whole = amount ? core::asInt64(*amount) : std::nullopt;
            }
            links.push_back({text, whole});
        }
        return links;
    }

    bool counts(const Link& link, const core::Json& disposal, bool income) const {
        const auto entry = indexed_.find(link.entryId);
        if (entry == indexed_.end()) {
            return false;
        }
        const core::Json& row = *entry->second;
        const core::Json* amount = core::find(row, "amount");
        const core::Json* year = core::find(row, "year");
        const core::Json* isIncome = core::find(row, "is_income");
        // An absent or non-integer year yields an empty optional, which never equals 2026. The
        // last condition belongs to the disposal and not the link, so without ledger_reconciled
        // all its links are rejected.
        return amount && core::asInt64(*amount) && year && core::asInt64(*year) == 2026 && isTrue(row, "business") &&
               isIncome && isIncome->is_boolean() && isIncome->get<bool>() == income && link.amount &&
               *link.amount > 0 && isTrue(disposal, "ledger_reconciled");
    }

    void reconcileSide(const core::Json& disposal, bool income) {
        const std::vector<Link> links = linksOf(disposal, income);
        core::Int128 sideTotal = 0;
        for (const auto& link : links) {
            if (!counts(link, disposal, income)) {
                issues_.push_back("Confira a operação e a parcela em ienes do vínculo.");
                continue;
            }
            allocations_.add(link.entryId, *link.amount);
            sideTotal += *link.amount;
        }
        // Without links the declared value is not checked. Rejected links still count as links
        // here, so the check below runs with whatever sum was accepted.
        if (links.empty()) {
            return;
        }
        const core::Json* declared = core::find(disposal, income ? "proceeds" : "expenses");
        const auto value = declared ? core::asInt64(*declared) : std::nullopt;
        // The declared value may be larger than the linked parts but not smaller: 1,000 declared
        // with 800 linked passes, with 1,200 it is an issue.
        if (!value || *value < sideTotal) {
            issues_.push_back("As parcelas vinculadas excedem o valor da alienação.");
        }
    }

    std::map<std::string, const core::Json*> indexed_;
    std::vector<std::string> entryOrder_;
    std::vector<std::string> issues_;
    Allocations allocations_;
};

} // namespace

core::Json reconcileDisposalLedger(const core::Json& entries, const core::Json& disposals) {
    Reconciliation reconciliation(entries);
    reconciliation.reconcile(disposals);
    return reconciliation.result();
}

} // namespace etax
