/*
 * Builds the JSON input of a tax declaration from questionnaire answers and reshapes it as the
 * draft changes. A new input starts as a full skeleton in which null marks what is not yet known;
 * the other functions edit that tree in place, looking maps up by key and mostly passing over
 * those that are missing. Switching from salary to business first changes the declaration kind,
 * then completes the missing maps and brings back parked sections, since both later steps read the
 * kind. The preview works on a copy, where gaps become zeros, empty lists or dashes, so the stored
 * draft keeps its nulls.
 */
#include "app/declaration/etax_profile_input.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "app/reports/preparation_inputs.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {
namespace {

using core::Json;

// The twelve flags of the scope confirmation, per map of the input.
struct ScopeFlags {
    std::string_view map;
    std::array<std::string_view, 5> keys;
    // How many entries of keys are in use. The array has room for five, so a map with two flags
    // leaves three empty names behind them; a loop that ran past count would write a member with
    // an empty name.
    std::size_t count;
};
// newFiscalInput writes these same flags by hand when it builds the maps, so a flag added here
// (now 5 + 3 + 2 + 2) has to be added there too, or a new input would lack it until the
// confirmation is next applied.
constexpr std::array<ScopeFlags, 4> scopeFlags{{
    {"base",
     {"resident_full_year", "regular_return", "annual_data_complete", "social_eligibility_confirmed",
      "social_excluded_from_business_expenses"},
     5},
    {"details", {"prepayment_notified", "family_wages_excluded", "personal_deductions_excluded"}, 3},
    {"extra", {"all_slips_complete", "all_personal_claims_complete"}, 2},
    {"profile", {"current_address_confirmed", "all_conditions_confirmed"}, 2},
}};

// An unanswered question gives null, while an answer that was given stays text, even when it is
// empty.
Json answer(const FiscalAnswers& answers, const std::string& key) {
    const auto found = answers.find(key);
    return found == answers.end() ? Json() : Json(found->second);
}


// Revenue and purchase rows start as null, not yet entered, whereas the asset list starts empty;
// draftPreviewInput turns the nulls into empty lists.
Json blankDetailsMap() { return {{"revenue_rows", nullptr}, {"purchase_rows", nullptr}, {"asset_rows", Json::array()}}; }

// The map under key, or nullptr when it is missing or not a map.
Json* mapAt(Json& object, std::string_view key) {
    // The pointer returned leads into the object itself, so writes through it change the tree. It
    // must not be used after its member is erased or after keys are added to the object that holds
    // it.
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? &*found : nullptr;
}

// Zero, false, an empty text and an empty list all count as present, so callers that fill in
// defaults never overwrite them.
bool isAbsent(const Json& object, std::string_view key) {
    const Json* value = core::find(object, key);
    return value == nullptr || value->is_null();
}

const std::array<std::string_view, 16> previewAmountNames{
    "paid",   "compensated", "gross",      "tax",        "social",            "income",
    "salary", "bonus",       "amount",     "withholding", "prepayments",      "bad_debts",
    "opening_inventory",     "closing_inventory",        "household_consumption", "other_revenue"};

// The name is compared whole and without regard to where in the tree it stands. A null under
// another name, such as "spouse" or "medical", therefore stays null in the preview and still means
// that there is none.
bool isPreviewAmountName(std::string_view key) {
    for (std::string_view name : previewAmountNames)
        if (name == key) return true;
    return false;
}

// One level: every key of a map that holds no value becomes 0.
void zeros(Json* value) {
    // Null is accepted so that the result of mapAt can be passed on without a check of its own.
    if (value == nullptr || !value->is_object()) return;
    for (auto& [key, item] : value->items()) {
        (void)key;
        if (item.is_null()) item = 0;
    }
}

// Recursively: a null under one of the amount names becomes 0.
void blanks(Json& value) {
    // A null lying directly in a list has no name to judge it by and is left as it is.
    if (value.is_array()) {
        for (Json& item : value) blanks(item);
    } else if (value.is_object()) {
        for (auto item = value.begin(); item != value.end(); ++item) {
            if (item->is_null()) {
                if (isPreviewAmountName(item.key())) *item = 0;
                continue;
            }
            blanks(*item);
        }
    }
}

// Numbers, maps and lists are not blank, so a value of an unexpected type is kept rather than
// replaced by the preview's dash.
bool blankText(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_string()) return core::trim(value.get_ref<const std::string&>()).empty();
    return false;
}

} // namespace

