// Feeds the engine entry maps made from the fuzzer's bytes: a complete return
// whose values are replaced, at fuzzer-chosen places, by values of every kind
// (wrong types, huge and negative numbers, reals, empty texts, lists, maps
// with credential-looking keys), and raw bytes read as JSON. The entry must
// return a result map every time and never throw.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/integrated_declaration.h"

namespace {

using core::Json;

// A valid return to start from: salary with a side business, a spouse, a
// medical receipt, a pension, a land sale and a blue-return section.
const Json& seed() {
    // Parsed on the first call and kept constant; each run that mutates works on its own copy, so
    // changes never leak into a later run.
    static const Json value = core::parseJson(R"({"format":"TOLVEK_ETAX_INPUT_1","synthetic":true,"year":2026,
      "export_ready":false,"profile_id":"LAB-fuzz","rules_revision":"18852",
      "base":{"synthetic":true,"year":2026,"resident_full_year":true,"regular_return":true,"shiroiro":true,
        "annual_data_complete":true,"filing_date":"2027-02-16","other_income":0,"other_deductions":0,"tax_credits":0,
        "withholding":0,"prepayments":0,"family_deduction":0,"loss_carryforward":0,"separate_tax_income":0,
        "special_tax_adjustments":0,"social_insurance_paid":0,"social_eligibility_confirmed":true,
        "social_insurance_label":"国民健康保険","social_excluded_from_business_expenses":true},
      "business":{"sales":1200000,"other_revenue":0,"household_consumption":0,"inventory_applicable":false,
        "opening_inventory":0,"purchases":0,"closing_inventory":0,"expenses_excluding_depreciation":200000,"depreciation":0},
      "details":{"social":[],"spouse":{"id":"sp","name":"Hanako","relation":"配偶者","birth":"1985-04-10",
          "income":500000,"resident":true,"same_household":true,"eligibility_confirmed":true,
          "claimed_elsewhere":false,"disabled":false,"family_worker":false,"legal_marriage":true},
        "spouse_applicable":true,"dependents":[],"workers":[],"withholding":[],"prepayments":0,
        "prepayment_notified":true,"expenses":{"rent":0,"repairs":0,"supplies":0,"travel":0,"utilities":0,
          "misc":200000},"family_wages_excluded":true,"personal_deductions_excluded":true},
      "extra":{"salaries":[{"id":"s1","employer_id":"e1","year":2026,"certificate_confirmed":true,
          "includes_previous_employer":false,"included_in_business_revenue":false,
          "social_excluded_from_other_claims":true,"social_source_id":"f1","payer":"K.K.","address":"Nagoya",
          "gross":5000000,"tax":120000,"social":700000}],
        "life":[],"earthquake":[],"special_spouse":null,"special_relatives":[],"under16":[],"disability":null,
        "medical":{"self_medication":false,"notification_used":false,"all_compensation_final":true,
          "receipts_retained":true,"detail_mode":"embedded","receipts":[{"id":"m1","year":2026,
          "same_household":true,"actually_paid":true,"eligible":true,"in_business_expenses":false,
          "category":"treatment","patient":"Titular","provider":"Clínica","paid":250000,"compensated":0}]},
        "medical_applicable":true,"special_spouse_applicable":false,
        "extra_expenses":{"outsourcing":0,"bad_debts":0,"interest":0,"business_taxes":0,"shipping":0,
          "communications":0,"advertising":0,"entertainment":0,"property_insurance":0,"employee_welfare":0},
        "business_details":{"revenue_rows":[{"id":"c1","year":2026,"included_in_summary":true,"name":"Cliente",
          "address":"Nagoya","amount":1200000}],"purchase_rows":[],"asset_rows":[]},
        "all_slips_complete":true,"all_personal_claims_complete":true,
        "extensions2026":{"pensions":[{"id":"p1","kind":"public","year":2026,"certificate_confirmed":true,
            "included_elsewhere":false,"payer":"Nenkin","address":"Tóquio","gross":1200000,"tax":0,"social":0,
            "social_excluded_from_other_claims":true}],
          "real_estate_sales":[{"id":"t1","kind":"land","usage":"other","not_in_inventory":true,
            "not_in_ordinary_income":true,"documents_confirmed":true,"property_address":"Hamamatsu",
            "counterparty_name":"Comprador","counterparty_address":"Shizuoka","category":"宅地",
            "sale_date":"2026-06-01","acquired":"2015-01-10","contract_date":"2026-05-01","proceeds":20000000,
            "purchase_price":12000000,"acquisition_expenses":0,"receivable":20000000}],
          "aoiro":{"business_activity":true,"rental_business_scale":false,"deduction":100000,
            "approval_confirmed":true,"provision":{"mode":"none","prior_reversal":0}}}},
      "profile":{"birth":"1960-03-03"},
      "identity":{"synthetic":true,"export_ready":false,"year":2026,"procedure":"RKO0010",
        "procedure_version":"26.0.0","it_version":"1.5","office_code":"01234","office_name":"Chikusa",
        "user_id":"0000000000000000","name":"Sato Hanako","address":"Nagoya","creation_date":"2027-02-16",
        "software":"Tolvek LAB","creator":"Sato"}})");
    return value;
}

