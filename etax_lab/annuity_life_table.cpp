/*
 * Looks up the years for a life annuity in a fixed table with one row per age and a column for
 * each sex. The age is checked before it becomes an index, because a negative one would turn into
 * a huge unsigned number.
 */
#include "etax_lab/annuity_life_table.h"

#include <array>

#include "core/errors.h"

namespace etax {

namespace {

// The order matters: the table's pairs are filled in by position, male first.
struct LifeYears {
    int male;
    int female;
};

// Row n is the age n; the last row serves every age from 97 on.
constexpr std::array<LifeYears, 98> lifeTable{{
    {74, 80}, {74, 79}, {73, 78}, {72, 77}, {71, 77}, {70, 76}, {69, 75}, {68, 74}, {67, 73}, {66, 72},
    {65, 71}, {64, 70}, {63, 69}, {62, 68}, {61, 67}, {60, 66}, {59, 65}, {58, 64}, {57, 63}, {56, 62},
    {55, 61}, {54, 60}, {53, 59}, {52, 58}, {51, 57}, {50, 56}, {50, 55}, {49, 54}, {48, 53}, {47, 52},
    {46, 51}, {45, 50}, {44, 49}, {43, 48}, {42, 47}, {41, 46}, {40, 45}, {39, 44}, {38, 43}, {37, 42},
    {36, 41}, {35, 40}, {34, 39}, {33, 38}, {32, 37}, {32, 36}, {31, 36}, {30, 35}, {29, 34}, {28, 33},
    {27, 32}, {26, 31}, {25, 30}, {25, 29}, {24, 28}, {23, 27}, {22, 26}, {21, 25}, {20, 25}, {20, 24},
    {19, 23}, {18, 22}, {17, 21}, {17, 20}, {16, 19}, {15, 18}, {14, 18}, {14, 17}, {13, 16}, {12, 15},
    {12, 14}, {11, 14}, {10, 13}, {10, 12}, {9, 11}, {8, 11}, {8, 10}, {7, 9}, {7, 9}, {6, 8},
    {6, 8}, {6, 7}, {5, 7}, {5, 6}, {4, 6}, {4, 5}, {4, 5}, {4, 4}, {3, 4}, {3, 4},
    {3, 3}, {3, 3}, {2, 3}, {2, 3}, {2, 2}, {2, 2}, {2, 2}, {1, 1},
}};

} // namespace

int annuityLifeYears(std::int64_t startAge, bool female) {
    if (startAge < 0 || startAge > 150) {
        throw core::FormatException("Idade inicial inválida.");
    }
    // Age 60 gives 19 for a man and 23 for a woman; age 120 reads row 97 and gives 1.
    const auto& row = lifeTable[static_cast<std::size_t>(startAge > 97 ? 97 : startAge)];
    return female ? row.female : row.male;
}

} // namespace etax