// Null stands both for a missing answer and for text that typedAmount gives no value for; a typed
// zero comes back as 0 and stays distinct from them.
Json numberOfAnswer(const FiscalAnswers& answers, const std::string& key) {
    const auto found = answers.find(key);
    if (found == answers.end()) return nullptr;
    std::string_view text = found->second;
    // One leading plus is dropped, so "+500" is read as "500". "+-5" keeps its plus, as dropping
    // it would turn the text into a plain "-5", and a lone "+" is passed on unchanged.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    const std::optional<std::int64_t> value = typedAmount(text);
    return value ? Json(*value) : Json();
}

// The confirmed argument goes into every scope flag at once. Texts and amounts without an answer
// become null instead of being left out, so later steps find the keys in place.
Json newFiscalInput(const FiscalAnswers& answers, const std::string& tradeName, bool confirmed) {
    auto a = [&](const std::string& key) { return answer(answers, key); };
    auto n = [&](const std::string& key) { return numberOfAnswer(answers, key); };

    // Only the two inventories and the household consumption come from answers here; the other
    // amounts stay null until something else fills them.
    Json business = {{"sales", nullptr},
                     {"household_consumption", n("household_consumption")},
                     {"opening_inventory", n("opening_inventory")},
                     {"closing_inventory", n("closing_inventory")},
                     {"purchases", nullptr},
                     {"depreciation", nullptr},
                     {"expenses_excluding_depreciation", nullptr}};

    Json base = {{"synthetic", true}, {"year", 2026}, {"resident_full_year", confirmed},
                 {"regular_return", confirmed}, {"shiroiro", true}, {"annual_data_complete", confirmed},
                 {"filing_date", a("filing_date")}};
    // Unlike the business amounts, these start at 0, so an input that never touches them already
    // holds numbers.
    for (const char* key : {"other_income", "other_deductions", "tax_credits", "withholding", "prepayments",
                            "family_deduction", "loss_carryforward", "separate_tax_income",
                            "special_tax_adjustments", "social_insurance_paid"})
        base[key] = 0;
    base["social_eligibility_confirmed"] = confirmed;
    base["social_insurance_label"] = "国民健康保険";
    base["social_excluded_from_business_expenses"] = confirmed;

    Json expenses = Json::object();
    for (const char* key : {"rent", "repairs", "supplies", "travel", "utilities", "misc"}) expenses[key] = nullptr;
    Json details = {{"social", Json::array()},
                    {"spouse", nullptr},
                    {"dependents", Json::array()},
                    {"workers", Json::array()},
                    {"withholding", Json::array()},
                    {"prepayments", n("prepayments")},
                    {"prepayment_notified", confirmed},
                    {"expenses", std::move(expenses)},
                    {"family_wages_excluded", confirmed},
                    {"personal_deductions_excluded", confirmed},
                    {"spouse_applicable", false}};

    Json extraExpenses = Json::object();
    for (const char* key : {"outsourcing", "bad_debts", "interest", "business_taxes", "shipping", "communications",
                            "advertising", "entertainment", "property_insurance", "employee_welfare"})
        extraExpenses[key] = nullptr;
    // Replaces the null the loop has just set: among these expenses, bad debts alone have an
    // answer of their own.
    extraExpenses["bad_debts"] = n("bad_debts");
    Json extra = {{"salaries", Json::array()},
                  {"life", Json::array()},
                  {"earthquake", Json::array()},
                  {"special_spouse", nullptr},
                  {"special_relatives", Json::array()},
                  {"under16", Json::array()},
                  {"disability", nullptr},
                  {"medical", nullptr},
                  {"medical_applicable", false},
                  {"special_spouse_applicable", false},
                  {"all_slips_complete", confirmed},
                  {"all_personal_claims_complete", confirmed},
                  {"extra_expenses", std::move(extraExpenses)},
                  {"business_details", blankDetailsMap()}};

    // The filing date is also the creation date here and appears again in base and profile. Code
    // that changes the date or the year later must keep these copies equal.
    Json identity = {{"synthetic", true},
                     {"export_ready", false},
                     {"year", 2026},
                     {"procedure", "RKO0010"},
                     {"procedure_version", "26.0.0"},
                     {"it_version", "1.5"},
                     {"office_code", a("office_code")},
                     {"office_name", a("office_name")},
                     {"user_id", "0000000000000000"},
                     {"name", a("name")},
                     {"address", a("address")},
                     {"creation_date", a("filing_date")},
                     {"software", "Tolvek"},
                     {"creator", "Tolvek"},
                     {"notice", "Declaração ainda não transmitida."}};

    Json profile = {{"synthetic", true},
                    {"year", 2026},
                    {"return_kind", "regular"},
                    {"filing_date", a("filing_date")},
                    {"birth", a("birth")},
                    {"occupation", a("occupation")},
                    {"phone", {{"tel1", a("tel1")}, {"tel2", a("tel2")}, {"tel3", a("tel3")}}},
                    {"name_kana", a("name_kana")},
                    {"postal_code", a("postal_code")},
                    {"trade_name", tradeName},
                    {"tax_address_kind", "residence"},
                    {"current_address_confirmed", confirmed},
                    {"jan1_year", 2027},
                    {"jan1_address", a("jan1_address")},
                    {"business_address", a("business_address")},
                    {"activity_from", a("activity_from")},
                    {"activity_to", a("activity_to")},
                    {"rents", Json::array()},
                    {"documents", Json::array()},
                    {"other_documents_required", Json::array()},
                    {"all_conditions_confirmed", confirmed},
                    {"identity_scope", "synthetic_no_government_identity"}};

    // The parts are moved into the result, so the local maps must not be read after this.
    return {{"format", "TOLVEK_ETAX_INPUT_1"},
            {"synthetic", true},
            {"export_ready", false},
            {"year", 2026},
            {"profile_id", "LAB-QUESTIONNAIRE"},
            {"activity", "SERVICOS"},
            {"business", std::move(business)},
            {"base", std::move(base)},
            {"details", std::move(details)},
            {"extra", std::move(extra)},
            {"identity", std::move(identity)},
            {"profile", std::move(profile)}};
}

