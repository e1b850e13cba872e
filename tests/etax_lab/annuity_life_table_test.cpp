/*
 * Checks the lookup of annuity years by age and sex at its ends and in between, and the refusal of
 * ages just outside it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "etax_lab/annuity_life_table.h"
#include "tests/etax_lab/engine_refusal.h"

namespace etax {
namespace {

TEST(AnnuityLifeYearsTest, ReadsTheColumnOfTheSex) {
    struct Case {
        std::int64_t age;
        bool female;
        int years;
    };
    // At 45 the sexes differ, 32 against 36; from 97 on the samples of both stay at 1, up to the
    // last accepted age, 150.
    const std::vector<Case> cases{
        {0, false, 74}, {0, true, 80},  {1, true, 79},   {45, false, 32}, {45, true, 36}, {64, false, 16},
        {65, true, 18}, {96, false, 2}, {97, false, 1},  {97, true, 1},   {120, true, 1}, {150, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.age) + (c.female ? " female" : " male"));
        EXPECT_EQ(annuityLifeYears(c.age, c.female), c.years);
    }
}

TEST(AnnuityLifeYearsTest, RefusesAgesOutsideTheRange) {
    for (const std::int64_t age : {-1, 151}) {
        SCOPED_TRACE(age);
        EXPECT_EQ(testing::refusalOf([&] { annuityLifeYears(age, false); }), "Idade inicial inválida.");
    }
}

} // namespace
} // namespace etax
