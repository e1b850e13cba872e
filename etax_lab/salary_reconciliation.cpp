/*
 * Decides which withholding slips count, so that pay already included in a later employer's slip
 * is not claimed twice. A first pass checks each slip alone and indexes it by id; a second follows
 * the consolidated slips to the earlier ones they include and compares the amounts. Only then are
 * the remaining slips copied out, because a slip may be included by one listed after it.
 * Separately paid social insurance has its own check against double counting.
 */
#include "etax_lab/salary_reconciliation.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/checked_int.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/expanded_annual.h"

namespace etax {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw core::FormatException(message); }

bool isTrue(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    return value && value->is_boolean() && value->get<bool>();
}

// A missing key and a null give the same text, and so do the number 5000 and the string "5000", so
// slips differing only in that way share a fingerprint.
std::string textForm(const core::Json* value) {
    if (!value || value->is_null()) {
        return "null";
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    return value->dump();
}

// The order matters: the index of a key here is also its index in the totals of a consolidated
// slip.
const char* const amountKeys[] = {"gross", "tax", "social"};

} // namespace

const std::vector<std::string>& socialInsuranceKinds() {
    static const std::vector<std::string> kinds = {"国民健康保険", "国民年金", "健康保険", "厚生年金", "雇用保険",
                                                   "介護保険", "後期高齢者医療保険", "国民年金基金", "船員保険"};
    return kinds;
}

core::Json reconcileSalarySlips(const core::Json& slips) {
    const core::Json list = records(slips);
    // The pointers lead into list, which is const and outlives the map.
    std::map<std::string, const core::Json*> byId;
    std::set<std::string> fingerprints;
    for (const auto& slip : list) {
        const auto id = core::stringAt(slip, "id");
        // A slip without a text id refuses here too, since the later passes read the id without
        // checking it.
        if (!id || byId.count(*id)) {
            refuse("Comprovante salarial duplicado.");
        }
        std::vector<std::string> parts;
        for (const char* key : {"year", "payer", "address", "gross", "tax", "social"}) {
            parts.push_back(textForm(core::find(slip, key)));
        }
        const std::string fingerprint = core::join(parts, "|");
        // The id is left out of the fingerprint, so the same slip entered again under a new id is
        // still caught.
        if (!fingerprints.insert(fingerprint).second) {
            refuse("Gensen com os mesmos valores e pagador já cadastrado.");
        }
        for (const char* key : {"salary_income_printed", "deductions_printed"}) {
            if (const core::Json* value = core::find(slip, key); value && !value->is_null()) {
                // Called only for its refusal of a bad amount; the result is dropped.
                yen(*value);
            }
        }
        if (const core::Json* mutual = core::find(slip, "small_business_mutual_included");
            mutual && !mutual->is_null() && yen(*mutual) != 0) {
            refuse("小規模企業共済 no Gensen exige dedução própria, não pode ser incluída como seguro social.");
        }
        byId.emplace(*id, &slip);
        const core::Json* includes = core::find(slip, "includes_previous_employer");
        // The flag must be a real boolean on each slip; leaving it out is not read as "no".
        if (!includes || !includes->is_boolean()) {
            refuse("Confirme se o Gensen inclui empregos anteriores.");
        }
    }

    std::set<std::string> included;
    for (const auto& slip : list) {
        if (!isTrue(slip, "includes_previous_employer")) {
            continue;
        }
        const std::string ownId = slip["id"].get<std::string>();
        const core::Json rows = records(core::find(slip, "included_previous"));
        if (!isTrue(slip, "consolidation_confirmed") || rows.empty()) {
            refuse("Confira os valores dos empregos anteriores incluídos no Gensen.");
        }
        core::Int128 totals[3] = {0, 0, 0}; // any number of rows: no overflow
        for (const auto& row : rows) {
            const auto slipId = core::stringAt(row, "slip_id");
            // The set is shared by all consolidated slips, so an earlier slip can be included once
            // in total, not once per consolidated slip. A slip cannot include itself.
            if (!slipId || *slipId == ownId || !included.insert(*slipId).second) {
                refuse("Emprego anterior incluído mais de uma vez.");
            }
            for (int i = 0; i < 3; ++i) {
                totals[i] += yen(core::find(row, amountKeys[i]));
            }
            const auto entered = byId.find(*slipId);
            // An earlier slip that was not entered separately has nothing to compare or leave out,
            // but its amounts are already in the totals.
            if (entered == byId.end()) {
                continue;
            }
            const core::Json& earlier = *entered->second;
            const core::Json* earlierYear = core::find(earlier, "year");
            const core::Json* ownYear = core::find(slip, "year");
            const bool sameYear = (earlierYear ? *earlierYear : core::Json()) == (ownYear ? *ownYear : core::Json());
            // An earlier slip that is itself consolidated refuses, so inclusion goes one level
            // deep. Two missing years count as the same year.
            if (isTrue(earlier, "includes_previous_employer") || !sameYear) {
                refuse("Consolidação salarial encadeada/ano divergente ainda não comprovada.");
            }
            for (const char* key : amountKeys) {
                const core::Json* mine = core::find(earlier, key);
                const core::Json* theirs = core::find(row, key);
                if (!core::jsonEquals(mine ? *mine : core::Json(), theirs ? *theirs : core::Json())) {
                    refuse(std::string("Gensen anterior diverge do consolidado: ") + key + ".");
                }
            }
        }
        for (int i = 0; i < 3; ++i) {
            // The included amounts may equal the slip but not exceed it: earlier gross of
            // 3,000,000 and 2,500,000 makes 5,500,000 and refuses against a slip of 5,000,000.
            if (yen(core::find(slip, amountKeys[i])) < totals[i]) {
                refuse(std::string("Valores anteriores excedem o Gensen consolidado: ") + amountKeys[i] + ".");
            }
        }
    }

    core::Json result = core::Json::array();
    for (const auto& slip : list) {
        if (included.count(slip["id"].get<std::string>())) {
            continue;
        }
        core::Json copy = slip;
        // What the slip included has been dropped from the list, so the copy stands alone and its
        // flag is cleared.
        core::setKeepingPlace(copy, "includes_previous_employer", false);
        result.push_back(std::move(copy));
    }
    return result;
}

void validateSeparateSocial(const core::Json& row) {
    const auto kind = core::stringAt(row, "kind");
    const auto& kinds = socialInsuranceKinds();
    // The kind must match one of the listed texts exactly; a missing kind refuses with the same
    // message.
    if (!kind || std::find(kinds.begin(), kinds.end(), *kind) == kinds.end()) {
        refuse("Esse desconto não está entre as contribuições sociais comprovadas. Imposto residencial e imposto "
               "retido não são seguro social.");
    }
    if (isTrue(row, "paid_via_gensen") || isTrue(row, "already_in_other_claim")) {
        refuse("Contribuição já incluída no Gensen/outra dedução; não cadastre novamente.");
    }
}

} // namespace etax