// Adds just what a business declaration lacks and keeps existing rows, so it can be run
// repeatedly. A profile or extra that is itself missing is not created.
void completeBusinessShape(Json& input) {
    if (!input.is_object() || core::valueAt(input, "declaration_kind") == "salary") return;
    if (Json* profile = mapAt(input, "profile"); profile != nullptr && isAbsent(*profile, "rents"))
        (*profile)["rents"] = Json::array();
    if (Json* extra = mapAt(input, "extra"); extra != nullptr && isAbsent(*extra, "business_details"))
        (*extra)["business_details"] = blankDetailsMap();
}

// Moves sections between the active extensions and their parking places according to the
// declaration kind. Both type checks come before the first change, so a draft that fails them is
// thrown back untouched.
void parkBusinessExtensions(Json& state) {
    const Json* extra = core::find(core::valueAt(state, "input"), "extra");
    if (extra == nullptr || !extra->is_object()) throw core::TypeError("draft input.extra is not a map");
    const Json& stored = core::valueAt(*extra, "extensions2026");
    if (!stored.is_null() && !stored.is_object()) throw core::TypeError("extensions2026 is not a map");
    const bool wasMap = stored.is_object();
    // The work is done on a copy and written back at the end; until then the state still holds the
    // old extensions.
    Json ext = wasMap ? stored : Json::object();

    if (core::valueAt(state["input"], "declaration_kind") == "salary") {
        Json parked = Json::object();
        for (const char* key : {"inventory_review", "inventory_disasters"}) {
            if (const auto found = ext.find(key); found != ext.end()) {
                parked[key] = std::move(*found);
                // Erased by key after its value was moved out; without this, an emptied section
                // would remain among the active ones.
                ext.erase(key);
            }
        }
        // Written only when something was parked now. A second run on a salary draft finds nothing
        // to move and so keeps the sections saved by the first.
        if (!parked.empty()) state["inventory_saved"] = std::move(parked);
        // The "aoiro" section stays active while a "rental" section exists, even on a salary
        // declaration; without one it is set aside under another key of the same map.
        if (isAbsent(ext, "rental") && !isAbsent(ext, "aoiro")) {
            Json aoiro = std::move(ext["aoiro"]);
            ext.erase("aoiro");
            ext["aoiro_inactive"] = std::move(aoiro);
        }
    } else if (Json* saved = mapAt(state, "inventory_saved")) {
        // Taken out before the erase, which destroys the map that saved points to.
        Json sections = std::move(*saved);
        state.erase("inventory_saved");
        // A parked section replaces an active one of the same name.
        for (auto& [key, value] : sections.items()) ext[key] = std::move(value);
    }
    // Looked up again: the state's own keys may have moved meanwhile.
    if (wasMap || !ext.empty()) state["input"]["extra"]["extensions2026"] = std::move(ext);
}

