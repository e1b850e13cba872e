/*
 * Reads and edits a declaration draft held as JSON, directly in the caller's object. Writers other
 * than classifyEntry reach the input through draft.at, which throws when there is none, and create
 * the missing maps below it; readers go through core::valueAt and fall back to an empty list, zero
 * or a default answer. The list editors share detailPlace to find where a section lives, change a
 * copy of its list and put the whole list back.
 */
#include "app/declaration/business_edits.h"

#include <array>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/declaration/etax_profile_input.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {
namespace {

using core::Json;

// A missing or null key becomes an empty map in place, while a list, text or number throws rather
// than being overwritten. The reference points into the parent, so it must not outlive that entry.
Json& mapIn(Json& parent, const char* key) {
    Json& value = parent[key];
    if (value.is_null()) value = Json::object();
    if (!value.is_object()) throw core::TypeError(std::string(key) + " is not a map");
    return value;
}

// The map that holds a section's list and the list's key in it.
std::pair<Json*, std::string> detailPlace(Json& draft, std::string_view key) {
    // The pointer handed back reaches into this draft, so callers write through it at once and
    // don't keep it.
    Json& input = draft.at("input");
    completeBusinessShape(input);
    if (key == "rent") return {&mapIn(input, "profile"), "rents"};
    return {&mapIn(mapIn(input, "extra"), "business_details"), std::string(key)};
}

// Anything but a list gives an empty list, so callers can append or check the size without testing
// the type first.
Json listCopy(const Json& value) {
    Json list = Json::array();
    if (value.is_array()) {
        for (const Json& row : value) list.push_back(row);
    }
    return list;
}

// Text comes back without quotes and null as an empty string; other values take their JSON form,
// so the number 12 gives "12".
std::string textOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

constexpr std::array<std::pair<const char*, int>, 8> kSignedBusinessKeys = {{
    {"sales", 1},
    {"other_revenue", 1},
    {"household_consumption", 1},
    {"opening_inventory", -1},
    {"purchases", -1},
    {"closing_inventory", 1},
    {"expenses_excluding_depreciation", -1},
    {"depreciation", -1},
}};

} // namespace

// Only a null name falls back to the payee; an empty text counts as a name and is returned as it
// is.
std::string detailRowName(const Json& row) {
    const Json& name = core::valueAt(row, "name");
    return textOf(name.is_null() ? core::valueAt(row, "payee") : name);
}

// The result can refer into the row, so the row must outlive it. An amount of 0 isn't null and
// therefore wins over the rent.
const Json& detailRowAmount(const Json& row) {
    const Json& amount = core::valueAt(row, "amount");
    return amount.is_null() ? core::valueAt(row, "rent") : amount;
}

// Reads the "amount" key alone, without detailRowAmount's fall-back to "rent"; a value that isn't
// a list sums to 0.
std::int64_t informedAmount(const Json& rows) {
    core::Yen total;
    if (rows.is_array()) {
        for (const Json& row : rows) total += core::Yen(core::intAt(row, "amount").value_or(0));
    }
    return total.value();
}

// Looks in the same two places as detailPlace but creates nothing in the draft. The rows are a
// copy, so changes to them reach the draft only through the store functions.
Json businessDetailRows(const Json& draft, std::string_view key) {
    const Json& input = core::valueAt(draft, "input");
    if (key == "rent") return listCopy(core::valueAt(core::valueAt(input, "profile"), "rents"));
    return listCopy(core::valueAt(core::valueAt(core::valueAt(input, "extra"), "business_details"), key));
}

void storeBusinessDetail(Json& draft, std::string_view key, std::optional<std::size_t> index, const Json& row) {
    auto [map, listKey] = detailPlace(draft, key);
    Json list = listCopy(core::valueAt(*map, listKey));
    // An index past the end appends instead of failing: with two rows, index 1 replaces the
    // second, while index 2 or no index adds a third.
    if (index && *index < list.size()) {
        list[*index] = row;
    } else {
        list.push_back(row);
    }
    (*map)[listKey] = std::move(list);
}

