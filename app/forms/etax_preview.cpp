/*
 * Turns an unfinished return into one the engine can evaluate, so that a draft can still be shown
 * as forms. placeholderInput fills gaps and rebuilds the supporting documents, and buildDraftForms
 * runs the engine on the outcome. When that gives no forms, it drops sections one after another
 * until forms appear, then puts back those that turn out not to matter. The last resort is
 * minimalInput, which keeps the taxpayer and the book totals. Placeholders go into copies, and the
 * DraftForms returned carries the input used, the labels of what was left out and the engine's
 * result.
 */
#include "app/forms/etax_preview.h"

#include <algorithm>
#include <array>

#include "app/declaration/etax_blank_fields.h"
#include "app/declaration/etax_gaps.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/i18n/refusal.h"
#include "app/declaration/etax_ledger_rows.h"
#include "app/declaration/etax_profile_input.h"
#include "app/declaration/fiscal_field_checks.h"
#include "app/i18n/app_language.h"
#include "app/shell/failure.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/fiscal_names.h"
#include "etax_lab/koa110_adapter.h"

namespace app {
namespace {

using core::Json;

const char* const bar = "\u2015"; // the placeholder of a text

Json copyOf(const Json& value) { return core::parseJson(value.dump()); }

// Null gives "", a string its bare content and anything else its JSON text, so 12 gives "12". For
// blank this means that 0, false and an empty list count as filled in.
std::string textOf(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

bool blank(const Json& value) { return core::trim(textOf(value)).empty(); }

// The map under key, which must be one (created when absent or null).
Json& mapAt(Json& parent, const char* key) {
    if (!parent.is_object()) throw core::TypeError(std::string("not a map around ") + key);
    // The lookup inserts a null when the key is missing, so an absent key and a stored null both
    // end as an empty map. A value of another type throws instead of being overwritten.
    Json& child = parent[key];
    if (child.is_null()) child = Json::object();
    if (!child.is_object()) throw core::TypeError(std::string(key) + " is not a map");
    return child;
}

// A null is checked as an empty text, so an absent entry and an empty one get the same verdict.
bool problem(std::string_view key, const Json& value) {
    return fiscalFieldProblem(key, textOf(value), "2026-01-01").has_value();
}

// A stored false is an answer and is kept; just a missing key or a null is filled.
void setWhenAbsent(Json& row, const char* key, Json value) {
    if (!row.contains(key) || row[key].is_null()) row[key] = std::move(value);
}

// placeholderInput walks the kinds in this order twice, so the documents it rebuilds come out
// grouped the same way.
constexpr std::array<const char*, 6> deductionKinds{"social", "life", "earthquake", "medical", "family", "salary"};

// The rows of one kind where they are stored, so that what is set on them
// stays in the input. The family rows come from their five places.
std::vector<Json*> rowsInPlace(std::string_view kind, Json& details, Json& extra) {
    // The pointers lead into details and extra and hold until one of those lists grows or is
    // replaced. placeholderInput therefore collects them afresh for each pass instead of keeping
    // them.
    std::vector<Json*> rows;
    auto addList = [&](Json* list) {
        if (!list || !list->is_array()) return;
        for (Json& row : *list)
            if (row.is_object()) rows.push_back(&row);
    };
    // Tests for the key first, because indexing a map that can be changed would insert a null
    // under a missing key.
    auto field = [](Json& map, const char* key) -> Json* { return map.contains(key) ? &map[key] : nullptr; };
    if (kind != "family") {
        addList(storedDeductionRows(kind, details, extra));
        return rows;
    }
    for (Json* single : {field(details, "spouse"), field(extra, "special_spouse")})
        if (single && single->is_object()) rows.push_back(single);
    addList(field(extra, "special_relatives"));
    addList(field(details, "dependents"));
    addList(field(extra, "under16"));
    return rows;
}

// Fills a row in two passes: confirmations that are missing or null get a default, then each key
// that blankRowFields names is overwritten with a value of a fitting type. A life row with a blank
// "paid" ends with the number 0 there, and one with a blank "kind" ends with "general".
void placeholderRow(std::string_view kind, Json& row) {
    setWhenAbsent(row, "actually_paid", true);
    setWhenAbsent(row, "eligible", true);
    setWhenAbsent(row, "certificate_confirmed", true);
    setWhenAbsent(row, "in_business_expenses", false);
    if (kind == "life" || kind == "earthquake") {
        setWhenAbsent(row, "net_after_refunds_confirmed", true);
        setWhenAbsent(row, "already_in_other_claim", false);
    }
    if (kind == "earthquake") setWhenAbsent(row, "old_long_term", false);
    // Looks at the regime before the loop below may fill it. A blank regime gives false here and
    // becomes "new" afterwards, so the two agree.
    if (kind == "life") setWhenAbsent(row, "old_contract_verified", row.value("contract_regime", Json()) == "old");
    // These keys hold amounts and get the number 0. A key with neither an entry here nor a case of
    // its own below gets the bar text.
    static const std::array<const char*, 7> zeroes{"paid", "compensated", "gross", "tax", "social", "income", "remittance_yen"};
    for (const std::string& key : blankRowFields(kind, row)) {
        if (key == "kind")
            row[key] = kind == "life" ? "general" : "国民健康保険";
        else if (key == "contract_regime")
            row[key] = "new";
        else if (key == "relation")
            row[key] = "子";
        else if (key == "birth")
            row[key] = "2000-01-01";
        else if (std::find(zeroes.begin(), zeroes.end(), key) != zeroes.end())
            row[key] = 0;
        else
            row[key] = bar;
    }
    // Overwrites even a stored false. A missing or null "resident" does not equal false, so such a
    // row is left alone.
    if (kind == "family" && row.value("resident", Json()) == false) row["paper_presentation_confirmed"] = true;
}

// Builds the supporting document of one row. It has to run after placeholderRow, because amount
// and issuer are copied from the row: a family row whose blank income became 0 gets a document
// with amount 0. The row's id becomes "source_id", the link by which placeholderInput recognises
// stored documents of the same row.
Json documentOf(std::string_view kind, const Json& row, const Json& extra, const Json& taxpayer) {
    const char* amountKey = kind == "family" ? "income" : kind == "salary" ? "gross" : "paid";
    const std::string mode = documentMode(kind, row, extra);
    Json record = {{"source_id", row.value("id", Json())},
                   {"year", 2026},
                   {"amount", row.value(amountKey, Json())},
                   {"taxpayer", taxpayer},
                   {"mode", mode},
                   {"reviewed", true},
                   {"retained_five_years", true}};
    if (mode == "electronic_details") {
        record["certificate_details_complete"] = true;
        const std::string issuer = core::trim(textOf(row.value(kind == "medical" ? "provider" : "issuer", Json())));
        record["issuer"] = issuer.empty() ? bar : issuer;
    }
    if (kind == "family" && row.value("resident", Json()) == false) {
        record["presentation_confirmed"] = true;
        // Comparing with true turns a missing or null answer into false, so the record holds a
        // plain boolean.
        record["employer_presented"] = row.value("already_employer_presented", Json()) == true;
    }
    return record;
}

// One part of a return that buildDraftForms can leave out: remove empties it in the given input,
// and label names it in the list of what was left out.
struct Section {
    std::string label;
    std::function<void(Json&)> remove;
};

// Creates no maps on the way, unlike mapAt. An input without the extension keeps the same JSON
// text, which lets buildDraftForms see that there was nothing to remove.
void removeExtension(Json& input, const char* key) {
    if (!input.is_object() || !input.contains("extra") || !input["extra"].is_object()) return;
    Json& extra = input["extra"];
    if (extra.contains("extensions2026") && extra["extensions2026"].is_object()) extra["extensions2026"].erase(key);
}

// The order matters: buildDraftForms removes from the top down, adding each section to those
// already removed. Where a section clears deduction rows, pruneDocuments comes last so that it
// works on the input with the rows already gone.
std::vector<Section> sections() {
    return {
        {tr("Saúde e pensão"),
         [](Json& c) {
             mapAt(c, "details")["social"] = Json::array();
             pruneDocuments(c);
         }},
        {tr("Seguro de vida"),
         [](Json& c) {
             mapAt(c, "extra")["life"] = Json::array();
             pruneDocuments(c);
         }},
        {tr("Seguro de terremoto"),
         [](Json& c) {
             mapAt(c, "extra")["earthquake"] = Json::array();
             pruneDocuments(c);
         }},
        {tr("Despesas médicas"),
         [](Json& c) {
             Json& extra = mapAt(c, "extra");
             extra["medical"] = nullptr;
             extra["medical_applicable"] = false;
             removeExtension(c, "self_medication");
             pruneDocuments(c);
         }},
        {tr("Familiares"),
         [](Json& c) {
             // Clears the five places from which rowsInPlace gathers family rows, across details
             // and extra. A place added there has to be cleared here too, or its rows would
             // outlive the removal.
             Json& details = mapAt(c, "details");
             details["spouse"] = nullptr;
             details["spouse_applicable"] = false;
             details["dependents"] = Json::array();
             Json& extra = mapAt(c, "extra");
             extra["special_spouse"] = nullptr;
             extra["special_spouse_applicable"] = false;
             extra["special_relatives"] = Json::array();
             extra["under16"] = Json::array();
             extra["disability"] = nullptr;
             removeExtension(c, "salary_adjustment");
             pruneDocuments(c);
         }},
        {tr("Aposentadorias e pensões"), [](Json& c) { removeExtension(c, "pensions"); }},
        {tr("Ações e dividendos"), [](Json& c) { removeExtension(c, "investments"); }},
        {tr("Venda de imóveis"), [](Json& c) { removeExtension(c, "real_estate_sales"); }},
        {tr("Imóveis alugados"), [](Json& c) { removeExtension(c, "rental"); }},
        {tr("Prejuízo e compensação"),
         [](Json& c) {
             removeExtension(c, "carryforward");
             removeExtension(c, "personal_casualties");
             mapAt(c, "extra").erase("loss_profile");
         }},
        {tr("Estoques e sinistros"),
         [](Json& c) {
             removeExtension(c, "inventory_review");
             removeExtension(c, "inventory_disasters");
         }},
        {tr("Venda ou baixa de bem"),
         [](Json& c) {
             mapAt(c, "extra").erase("disposal_year");
             removeExtension(c, "asset_reliefs");
         }},
        {tr("Regime Aoiro"), [](Json& c) { removeExtension(c, "aoiro"); }},
    };
}

// A missing key, a text or a fraction counts as 0, and so does a negative total: -500 gives 0.
std::int64_t amountOr0(const Json& business, const char* key) {
    const auto found = business.find(key);
    if (found == business.end() || !found->is_number_integer()) return 0;
    return std::max<std::int64_t>(0, found->get<std::int64_t>());
}

// The book totals alone, over a fresh input that keeps the taxpayer.
Json minimalInput(const Json& input) {
    const Json* profileOf = input.contains("profile") && input["profile"].is_object() ? &input["profile"] : nullptr;
    const std::string tradeName = profileOf && profileOf->contains("trade_name") && !(*profileOf)["trade_name"].is_null()
                                      ? textOf((*profileOf)["trade_name"])
                                      : bar;
    Json s = copyOf(newFiscalInput({}, tradeName, true));
    const Json c = copyOf(input);
    for (const char* part : {"identity", "profile"}) {
        if (!s.contains(part) || !s[part].is_object()) continue;
        const Json from = c.contains(part) && c[part].is_object() ? c[part] : Json::object();
        // Goes by the keys of the fresh input, so entries it does not know are dropped, and a null
        // in the stored input leaves the fresh value standing. Documents and rents are not carried
        // over.
        for (auto& [key, value] : s[part].items()) {
            if (key == "documents" || key == "rents") continue;
            const auto found = from.find(key);
            if (found != from.end() && !found->is_null()) value = *found;
        }
    }
    s["profile_id"] = c.value("profile_id", Json());
    for (const char* key : {"rules_revision", "storage_mode"})
        if (c.contains(key)) s[key] = c[key];
    const Json business = c.contains("business") && c["business"].is_object() ? c["business"] : Json::object();
    const std::int64_t sales = amountOr0(business, "sales");
    const std::int64_t purchases = amountOr0(business, "purchases");
    const std::int64_t expenses = amountOr0(business, "expenses_excluding_depreciation");
    s["business"] = Json::object();
    for (const auto& [key, value] : std::vector<std::pair<const char*, std::int64_t>>{
             {"sales", sales}, {"other_revenue", 0}, {"household_consumption", 0}, {"opening_inventory", 0},
             {"purchases", purchases}, {"closing_inventory", 0}, {"expenses_excluding_depreciation", expenses},
             {"depreciation", 0}})
        s["business"][key] = value;
    Json& details = mapAt(s, "details");
    details["expenses"] = Json::object();
    for (const char* key : {"rent", "repairs", "supplies", "travel", "utilities"}) details["expenses"][key] = 0;
    // The whole expense total goes under one heading so that the breakdown adds up to the business
    // figure: with expenses of 120000, the five headings above are 0 and "misc" is 120000.
    details["expenses"]["misc"] = expenses;
    Json& businessDetails = mapAt(mapAt(s, "extra"), "business_details");
    // One general row carries the full total, so the rows add up to it as well. A total of 0 gives
    // an empty list instead of a row of 0.
    businessDetails["revenue_rows"] = sales > 0 ? Json::array({generalCounterparty(true, sales)}) : Json::array();
    businessDetails["purchase_rows"] = purchases > 0 ? Json::array({generalCounterparty(false, purchases)}) : Json::array();
    businessDetails["asset_rows"] = Json::array();
    return placeholderInput(s);
}

} // namespace

// Asks for a boolean true and a paper document that is text, so a null pointer, an incomplete
// calculation or a result without its document all give false.
bool hasForms(const core::Json* result) {
    if (!result || !result->is_object()) return false;
    const auto complete = result->find("calculation_complete");
    const auto paper = result->find("paper_document");
    return complete != result->end() && *complete == true && paper != result->end() && paper->is_string();
}

core::Json placeholderInput(const core::Json& input) {
    Json p = draftPreviewInput(input);
    // When identity or base is missing or not a map, the writes below land in these scratch
    // objects and are lost on return. The result then does not gain a map the input lacked,
    // whereas extra and details are created.
    Json scratchIdentity = Json::object(), scratchBase = Json::object();
    Json& identity = p.contains("identity") && p["identity"].is_object() ? p["identity"] : scratchIdentity;
    Json* profile = p.contains("profile") && p["profile"].is_object() ? &p["profile"] : nullptr;
    Json& base = p.contains("base") && p["base"].is_object() ? p["base"] : scratchBase;
    Json& extra = mapAt(p, "extra");
    Json& details = mapAt(p, "details");
    const bool salaryOnly = p.value("declaration_kind", Json()) == "salary";

    // The name check reports by throwing, so its FormatException is the signal to put the bar. Any
    // other exception leaves this function.
    try {
        etax::validateFiscalName(identity.value("name", Json()));
    } catch (const core::FormatException&) {
        identity["name"] = bar;
    }
    if (problem("address", identity.value("address", Json()))) identity["address"] = bar;
    if (blank(identity.value("office_name", Json()))) identity["office_name"] = bar;
    if (problem("office_code", identity.value("office_code", Json()))) identity["office_code"] = "00000";

    if (profile) {
        const std::pair<const char*, const char*> always[] = {
            {"birth", "1980-01-01"},   {"filing_date", "2027-03-15"}, {"postal_code", "000-0000"},
            {"name_kana", bar},        {"occupation", bar},           {"jan1_address", bar}};
        // A filled entry that fails its check is replaced as well, not just an empty one, so a
        // malformed birth date also ends as "1980-01-01".
        for (const auto& [key, placeholder] : always)
            if (problem(key, profile->value(key, Json()))) (*profile)[key] = placeholder;
        if (!salaryOnly) {
            const std::pair<const char*, const char*> business[] = {
                {"business_address", bar}, {"activity_from", "2026-01-01"}, {"activity_to", "2026-12-31"}};
            for (const auto& [key, placeholder] : business)
                if (problem(key, profile->value(key, Json()))) (*profile)[key] = placeholder;
            if (blank(profile->value("trade_name", Json()))) (*profile)["trade_name"] = bar;
        }
        Json& phone = mapAt(*profile, "phone");
        for (const char* part : {"tel1", "tel2", "tel3"})
            if (problem(part, phone.value(part, Json()))) phone[part] = "0";
        // Has to follow the placeholders above, so that the date in base and the creation date in
        // identity equal the profile's final filing date.
        base["filing_date"] = (*profile)["filing_date"];
        identity["creation_date"] = (*profile)["filing_date"];
    }

    for (const char* kind : deductionKinds)
        for (Json* row : rowsInPlace(kind, details, extra)) placeholderRow(kind, *row);

    if (profile) {
        const Json taxpayer = identity.value("name", Json());
        // Rebuilds the list with one document for each deduction row, now that the rows hold their
        // final values. Stored documents survive just when no row has their source: with a row
        // "A1" and stored documents for "A1" and "B2", the result is a new "A1" and the stored
        // "B2".
        Json documents = Json::array();
        std::vector<std::string> sources;
        for (const char* kind : deductionKinds) {
            for (Json* row : rowsInPlace(kind, details, extra)) {
                documents.push_back(documentOf(kind, *row, extra, taxpayer));
                sources.push_back(textOf(row->value("id", Json())));
            }
        }
        if (profile->contains("documents") && (*profile)["documents"].is_array()) {
            for (const Json& existing : (*profile)["documents"]) {
                if (!existing.is_object()) continue;
                if (std::find(sources.begin(), sources.end(), textOf(existing.value("source_id", Json()))) != sources.end())
                    continue;
                Json kept = existing;
                // The name may have become the bar above, so kept documents take it over to agree
                // with the rebuilt ones.
                kept["taxpayer"] = taxpayer;
                documents.push_back(std::move(kept));
            }
        }
        (*profile)["documents"] = std::move(documents);
        pruneDocuments(p);
    }

    // A value that is neither null nor a list counts as not empty, so the row below is not put in
    // its place.
    auto emptyList = [](const Json& map, const char* key) {
        return !map.contains(key) || map[key].is_null() || (map[key].is_array() && map[key].empty());
    };
    const Json extensions = extra.contains("extensions2026") && extra["extensions2026"].is_object()
                                ? extra["extensions2026"]
                                : Json::object();
    // A salary return with neither salaries nor pensions gets one row of zeros. The passes over
    // the deduction rows are already done, so this row must bring its own confirmations, and its
    // document is added by hand below.
    if (salaryOnly && emptyList(extra, "salaries") && emptyList(extensions, "pensions")) {
        extra["salaries"] = Json::array({Json{{"id", "PREVIEW-SALARY"},
                                              {"year", 2026},
                                              {"payer", bar},
                                              {"address", bar},
                                              {"gross", 0},
                                              {"tax", 0},
                                              {"social", 0},
                                              {"employer_id", "PREVIEW-SALARY"},
                                              {"social_source_id", "SPREVIEW"},
                                              {"includes_previous_employer", false},
                                              {"consolidation_confirmed", true},
                                              {"included_in_business_revenue", false},
                                              {"social_excluded_from_other_claims", true},
                                              {"actually_paid", true},
                                              {"eligible", true},
                                              {"certificate_confirmed", true},
                                              {"in_business_expenses", false}}});
        if (profile && (*profile)["documents"].is_array())
            (*profile)["documents"].push_back({{"source_id", "PREVIEW-SALARY"},
                                               {"year", 2026},
                                               {"amount", 0},
                                               {"taxpayer", identity.value("name", Json())},
                                               {"mode", "not_required"},
                                               {"reviewed", true},
                                               {"retained_five_years", true}});
    }
    return p;
}

std::optional<DraftForms> buildDraftForms(const EtaxLedgerProjection& projection) {
    // Capturing projection by reference is enough, because the other overload runs the function
    // just while this call lasts.
    return buildDraftForms(projection.input(), [&projection](const Json& input) { return projection.evaluate(input); });
}

std::optional<DraftForms> buildDraftForms(const std::optional<core::Json>& input, const EngineRun& evaluate) {
    if (!input) return std::nullopt;
    // An engine refusal is an attempt without forms; any other failure is
    // one too, and is logged.
    auto attempt = [&](const Json& candidate) -> std::optional<Json> {
        // A result that comes back without complete forms falls through to the same empty answer
        // as a refusal, so callers need to test one thing.
        try {
            Json result = evaluate(candidate);
            if (hasForms(&result)) return result;
        } catch (const Refusal&) {
            return std::nullopt;
        } catch (const core::FormatException&) {
            return std::nullopt;
        } catch (const etax::FiscalInputException&) {
            return std::nullopt;
        } catch (const etax::Koa110Exception&) {
            return std::nullopt;
        } catch (...) {
            reportFailure("tolvek.etax", "drawing a draft's forms");
        }
        return std::nullopt;
    };
    try {
        const Json placeholders = placeholderInput(*input);
        if (auto result = attempt(placeholders)) return DraftForms{placeholders, {}, std::move(*result)};

        const std::vector<Section> all = sections();
        // Starts again from the placeholders each time, so a section leaves the removed list
        // simply by not being named, and no removal has to be undone.
        auto applied = [&](const std::vector<std::size_t>& removed) {
            Json candidate = copyOf(placeholders);
            for (std::size_t s : removed) all[s].remove(candidate);
            return candidate;
        };
        std::vector<std::size_t> removed;
        for (std::size_t s = 0; s < all.size(); ++s) {
            std::vector<std::size_t> with = removed;
            with.push_back(s);
            const Json candidate = applied(with);
            // A section with nothing to remove is passed over without a run.
            if (candidate.dump() == applied(removed).dump()) continue;
            // The removal stays in the list even when the run below fails, so the next section is
            // removed on top of it. This reaches forms that are blocked by several sections at
            // once.
            removed = with;
            if (!attempt(candidate)) continue;
            // Tries to put back each removed section and walks a copy, since removed changes on
            // the way. With 0, 1 and 2 removed and just 2 at fault, the runs without 0 and then
            // without 1 succeed, the run without 2 fails, and 2 alone stays removed.
            for (const std::size_t t : std::vector<std::size_t>(removed)) {
                std::vector<std::size_t> without;
                std::copy_if(removed.begin(), removed.end(), std::back_inserter(without), [t](std::size_t r) { return r != t; });
                if (attempt(applied(without))) removed = without;
            }
            // The trial runs kept no result, so the final choice is evaluated once more to get the
            // one that is returned.
            const Json chosen = applied(removed);
            if (auto result = attempt(chosen)) {
                std::vector<std::string> labels;
                for (std::size_t r : removed) labels.push_back(all[r].label);
                return DraftForms{chosen, labels, std::move(*result)};
            }
            // Once some removal has given forms, the search ends here even if the repeated run
            // fails, and the book totals are tried next.
            break;
        }
    } catch (...) {
        // An input of an unexpected shape: the book totals alone may still do.
        reportFailure("tolvek.etax", "reducing a draft to the sections the engine takes");
    }
    // Reached when no removal led to forms or when the search itself threw. One general label
    // stands for everything left out, because this input is built anew and not by removing
    // sections.
    try {
        const Json minimal = minimalInput(*input);
        if (auto result = attempt(minimal))
            return DraftForms{minimal,
                              {tr("Deduções e fichas detalhadas (somente os totais da contabilidade)")},
                              std::move(*result)};
    } catch (...) {
        reportFailure("tolvek.etax", "drawing a draft's forms from the book totals");
    }
    return std::nullopt;
}

} // namespace app