// A cursor over the fuzzer's bytes. Reading past the end yields 0 instead of failing, so a value
// begun near the end of the input can still be completed.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool empty() const { return at >= size; }
    std::uint8_t next() { return at < size ? data[at++] : 0; }
    // Reads eight bytes, the highest first. The shifts are done unsigned so that they cannot
    // overflow; the final cast makes the number negative when the first byte is 0x80 or more, so
    // eight 0xFF bytes give -1. Missing bytes count as zeros at the low end.
    std::int64_t number() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value = (value << 8) | next();
        return static_cast<std::int64_t>(value);
    }
};

// Mixes names that the seed uses, such as year, gross and birth, with names it does not hold, such
// as PIN, token and disposal_year, so generated maps can both resemble real sections and carry
// unexpected entries.
const char* const keys[] = {"PIN", "my_number", "token", "year", "gross", "id", "kind", "paid", "birth",
                            "aoiro", "investments", "disposal_year", "expected", "business", "records_source"};

Json valueFrom(Bytes& in, int depth) {
    // Ten remainders have a case of their own, while 10 and 11 both fall to the map, which makes
    // maps twice as frequent in the selection. An exhausted input reads as 0 and gives null, which
    // also ends any nesting.
    switch (in.next() % 12) {
    case 0: return nullptr;
    case 1: return in.next() % 2 == 0;
    case 2: return in.number();
    case 3: return static_cast<std::int64_t>(in.next()) * 1000;
    case 4: return 1000000000000000LL;
    case 5: return -static_cast<std::int64_t>(in.next());
    // A real with no fraction, from 2026.0 to 2281.0: it looks like a year but has the wrong JSON
    // type for one.
    case 6: return 2026.0 + in.next();
    case 7: return std::string(in.next() % 4, static_cast<char>('a' + in.next() % 26));
    // The month digit runs from 0 to 9 and the day from 0 to 39 without padding, so this gives
    // proper dates such as 2026-05-12 as well as malformed ones such as 2026-00-3.
    case 8: return "2026-0" + std::to_string(in.next() % 10) + "-" + std::to_string(in.next() % 40);
    case 9: {
        Json list = Json::array();
        // The depth limit bounds the recursion: at depth 6 a list or map stays empty and its count
        // byte is not even read. Above that a list gets at most three elements.
        if (depth < 6) for (int n = in.next() % 4; n > 0; --n) list.push_back(valueFrom(in, depth + 1));
        return list;
    }
    default: {
        Json map = Json::object();
        if (depth < 6) {
            // Keys may repeat, and a later value then overwrites the earlier one, so the map can
            // end up with fewer entries than n. Since C++17 the right side of an assignment is
            // evaluated first, so the bytes of the value are taken before the byte that picks its
            // key.
            for (int n = in.next() % 4; n > 0; --n) map[keys[in.next() % std::size(keys)]] = valueFrom(in, depth + 1);
        }
        return map;
    }
    }
}

// Walks down the map along choices of the bytes and replaces what it finds.
void mutate(Json& input, Bytes& in) {
    // Always points at a value inside input, or at input itself, so the final assignment changes
    // the tree in place.
    Json* at = &input;
    for (int depth = 0; depth < 8 && !in.empty(); ++depth) {
        const std::uint8_t choice = in.next();
        // The walk stops when the low three bits of the choice are zero, as with 16, or when there
        // is nothing to descend into. Stopping at the first step replaces the entire input. The
        // test for an empty container must come before the modulo below, which would otherwise
        // divide by zero.
        if ((choice & 7) == 0 || !(at->is_object() || at->is_array()) || at->empty()) break;
        // For example, choice 13 at the seed's root, which has twelve entries, gives index 1, the
        // second entry in iteration order.
        const std::size_t index = choice % at->size();
        if (at->is_array()) {
            at = &(*at)[index];
        } else {
            auto it = at->begin();
            // Object iterators cannot jump to a position, so this steps forward entry by entry.
            std::advance(it, static_cast<long>(index));
            at = &it.value();
        }
    }
    *at = valueFrom(in, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Json input;
    // The first byte selects the road: an opening brace means the whole input is JSON text, and
    // any other byte starts a series of mutations of the seed.
    if (data[0] == '{') {
        try {
            input = core::parseJson(std::string(reinterpret_cast<const char*>(data), size));
        } catch (const std::exception&) {
            // Text that does not parse never reaches the engine, so it is no finding.
            return 0;
        }
    } else {
        input = seed();
        // The cursor starts at the very first byte, so the byte tested above also serves as the
        // first choice. Each call of mutate reads at least one byte while some remain, which
        // guarantees that the loop ends; later calls work on the tree the earlier ones left.
        Bytes in{data, size};
        while (!in.empty()) mutate(input, in);
    }
    // Kept to show afterwards that evaluate left its argument unchanged.
    const Json before = input;
    Json result;
    try {
        result = etax::IntegratedDeclaration().evaluate(input);
    } catch (...) {
        __builtin_trap(); // the entry never throws
    }
    // The object test comes first because looking up a text key in a list or scalar would throw. A
    // missing key reads as null here, which differs from the expected value and so also traps.
    if (!result.is_object() || result["format"] != "TOLVEK_ETAX_RESULT_1" || result["export_ready"] != false ||
        !core::jsonEquals(before, input)) {
        __builtin_trap();
    }
    return 0;
}