void deleteBusinessDetail(Json& draft, std::string_view key, std::size_t index) {
    auto [map, listKey] = detailPlace(draft, key);
    Json list = listCopy(core::valueAt(*map, listKey));
    // An index past the end removes nothing, yet the list is still written back below.
    if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    if (list.empty() && key != "rent") {
        (*map)[listKey] = nullptr;
    } else {
        (*map)[listKey] = std::move(list);
    }
}

// The answer replaces the whole list with no merging, and a value that isn't a list is stored as
// null, like an empty one.
void storeCounterpartyList(Json& draft, std::string_view key, const Json& rows) {
    auto [map, listKey] = detailPlace(draft, key);
    (*map)[listKey] = rows.is_array() && !rows.empty() ? rows : Json();
}

void storeWageRows(Json& draft, const Json& rows) {
    Json& input = draft.at("input");
    completeBusinessShape(input);
    Json& details = mapIn(mapIn(input, "extra"), "business_details");
    if (rows.is_array() && !rows.empty()) {
        details["wage_rows"] = rows;
    } else {
        details.erase("wage_rows");
    }
}

void classifyEntry(Json& draft, const std::string& entryId, const std::string& lineKey,
                   const std::optional<std::string>& entryCategory) {
    // Both maps are keyed by entry id and written together, so each choice made here keeps its
    // basis beside it. A second choice for the same entry replaces the first, and a stored value
    // that isn't a map is replaced by a new one.
    Json classifications = core::valueAt(draft, "classifications").is_object() ? draft["classifications"]
                                                                               : Json::object();
    Json basis = core::valueAt(draft, "classification_basis").is_object() ? draft["classification_basis"]
                                                                          : Json::object();
    classifications[entryId] = lineKey;
    basis[entryId] = entryCategory ? Json(*entryCategory) : Json();
    draft["classifications"] = std::move(classifications);
    draft["classification_basis"] = std::move(basis);
}

std::string counterpartyGroup(std::string_view key) { return key == "revenue_rows" ? "customer-book" : "supplier-book"; }

CounterpartySuggestions counterpartySuggestions(const Json& draft, const std::vector<Contact>& contacts,
                                                const std::vector<Entry>& entries) {
    CounterpartySuggestions out;
    for (const std::string key : {"revenue_rows", "purchase_rows"}) {
        const bool customers = key == "revenue_rows";
        Json rows = businessDetailRows(draft, key);
        // Rent payees count as suppliers, so their names and addresses join the purchase rows
        // before the suggestions are gathered.
        if (!customers) {
            for (const Json& rent : businessDetailRows(draft, "rent")) {
                rows.push_back({{"name", core::valueAt(rent, "payee")}, {"address", core::valueAt(rent, "address")}});
            }
        }
        std::map<std::string, std::string>& addresses = out.addresses[key];
        std::vector<std::string> names;
        for (const Json& row : rows) {
            const std::string name = core::trim(textOf(core::valueAt(row, "name")));
            const std::string address = core::trim(textOf(core::valueAt(row, "address")));
            // Trimming and lower-casing make " Shop A " and "shop a" share one key, and the later
            // row's address wins. Rows without a name or an address add nothing to the map.
            if (!name.empty() && !address.empty()) addresses[core::toLowerUnicode(name)] = address;
            names.push_back(textOf(core::valueAt(row, "name")));
        }
        // Each name of the books once: a big book names the same few
        // hundred counterparties in a hundred thousand entries.
        std::unordered_set<std::string_view> listed;
        // The set holds views of the strings inside contacts and entries, not of the copies in
        // names, so growth of that vector can't invalidate them.
        const auto listOnce = [&](const std::string& name) {
            if (listed.insert(name).second) names.push_back(name);
        };
        for (const Contact& contact : contacts) {
            if (contact.isCustomer == customers) listOnce(contact.name);
        }
        for (const Entry& entry : entries) {
            if (entry.isIncome == customers && entry.contact) listOnce(*entry.contact);
        }
        const std::string group = counterpartyGroup(key);
        out.groups[group] = std::move(names);
        std::vector<std::string>& addressNames = out.groups[group + "-address"];
        // The map is ordered by key, so addresses follow the lower-case names, and two names at
        // one address list it twice.
        for (const auto& [name, address] : addresses) addressNames.push_back(address);
    }
    return out;
}

