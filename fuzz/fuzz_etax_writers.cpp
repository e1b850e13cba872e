// Feeds the e-Tax writers JSON inputs: whole input maps, and raw texts and
// values put into the slots of a valid return (names, payers, addresses,
// amounts). A writer may refuse only with the engine's refusals; whatever it
// returns must be well-formed XML that still says it is not for export.
#include <cstddef>
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/extended_xml_2026.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/koc020_xml_writer.h"
#include "etax_lab/loss_xml_writer.h"
#include "etax_lab/round2_forms_2026.h"

namespace {

using core::Json;

// A valid set of inputs, with one top-level map for each kind of argument the writers take. It is
// parsed once and copied for each run, so replacements made in one run do not reach the next.
const Json& fixture() {
    static const Json value = core::parseJson(R"({
      "identity": {"synthetic":true,"export_ready":false,"year":2026,"procedure":"RKO0010",
        "procedure_version":"26.0.0","it_version":"1.5","office_code":"01234","office_name":"Kojimachi",
        "user_id":"0000000000000000","name":"Sato Hanako","address":"Chiyoda 1-1","creation_date":"2027-03-15",
        "software":"Tolvek LAB","creator":"Sato"},
      "business": {"sales":8000000,"other_revenue":0,"household_consumption":0,"inventory_applicable":false,
        "expenses_excluding_depreciation":1900000,"depreciation":100000},
      "profile": {"synthetic":true,"year":2026,"resident_full_year":true,"regular_return":true,"shiroiro":true,
        "annual_data_complete":true,"filing_date":"2027-02-16","other_income":0,"other_deductions":0,
        "tax_credits":0,"withholding":0,"prepayments":0,"family_deduction":0,"loss_carryforward":0,
        "separate_tax_income":0,"special_tax_adjustments":0,"social_insurance_paid":0,
        "social_eligibility_confirmed":true,"social_insurance_label":"国民健康保険",
        "social_excluded_from_business_expenses":true},
      "details": {"social":[{"id":"s1","kind":"国民年金","year":2026,"actually_paid":true,"eligible":true,
          "in_business_expenses":false,"certificate_confirmed":true,"paid_via_gensen":false,
          "already_in_other_claim":false,"paid":300000}],
        "spouse":null,"spouse_applicable":false,
        "dependents":[{"id":"c1","name":"Pessoa c1","relation":"子","birth":"2006-06-01","income":0,"resident":true,
          "same_household":true,"eligibility_confirmed":true,"claimed_elsewhere":false,"disabled":false,
          "relationship_confirmed":true,"family_worker":false}],
        "workers":[{"id":"w1","name":"Pessoa w1","relation":"配偶者","birth":"1980-05-05","income":0,"resident":true,
          "same_household":true,"eligibility_confirmed":true,"claimed_elsewhere":false,"disabled":false,
          "relationship_confirmed":true,"family_worker":true,"exclusive_work":true,"months":12,"spouse":true}],
        "withholding":[{"id":"r1","year":2026,"included_in_business_revenue":true,"payer":"Cliente K.K.",
          "address":"Tóquio","gross":1000000,"tax":100000}],
        "prepayments":0,"prepayment_notified":true,
        "expenses":{"rent":600000,"utilities":250000,"travel":300000,"repairs":150000,"supplies":200000,"misc":400000},
        "family_wages_excluded":true,"personal_deductions_excluded":true},
      "complete_profile": {"filing_date":"2027-03-15","name_kana":"サトウ","postal_code":"100-0001",
        "jan1_address":"Chiyoda 1-1","trade_name":"Sato","phone":{"tel1":"03","tel2":"1234","tel3":"5678"},
        "birth":"1980-05-05","occupation":"Mecânica","jan1_year":2027,"business_address":"Chiyoda 2-2",
        "activity_from":"2026-01-01","activity_to":"2026-12-31",
        "rents":[{"address":"Rua 1","payee":"Dono","property":"Loja","rights":0,"renewal":0,"rent":1200000,
          "deductible":600000}]},
      "receipt": {"provider":"Farmácia","product":"X","paid":3000,"compensated":1000},
      "assessment": {"short_gain":-300000,"long_gain":800000,"short_net":0,"long_net":500000,"short_deduction":0,
        "long_deduction":500000,"short_income":0,"long_income":0},
      "values": {"ordinary_before_capital_offset":-900000,"ordinary_after_capital_offset":-900000,
        "capital_short_after_offset":0,"capital_long_after_offset":7,"total_income":-900000},
      "loss_section": {
        "carryforward":[{"id":"l1","year":2024,"kind":"variable_income","original_return_filed":true,
          "continuous_returns_filed":true,"supporting_documents_confirmed":true,"white_return":true,
          "original_loss":400000,"previously_used":0}],
        "personal_casualties":[{"asset_description":"Casa","id":"c1","date":"2026-08-01","cause":"disaster",
          "asset_kind":"home","not_business_or_stock":true,"ordinary_living_asset":true,"documents_confirmed":true,
          "owner":"self","value_before":500000,"recoverable_value":0,"related_expenses":0,"insurance":100000}],
        "inventory_disasters":[{"id":"s1","date":"2026-09-01","documents_confirmed":true,"kind":"trading_stock",
          "description":"Peças","cause":"Incêndio","quantity":10,"unit_cost":50000,"recoverable_value":0,
          "insurance":100000,"insurance_right_fixed_2026":true,"loss_already_in_closing_inventory":false,
          "insurance_already_in_revenue":false}],
        "asset_reliefs":[{"property_address":"Iwata"}]},
      "loss_values": {"total_income":-300000,"casualty_deduction":120000,"separate_short_revenue":1000,
        "separate_short_before_offset":0,"separate_short_gain":0}
    })");
    return value;
}