// Works in one direction, from salary to business; a draft of another kind, or without an extra
// map, is left alone.
void syncActivityMode(Json& state) {
    Json* input = mapAt(state, "input");
    if (input == nullptr || core::valueAt(*input, "declaration_kind") != "salary" || mapAt(*input, "extra") == nullptr)
        return;
    (*input)["declaration_kind"] = "business";
    // The kind must already be "business" here: with "salary" the shape would be left incomplete,
    // and the next call would park the inventory sections instead of restoring them.
    completeBusinessShape(*input);
    parkBusinessExtensions(state);
}

// Overwrites the flags whatever they held, so passing false withdraws an earlier confirmation.
// Maps that are missing are skipped, not created.
void applyScopeConfirmation(Json& input, bool confirmed) {
    for (const ScopeFlags& flags : scopeFlags) {
        Json* map = mapAt(input, flags.map);
        if (map == nullptr) continue;
        for (std::size_t i = 0; i < flags.count; ++i) (*map)[std::string(flags.keys[i])] = confirmed;
    }
}

// The answers are taken as the full current set: an amount whose answer is missing or unreadable
// becomes null, even if the draft held a number before.
void applyBusinessAmounts(Json& input, const FiscalAnswers& answers) {
    if (isAbsent(input, "business")) input["business"] = Json::object();
    Json& business = input["business"];
    if (!business.is_object()) throw core::TypeError("business is not a map");
    for (const char* key : {"opening_inventory", "closing_inventory", "household_consumption"})
        business[key] = numberOfAnswer(answers, key);
    business.erase("other_revenue");
}

Json draftPreviewInput(const Json& input) {
    // A separate tree, so neither the confirmations set to true below nor the filled gaps reach
    // the caller's draft.
    Json copy = core::parseJson(core::compactJson(input));
    applyScopeConfirmation(copy, true);

    if (Json* details = mapAt(copy, "details")) {
        // Needed besides the later call of blanks, which turns an existing null into 0 but does
        // not add a key that is missing.
        if (isAbsent(*details, "prepayments")) (*details)["prepayments"] = 0;
        zeros(mapAt(*details, "expenses"));
    }
    // Kept for the call of blanks further down; it stays valid because no member is added to or
    // removed from the top level of the copy in between.
    Json* extra = mapAt(copy, "extra");
    if (extra != nullptr) {
        zeros(mapAt(*extra, "extra_expenses"));
        if (Json* rows = mapAt(*extra, "business_details")) {
            for (const char* key : {"revenue_rows", "purchase_rows"}) {
                if (isAbsent(*rows, key)) (*rows)[key] = Json::array();
                // Taken after the line above has put a list in place of a missing one; a value
                // that is neither absent nor a list is left for others to judge.
                Json& list = (*rows)[key];
                if (!list.is_array()) continue;
                for (Json& row : list) {
                    if (!row.is_object()) continue;
                    for (const char* field : {"name", "address"})
                        if (blankText(core::valueAt(row, field))) row[field] = "―";
                }
            }
            if (isAbsent(*rows, "asset_rows")) (*rows)["asset_rows"] = Json::array();
        }
    }
    // Reaches the amounts inside nested rows, which the one-level zeros above do not touch.
    if (Json* details = mapAt(copy, "details")) blanks(*details);
    if (extra != nullptr) blanks(*extra);

    if (Json* business = mapAt(copy, "business")) {
        // The sum must come before the zeros call below, which would otherwise have set the
        // missing depreciation to 0. Asset rows deducting 30000 and 12500, with a third that
        // yields no number, give 42500. A depreciation already present is kept, even if it is 0 or
        // differs from the rows.
        if (isAbsent(*business, "depreciation")) {
            core::Yen total;
            const Json& assetRows = core::valueAt(core::valueAt(core::valueAt(copy, "extra"), "business_details"),
                                                  "asset_rows");
            if (assetRows.is_array())
                for (const Json& row : assetRows)
                    total += core::Yen(core::intAt(row, "deductible").value_or(0));
            (*business)["depreciation"] = total.value();
        }
        zeros(business);
    }
    return copy;
}

} // namespace app