// Sales 1000, opening inventory 100, purchases 400, closing inventory 150 and expenses 200, with
// the other three at 0, give 1000 - 100 - 400 + 150 - 200 = 450.
BusinessIncome businessIncomeBeforeBlue(const Json& amounts) {
    BusinessIncome result;
    core::Yen income;
    for (const auto& [key, sign] : kSignedBusinessKeys) {
        const Json& value = core::valueAt(amounts, key);
        // One missing or non-integer value ends the sum with complete false and income 0, so
        // callers must check complete before using the income.
        if (!core::isInteger(value)) return result;
        const core::Yen amount(*core::asInt64(value));
        income += sign > 0 ? amount : -amount;
    }
    result.complete = true;
    result.income = income.value();
    return result;
}

// Only these three keys may be blank; a missing "sales", for example, stays missing and still
// leaves businessIncomeBeforeBlue incomplete.
Json blankAsZero(const Json& amounts) {
    Json copy = amounts.is_object() ? amounts : Json::object();
    for (const char* key : {"opening_inventory", "closing_inventory", "other_revenue"}) {
        if (core::valueAt(copy, key).is_null()) copy[key] = 0;
    }
    return copy;
}

std::int64_t aoiroRentalIncome(const Json& taxValues) {
    for (const char* key : {"aoiro_rental_before_deduction", "rental_income_offset"}) {
        // The first key holding an integer decides, so a 0 there is returned without looking at
        // the second.
        if (auto value = core::intAt(taxValues, key)) return *value;
    }
    return 0;
}

bool regimeNeedsQuestionnaire(const Json& draft) {
    const Json& input = core::valueAt(draft, "input");
    if (!input.is_object()) return true;
    const Json& extensions = core::valueAt(core::valueAt(input, "extra"), "extensions2026");
    const bool blue = core::valueAt(extensions, "aoiro").is_object();
    return !blue && core::valueAt(input, "declaration_kind") == "salary" && core::valueAt(extensions, "rental").is_null();
}

bool extendedNeedsQuestionnaire(const Json& draft) {
    const Json& profile = core::valueAt(core::valueAt(draft, "input"), "profile");
    if (!profile.is_object()) return true;
    const Json& birth = core::valueAt(profile, "birth");
    // Text made only of spaces counts as no birth date; the date's form isn't checked here.
    return birth.is_null() || (birth.is_string() && core::trim(birth.get<std::string>()).empty());
}

// Changes to this copy reach the draft only through applyAoiroAnswer or applyExtendedAnswer.
Json extensionsOf(const Json& draft) {
    const Json& extensions = core::valueAt(core::valueAt(core::valueAt(draft, "input"), "extra"), "extensions2026");
    return extensions.is_object() ? extensions : Json::object();
}

void applyAoiroAnswer(Json& draft, const Json& answer) {
    Json& input = draft.at("input");
    // The whole extension map is replaced, so the answer must also carry the sections its dialog
    // left alone.
    mapIn(input, "extra")["extensions2026"] = answer;
    input["rules_revision"] = "18852";
}

void applyExtendedAnswer(Json& draft, std::string_view section, const Json& answer) {
    Json& input = draft.at("input");
    input["rules_revision"] = "18852";
    Json& extra = mapIn(input, "extra");
    extra["extensions2026"] = answer;
    if (section == "carryforward" && extra.contains("loss_profile") && extra["loss_profile"].is_object()) {
        const Json& carry = core::valueAt(answer, "carryforward");
        // Both flags follow the same test: no list or an empty one sets them true, one row sets
        // them false. A loss profile that doesn't exist isn't created.
        const bool none = !carry.is_array() || carry.empty();
        extra["loss_profile"]["no_prior_carryforward"] = none;
        extra["loss_profile"]["no_future_carryforward"] = none;
    }
    if (answer.is_object() && answer.contains("self_medication")) {
        // Copied only when not null: a second pass finds "medical" already cleared and so keeps
        // the copy set aside by the first.
        if (!core::valueAt(extra, "medical").is_null()) draft["medical_ordinary_saved"] = extra["medical"];
        extra["medical"] = nullptr;
        extra["medical_applicable"] = false;
    }
}

} // namespace app