// Slots of the fixture that a raw text or value replaces.
const char* const slots[][3] = {
    {"identity", "name", nullptr},          {"identity", "address", nullptr},
    {"identity", "software", nullptr},      {"details", "withholding", "payer"},
    {"details", "withholding", "address"},  {"details", "withholding", "gross"},
    {"details", "withholding", "tax"},      {"details", "workers", "name"},
    {"details", "workers", "months"},       {"details", "social", "paid"},
    {"details", "social", "kind"},          {"details", "dependents", "name"},
    {"details", "expenses", "misc"},        {"complete_profile", "trade_name", nullptr},
    {"complete_profile", "name_kana", nullptr}, {"complete_profile", "occupation", nullptr},
    {"complete_profile", "postal_code", nullptr}, {"complete_profile", "rents", "address"},
    {"complete_profile", "rents", "rent"},  {"receipt", "provider", nullptr},
    {"receipt", "paid", nullptr},           {"values", "total_income", nullptr},
    {"assessment", "long_gain", nullptr},   {"business", "sales", nullptr},
    {"loss_section", "carryforward", "kind"}, {"loss_section", "carryforward", "original_loss"},
    {"loss_section", "carryforward", "year"}, {"loss_section", "inventory_disasters", "description"},
    {"loss_section", "inventory_disasters", "cause"}, {"loss_section", "inventory_disasters", "date"},
    {"loss_section", "asset_reliefs", "property_address"}, {"loss_section", "aoiro", nullptr},
    {"loss_values", "total_income", nullptr}, {"loss_values", "carryforward_deduction", nullptr},
    {"loss_values", "separate_short_revenue", nullptr},
};

// Follows a slot of two or three names and stores the value there. It expects the fixture's shape:
// the first name must lead to a map. A last name that is absent is created, which is how
// loss_section gains an aoiro entry that the fixture does not have.
void put(Json& input, const char* const* slot, Json value) {
    Json& map = input[slot[0]];
    // A null third name marks a two-step slot, so identity, name replaces
    // input["identity"]["name"].
    if (!slot[2]) {
        map[slot[1]] = std::move(value);
        return;
    }
    Json& inner = map[slot[1]];
    if (inner.is_array() && !inner.empty()) {
        // For a list the third name applies to its first element: details, withholding, gross
        // replaces input["details"]["withholding"][0]["gross"].
        inner[0][slot[2]] = std::move(value);
    } else {
        // Taken when the middle value is a map, as for details, expenses, misc.
        inner[slot[2]] = std::move(value);
    }
}

