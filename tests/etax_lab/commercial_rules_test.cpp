/*
 * Checks the money rules for old and mixed insurance deductions, straight-line depreciation and
 * foreign dependents against tables of worked cases. Calls that may be refused go through
 * refusalOf, which turns an exception into its text; other results are compared as compact JSON.
 * The depreciation and dependent tables start from one valid record and lay a few changes over it,
 * so a row shows just what makes it differ. Two of the tested functions are also registered by
 * name at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/commercial_rules.h"
#include "tests/etax_lab/case_registry.h"
#include "tests/etax_lab/engine_refusal.h"

namespace etax {
namespace {

using core::Json;
using testing::refusalOf;

// Expected when halving or quartering an old-contract premium leaves part of a yen and the caller
// did not allow rounding up.
const std::string oldRounding = "Arredondamento do seguro antigo não comprovado.";

struct DeductionCase {
    std::string name;
    std::function<std::int64_t()> run;
    std::string refusal;
    // Compared for accepted rows only; the 0 in refused rows is filler.
    std::int64_t deduction;
};

// Keeps the returned value through the captured reference, because refusalOf hands back only text.
// The checks are EXPECT, so one failing row does not stop the rest, and the trace names it.
void runDeductions(const std::vector<DeductionCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects -1, so a call that throws where acceptance is expected cannot pass the
        // second check by chance.
        std::int64_t result = -1;
        EXPECT_EQ(refusalOf([&] { result = c.run(); }), c.refusal);
        if (c.refusal == testing::accepted) {
            EXPECT_EQ(result, c.deduction);
        }
    }
}

// The expected damage values are whole up to 10000, then half plus 5000, ending at 15000: 15001
// gives 12500.5, refused unless the flag allows 12501. The life values are whole up to 25000, then
// half plus 12500, then from 50000 a quarter plus 25000, ending at 50000: 80002 gives 45000.5, or
// 45001 with the flag. The flag does not rescue an input that is itself fractional, as 1.5 shows.
TEST(OldInsuranceDeductionTest, DamageAndLifeBracketsWithTheirRounding) {
    runDeductions({
        {"damage 8000", [] { return oldDamageDeduction(8000, false); }, testing::accepted, 8000},
        {"damage 10000", [] { return oldDamageDeduction(10000, false); }, testing::accepted, 10000},
        {"damage 15000", [] { return oldDamageDeduction(15000, false); }, testing::accepted, 12500},
        {"damage 15001", [] { return oldDamageDeduction(15001, false); }, oldRounding, 0},
        {"damage 15001 up", [] { return oldDamageDeduction(15001, true); }, testing::accepted, 12501},
        {"damage 20000", [] { return oldDamageDeduction(20000, false); }, testing::accepted, 15000},
        {"damage 25000", [] { return oldDamageDeduction(25000, false); }, testing::accepted, 15000},
        {"damage real", [] { return oldDamageDeduction(1.5, true); }, testing::moneyRefused, 0},
        {"life 25000", [] { return oldLifeDeduction(25000, false); }, testing::accepted, 25000},
        {"life 40000", [] { return oldLifeDeduction(40000, false); }, testing::accepted, 32500},
        {"life 40001", [] { return oldLifeDeduction(40001, false); }, oldRounding, 0},
        {"life 40001 up", [] { return oldLifeDeduction(40001, true); }, testing::accepted, 32501},
        {"life 50000", [] { return oldLifeDeduction(50000, false); }, testing::accepted, 37500},
        {"life 80000", [] { return oldLifeDeduction(80000, false); }, testing::accepted, 45000},
        {"life 80002", [] { return oldLifeDeduction(80002, false); }, oldRounding, 0},
        {"life 80002 up", [] { return oldLifeDeduction(80002, true); }, testing::accepted, 45001},
        {"life 100000", [] { return oldLifeDeduction(100000, false); }, testing::accepted, 50000},
        {"life 120000", [] { return oldLifeDeduction(120000, false); }, testing::accepted, 50000},
        {"life negative", [] { return oldLifeDeduction(-1, false); }, testing::moneyRefused, 0},
        {"life null", [] { return oldLifeDeduction(Json(), false); }, testing::moneyRefused, 0},
    });
}

// The old premium is first reduced by its own brackets, then added and capped: 40000 gives 32500,
// and 30000 + 32500 = 62500 stops at 40000, or at 60000 with the child flag. An old premium of
// 80000 gives 45000, which stands alone because it beats the 40000 cap. The 40001 row is refused
// for its half yen although the cap would have hidden it.
TEST(MixedLifeDeductionTest, CombinesNewAndOldContractsWithinTheLimits) {
    runDeductions({
        {"both, low old", [] { return mixedLifeDeduction(30000, 40000, false, false); }, testing::accepted, 40000},
        {"both, child limit", [] { return mixedLifeDeduction(30000, 40000, true, false); }, testing::accepted, 60000},
        {"old above 60000", [] { return mixedLifeDeduction(30000, 80000, false, false); }, testing::accepted, 45000},
        {"old above 60000, child", [] { return mixedLifeDeduction(30000, 80000, true, false); }, testing::accepted,
         60000},
        {"no new", [] { return mixedLifeDeduction(0, 80000, false, false); }, testing::accepted, 45000},
        {"no old", [] { return mixedLifeDeduction(30000, 0, false, false); }, testing::accepted, 30000},
        {"small sum", [] { return mixedLifeDeduction(10000, 20000, false, false); }, testing::accepted, 30000},
        {"old needs rounding", [] { return mixedLifeDeduction(30000, 40001, false, false); }, oldRounding, 0},
        {"new not yen", [] { return mixedLifeDeduction("30000", 40000, false, false); }, testing::moneyRefused, 0},
    });
}

// Valid baseline that divides evenly: 1000000 × 200 / 1000 is 200000 for twelve months at a 100 %
// share. A row about fractions has to change it.
Json linearAsset() {
    return Json{{"cost", 1000000},   {"opening_book", 1000000}, {"rate_milli", 200}, {"life", 5},
                {"months", 12},      {"business_percent", 100}, {"acquired", "2020-04-01"},
                {"rate_reviewed", true}};
}

// Works on its own copy of base. A null in changes removes the key instead of storing null, so a
// row that needs a real null must set it another way.
Json with(Json base, const Json& changes) {
    for (const auto& [key, value] : changes.items()) {
        if (value.is_null()) {
            base.erase(key);
        } else {
            base[key] = value;
        }
    }
    return base;
}

// In the seven-month row 334000 × 7 / 12 = 194833.33 rounds up to 194834, and 60 % of that,
// 116900.4, rounds up again to 116901. The closing book falls by the normal charge, not the
// deductible part: 1000000 - 194834 = 805166. With 150000 left, the charge of 200000 is cut to
// 149999 so that one yen remains.
TEST(StraightLineChargeTest, WorkedExamples) {
    struct Case {
        std::string name;
        Json changes;
        std::int64_t normal, deductible, closing;
    };
    const std::vector<Case> cases{
        {"full year, all business", Json::object(), 200000, 200000, 800000},
        {"seven months, 60 %, rounded up",
         Json{{"life", 3}, {"rate_milli", 334}, {"months", 7}, {"business_percent", 60}, {"rounding", "ceil"}}, 194834,
         116901, 805166},
        {"charge stops one yen above zero", Json{{"opening_book", 150000}}, 149999, 149999, 1},
        {"acquired on the first admitted day", Json{{"acquired", "2007-04-01"}}, 200000, 200000, 800000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json result = straightLineCharge(with(linearAsset(), c.changes));
        EXPECT_EQ(core::compactJson(result),
                  core::compactJson(Json{{"normal", c.normal}, {"deductible", c.deductible}, {"closing_book", c.closing}}));
    }
}

// Months of 0 or 13 fail the record check, while 12.0 is refused as not being a whole number. The
// row with life 3 repeats the charge of 194833.33 without a rounding key. The 33 % row needs its
// cost of 1000100, since 33 % of 200000 is a whole 66000 but 33 % of 200020 is 66006.6.
TEST(StraightLineChargeTest, Refusals) {
    const std::string incomplete = "Ficha linear incompleta ou fora do regime pós-2007.";
    struct Case {
        std::string name;
        Json changes;
        std::string refusal;
    };
    const std::vector<Case> cases{
        {"rate of another life", Json{{"rate_milli", 250}}, incomplete},
        {"life outside the table", Json{{"life", 11}, {"rate_milli", 91}}, incomplete},
        {"life as text", Json{{"life", "5"}}, incomplete},
        {"acquired before April 2007", Json{{"acquired", "2007-03-31"}}, incomplete},
        {"date not zero-padded", Json{{"acquired", "2020-1-5"}}, incomplete},
        {"day the calendar lacks", Json{{"acquired", "2021-02-29"}}, incomplete},
        {"date with time", Json{{"acquired", "2020-04-01T00:00:00"}}, incomplete},
        {"rate not reviewed", Json{{"rate_reviewed", "true"}}, incomplete},
        {"no months", Json{{"months", 0}}, incomplete},
        {"thirteen months", Json{{"months", 13}}, incomplete},
        {"share above 100", Json{{"business_percent", 101}}, incomplete},
        {"opening above cost", Json{{"opening_book", 1000001}}, incomplete},
        {"no opening book", Json{{"opening_book", 0}}, incomplete},
        {"missing cost", Json{{"cost", nullptr}}, testing::moneyRefused},
        {"fractional months", Json{{"months", 12.0}}, testing::moneyRefused},
        {"fraction without rounding", Json{{"life", 3}, {"rate_milli", 334}, {"months", 7}},
         "Depreciação fracionária exige regra de arredondamento comprovada."},
        {"business share fraction", Json{{"business_percent", 33}, {"cost", 1000100}, {"opening_book", 1000100}},
         "Rateio fracionário não implementado."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf([&] { straightLineCharge(with(linearAsset(), c.changes)); }), c.refusal);
    }
}

// Valid at 35 only through the living costs paid, since both documents that could replace them are
// false.
Json dependent() {
    return Json{{"age", 35},
                {"income", 0},
                {"same_livelihood", true},
                {"relationship_document", true},
                {"remittance_document", true},
                {"family_worker", false},
                {"claimed_elsewhere", false},
                {"paid_for_living", 400000},
                {"studying_abroad_document", false},
                {"disabled_document", false}};
}

// With no living costs paid, ages 16 and 23 still get 380000, 19 and 20 get 630000, 70 and 75 get
// 480000, whereas 35 and 69 do not qualify. At 35 a study or disability document makes up for the
// costs. At 15 the answer comes before income is read, so the text there causes no refusal.
TEST(ForeignDependentTest, EligibilityAndDeduction) {
    struct Case {
        std::string name;
        Json changes;
        bool eligible;
        std::int64_t deduction;
    };
    const std::vector<Case> cases{
        {"35 with living costs paid", Json::object(), true, 380000},
        {"35 short of living costs", Json{{"paid_for_living", 379999}}, false, 0},
        {"35 studying abroad", Json{{"paid_for_living", 0}, {"studying_abroad_document", true}}, true, 380000},
        {"35 disabled", Json{{"paid_for_living", 0}, {"disabled_document", true}}, true, 380000},
        {"20", Json{{"age", 20}, {"paid_for_living", 0}}, true, 630000},
        {"19", Json{{"age", 19}, {"paid_for_living", 0}}, true, 630000},
        {"23", Json{{"age", 23}, {"paid_for_living", 0}}, true, 380000},
        {"16", Json{{"age", 16}, {"paid_for_living", 0}}, true, 380000},
        {"15 never qualifies, income unread", Json{{"age", 15}, {"income", "unknown"}}, false, 0},
        {"69 short of living costs", Json{{"age", 69}, {"paid_for_living", 0}}, false, 0},
        {"70", Json{{"age", 70}, {"paid_for_living", 0}}, true, 480000},
        {"75", Json{{"age", 75}, {"paid_for_living", 0}}, true, 480000},
        {"income at the limit", Json{{"income", 620000}}, true, 380000},
        {"income above the limit", Json{{"income", 620001}}, false, 0},
        {"not the same livelihood", Json{{"same_livelihood", false}}, false, 0},
        {"no remittance document", Json{{"remittance_document", false}}, false, 0},
        {"family worker", Json{{"family_worker", true}}, false, 0},
        {"claimed elsewhere", Json{{"claimed_elsewhere", true}}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json result = assessForeignDependent(with(dependent(), c.changes));
        // The last three keys are the same in each row: even an eligible person's result is marked
        // as not ready for export.
        const Json expected{{"eligible", c.eligible},
                            {"ordinary_deduction", c.deduction},
                            {"xml_supported", false},
                            {"export_ready", false},
                            {"pending", "Detalhes XML, identificação/documentos estrangeiros e anexos ainda exigem "
                                        "implementação e validação."}};
        EXPECT_EQ(core::compactJson(result), core::compactJson(expected));
    }
}

TEST(ForeignDependentTest, Refusals) {
    const std::string unknown = "Documentos/condições do familiar desconhecidos.";
    struct Case {
        std::string name;
        // A whole record rather than changes, so a row can hold an array or a key with a real
        // null; both are refused like a missing key.
        Json record;
        std::string refusal;
    };
    // Conditions must be real booleans: 0 and "yes" are refused by key name, and when both occur
    // family_worker is the one reported.
    const std::vector<Case> cases{
        {"missing key", with(dependent(), Json{{"remittance_document", nullptr}}), unknown},
        {"null value", [] { Json d = dependent(); d["income"] = nullptr; return d; }(), unknown},
        {"not a map", Json::array(), unknown},
        {"age 121", with(dependent(), Json{{"age", 121}}), "Idade inválida."},
        {"age negative", with(dependent(), Json{{"age", -1}}), "Idade inválida."},
        {"age real", with(dependent(), Json{{"age", 35.0}}), "Idade inválida."},
        {"disabled as text", with(dependent(), Json{{"disabled_document", "yes"}}),
         "Condição obrigatória: disabled_document"},
        {"first bad condition wins", with(dependent(), Json{{"family_worker", 0}, {"disabled_document", "yes"}}),
         "Condição obrigatória: family_worker"},
        {"paid not yen", with(dependent(), Json{{"paid_for_living", -5}}), testing::moneyRefused},
        {"income not yen", with(dependent(), Json{{"income", 1.5}}), testing::moneyRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf([&] { assessForeignDependent(c.record); }), c.refusal);
    }
}

// The input is the asset record itself, shaped like linearAsset(), with no key wrapped around it.
TOLVEK_REGISTER_CASE("etax.straightLineCharge", [](const Json& input) { return straightLineCharge(input); });
TOLVEK_REGISTER_CASE("etax.assessForeignDependent", [](const Json& input) { return assessForeignDependent(input); });

} // namespace
} // namespace etax
