/*
 * Judges whether the registration, the deductions and the whole return are complete, from the
 * projection's state and its JSON. Each question is a chain of conditions that stops at the first
 * one unmet. The lookups pass null along for absent data, so a projection without an input or
 * result gives "not ready" instead of an error. Nothing is changed or stored here.
 */
#include "app/declaration/etax_readiness.h"

#include <string>
#include <string_view>

#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/fiscal_field_checks.h"

namespace app {

namespace {

// Null for a null pointer, a value that is not a map, or an absent key, so calls can be nested
// without checks between them. A key holding JSON null still gives a pointer, so callers test the
// type as well.
const core::Json* member(const core::Json* map, std::string_view key) {
    if (!map || !map->is_object()) return nullptr;
    auto it = map->find(key);
    return it == map->end() ? nullptr : &*it;
}

// Requires text: a number does not count as filled, nor does a string made up of spaces, tabs and
// line breaks.
bool filled(const core::Json* map, std::string_view key) {
    const core::Json* value = member(map, key);
    if (!value || !value->is_string()) return false;
    const std::string& text = value->get_ref<const std::string&>();
    return text.find_first_not_of(" \t\r\n") != std::string::npos;
}

// Uses the same date reading as the field checks, so both agree on what a date is.
bool isDate(const core::Json* map, std::string_view key) {
    const core::Json* value = member(map, key);
    return value && value->is_string() && civilDate(value->get_ref<const std::string&>()).has_value();
}

// The size is in bytes and each byte must be an ASCII digit, so "090" passes while full-width
// digits, a hyphen or five digits fail.
bool phonePart(const core::Json* phone, std::string_view key) {
    const core::Json* value = member(phone, key);
    if (!value || !value->is_string()) return false;
    const std::string& text = value->get_ref<const std::string&>();
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Accepts the boolean true alone; the text "true" or the number 1 counts as not confirmed.
bool isTrue(const core::Json* value) {
    return value && value->is_boolean() && value->get<bool>();
}

bool scopeConfirmed(const EtaxLedgerProjection& projection) {
    return isTrue(member(&projection.draft(), "scope_confirmed"));
}

// Turns an absent input into a null pointer, which member accepts.
const core::Json* inputOf(const EtaxLedgerProjection& projection) {
    return projection.input() ? &*projection.input() : nullptr;
}

const core::Json* resultOf(const EtaxLedgerProjection& projection) {
    return projection.result() ? &*projection.result() : nullptr;
}

} // namespace

bool personalReady(const core::Json* input, bool salaryOnly) {
    const core::Json* profile = member(input, "profile");
    const core::Json* identity = member(input, "identity");
    if (!profile || !profile->is_object() || !identity || !identity->is_object()) return false;
    // Presence is tested here and the date form further down. The limits on birth and on the years
    // belong to fiscalFieldProblem and are not applied.
    for (std::string_view key : {"birth", "occupation", "name_kana", "postal_code"})
        if (!filled(profile, key)) return false;
    if (!salaryOnly && !filled(profile, "business_address")) return false;
    if (!filled(profile, "jan1_address")) return false;
    if (!salaryOnly && (!filled(profile, "activity_from") || !filled(profile, "activity_to"))) return false;
    if (!filled(profile, "filing_date")) return false;
    if (!isDate(profile, "birth") || !isDate(profile, "filing_date")) return false;
    if (!salaryOnly && (!isDate(profile, "activity_from") || !isDate(profile, "activity_to"))) return false;
    for (std::string_view key : {"name", "address", "office_code", "office_name"})
        if (!filled(identity, key)) return false;
    const core::Json* phone = member(profile, "phone");
    if (!phone || !phone->is_object()) return false;
    for (std::string_view key : {"tel1", "tel2", "tel3"})
        if (!phonePart(phone, key)) return false;
    return isTrue(member(profile, "current_address_confirmed"));
}

bool personalReady(const EtaxLedgerProjection& projection) {
    return personalReady(inputOf(projection), projection.salaryOnly());
}

bool fiscalDocumentReady(const core::Json* input, const core::Json* result) {
    // The engine's own verdict is enough. Without it, a return with at least one asset relief
    // passes if the paper is ready and no issue is listed: one relief with an empty issues list is
    // ready, the same with one issue is not. An absent issues list counts as empty.
    if (isTrue(member(result, "fiscal_profile_complete"))) return true;
    const core::Json* reliefs = member(member(member(input, "extra"), "extensions2026"), "asset_reliefs");
    if (!reliefs || !reliefs->is_array() || reliefs->empty()) return false;
    if (!isTrue(member(result, "paper_ready"))) return false;
    const core::Json* issues = member(result, "issues");
    return !issues || !issues->is_array() || issues->empty();
}

bool deductionsReady(const EtaxLedgerProjection& projection) {
    return scopeConfirmed(projection) && fiscalDocumentReady(inputOf(projection), resultOf(projection));
}

// Each condition can refuse on its own. Inventory is asked for business declarations alone, and
// the registration is not part of the answer; personalReady judges that.
bool declarationReady(const EtaxLedgerProjection& projection) {
    if (!projection.accountingReady()) return false;
    if (!projection.assetsReady()) return false;
    if (!projection.salaryOnly() && !projection.inventoryReady()) return false;
    if (!scopeConfirmed(projection)) return false;
    if (!projection.wagesReady()) return false;
    return fiscalDocumentReady(inputOf(projection), resultOf(projection));
}

} // namespace app