// Traps unless the text parses. The flag whole separates a complete document from a fragment meant
// to be placed inside one, and only a complete document has to carry the export marker.
void requireDocument(const std::string& text, bool whole) {
    pugi::xml_document xml;
    // A fragment is put inside a single root element that declares the gen prefix. pugixml reports
    // an error for a document without any element, so an empty fragment, a legitimate result,
    // would otherwise look broken.
    const std::string wrapped = whole ? text : "<F xmlns:gen=\"g\">" + text + "</F>";
    if (!xml.load_buffer(wrapped.data(), wrapped.size())) {
        __builtin_trap();
    }
    if (whole && text.find("export_ready=false") == std::string::npos) {
        __builtin_trap();
    }
}

// Runs one step and absorbs the three refusal types listed. An exception of any other type passes
// through and leaves the fuzz entry uncaught, which ends the process and is reported as a crash.
template <class F>
void refusalsOnly(F&& write) {
    try {
        write();
    } catch (const core::FormatException&) {
    } catch (const etax::Koa110Exception&) {
    } catch (const etax::FiscalInputException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two control bytes come first: data[0] picks the kind of change, data[1] the slot and the
    // options of two writers. What follows is the payload, which may be empty.
    if (size < 2) {
        return 0;
    }
    Json input = fixture();
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    // There are 35 slots, so data[1] = 40 gives index 5, the gross amount of the withholding row.
    // The same byte also sets one flag by its remainder modulo 2 and another modulo 3. As 35, 2
    // and 3 share no factor and 35 * 6 = 210 fits in a byte, every slot can meet every combination
    // of the flags.
    const auto slot = slots[data[1] % (sizeof slots / sizeof slots[0])];
    switch (data[0] % 3) {
    case 0: // a whole input map over the fixture's
        try {
            const Json given = core::parseJson(rest);
            // Only a map has entries to lay over the fixture; other JSON values end the run.
            if (!given.is_object()) {
                return 0;
            }
            for (const auto& item : given.items()) {
                // The overlay works at the top level only: a given "details" replaces that whole
                // map, while maps that are not named keep the fixture's values. An empty object
                // therefore runs the writers on the unchanged return.
                input[item.key()] = item.value();
            }
        } catch (const core::Error&) {
            // Malformed JSON gives the writers nothing to work on, so the run ends without a
            // finding.
            return 0;
        }
        break;
    case 1: // raw text, invalid UTF-8 and lone surrogates included
        // The value is made directly from the bytes, because parsing them as JSON would refuse
        // malformed UTF-8 before any writer saw it. In slots that hold amounts this also puts a
        // text where a number belongs.
        put(input, slot, Json(rest));
        break;
    default: // any JSON value, huge numbers included
        try {
            // Parsing comes before the call, so put receives a complete value or does not run at
            // all.
            put(input, slot, core::parseJson(rest));
        } catch (const core::Error&) {
            return 0;
        }
    }
    // The outer guard covers the identity and the base document. If either is refused, the
    // remaining writers are skipped, since they need one or both of them.
    refusalsOnly([&] {
        const auto identity = etax::SyntheticIdentity::parse(input["identity"]);
        // This document is the base for the steps below. They read it but never replace it, so
        // each of them starts from the same text and their order does not matter.
        const std::string doc = etax::ExpandedXmlWriter().write(input["business"], input["profile"], input["details"],
                                                                identity, false);
        requireDocument(doc, true);
        // Each later writer has a guard of its own, so a refusal by one does not keep the others
        // from running on the same input.
        refusalsOnly([&] {
            requireDocument(etax::CombinedXmlWriter::completeHeaderAndRent(doc, input["complete_profile"], identity,
                                                                           data[1] % 2 == 0),
                            true);
        });
        refusalsOnly([&] {
            // The result is checked as a fragment, without the search for the export marker.
            requireDocument(etax::writeCapitalOffsetForm(input["assessment"], input["values"], identity), false);
        });
        refusalsOnly([&] { requireDocument(etax::writeCapitalFourthPages(input["assessment"], input["values"], doc), false); });
        refusalsOnly([&] { requireDocument(etax::receiptRowXml(input["receipt"], "KMD"), false); });
        refusalsOnly([&] { requireDocument(etax::casualtyPage("", doc), false); });
        refusalsOnly([&] {
            // Builds on doc and must again give a complete document. The last argument is false
            // when data[1] is a multiple of 3: byte 75 selects slot 5 with false, byte 40 the same
            // slot with true.
            requireDocument(etax::lossForms2026(doc, input["loss_section"], input["loss_values"], data[1] % 3 != 0),
                            true);
        });
    });
    return 0;
}
