/*
 * Turns calculated asset years into positioned text for the depreciation table of a statement
 * mirror page. assetMirrorFields gives each row a fixed vertical line and appends its cells,
 * taking x positions and widths from one of two layouts picked by blueReturn. The helpers above it
 * only turn a row, date or rate into text, and no state is kept between calls.
 */
#include "app/assets/asset_mirror_fields.h"

#include "core/checked_int.h"

namespace app {

namespace {

using depreciation_detail::monthOf;
using depreciation_detail::yearOf;

std::string grouped(std::int64_t amount) {
    const bool negative = amount < 0;
    std::string digits = std::to_string(negative ? -amount : amount);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The comma depends on the digits still to come: 1234567 gets one at i = 1 (six left) and
        // i = 4 (three left), giving 1,234,567. The i > 0 test keeps 123456 from starting with a
        // comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string methodAbbreviation(const AssetYear& row) {
    if (row.fiveYear) return "均等";
    switch (row.asset.effectiveMethod()) {
    case DepreciationMethod::linear: return "定額";
    case DepreciationMethod::oldLinear: return "旧定額";
    case DepreciationMethod::oldDeclining: return "旧定率";
    case DepreciationMethod::declining200:
    case DepreciationMethod::declining250: return "定率";
    case DepreciationMethod::pooled: return "一括";
    case DepreciationMethod::blueImmediate: return "少額";
    case DepreciationMethod::immediate:
    case DepreciationMethod::manual:
    case DepreciationMethod::none: return "確認済";
    }
    return "確認済";
}

std::string notesOf(const AssetYear& row) {
    const FixedAsset& a = row.asset;
    if (a.method == DepreciationMethod::blueImmediate) return "措法28の2";
    if (a.method == DepreciationMethod::pooled) return "一括償却";
    // The first match wins, so a method note hides a disposal and a disposal hides the asset's own
    // notes. An asset sold in March 2024 shows the month in its 2024 row only.
    if (a.disposalDate && yearOf(*a.disposalDate) == row.year) {
        return std::to_string(monthOf(*a.disposalDate)) + "月 売却・除却";
    }
    return a.notes;
}

std::string rateText(std::int64_t rate) {
    // The rate is in thousandths, so the remainder needs its leading zeros back: 67 becomes
    // "0.067", not "0.67".
    std::string fraction = std::to_string(rate % 1000);
    while (fraction.size() < 3) fraction.insert(fraction.begin(), '0');
    return std::to_string(rate / 1000) + "." + fraction;
}

} // namespace

std::string mirrorAcquisitionDate(const core::CivilDate& date) {
    // The era of the day itself: Heisei began on 8 January 1989 and Reiwa on
    // 1 May 2019, so the year alone does not tell it. Before Heisei the
    // forms take the Western year.
    using namespace std::chrono;
    const int y = yearOf(date);
    const std::string month = std::to_string(monthOf(date));
    // April 2019 gives "H31.4" and May 2019 "R1.5"; 7 January 1989 is still "1989.1".
    if (date >= year{2019} / May / 1) return "R" + std::to_string(y - 2018) + "." + month;
    if (date >= year{1989} / January / 8) return "H" + std::to_string(y - 1988) + "." + month;
    return std::to_string(y) + "." + month;
}

std::int64_t guaranteeAmount(const FixedAsset& asset) {
    const auto rates = decliningRates(asset.method, asset.life);
    if (!rates) return 0;
    // The rate counts hundred-thousandths and the result rounds up: 333,333 at 10,800 is
    // 35,999.964, so 36,000. The product is formed in 128 bits because it can exceed 64 before the
    // division.
    const auto value =
        core::narrowToInt64(core::ceilDiv(core::Int128(asset.fiscalAcquisitionCost()) * rates->guarantee, 100'000));
    return value.value_or(0);
}

std::vector<MirrorField> assetMirrorFields(const std::vector<const AssetYear*>& rows, bool blueReturn) {
    std::vector<MirrorField> fields;
    const std::size_t limit = blueReturn ? 7 : 6;
    for (std::size_t i = 0; i < rows.size() && i < limit; ++i) {
        const AssetYear& row = *rows[i];
        const FixedAsset& a = row.asset;
        // The middle of the row. Offset -7 centres a single value, while -14 and +1 stack two
        // values in one cell.
        const double line = blueReturn ? double(i) * 29.5 + 437 : double(i) * 28.3 + 431;
        auto add = [&](std::string text, double xBlue, double xWhite, double y, double wBlue, double wWhite,
                       double size) {
            fields.push_back({std::move(text), blueReturn ? xBlue : xWhite, y, blueReturn ? wBlue : wWhite, size});
        };
        const bool declining =
            a.method == DepreciationMethod::declining200 || a.method == DepreciationMethod::declining250;
        add(a.name, 42, 53, line - 7, 95, 91, 9);
        add(mirrorAcquisitionDate(a.purchaseDate), 145, 150, line - 14, 81, 99, 9);
        add(std::to_string(a.quantity), 145, 150, line + 1, 81, 99, 9);
        add(grouped(a.fiscalAcquisitionCost()), 250, 276, line - 14, 60, 100, 10);
        if (declining) add(grouped(guaranteeAmount(a)), 250, 276, line + 1, 60, 100, 8);
        if (a.method != DepreciationMethod::manual) add(grouped(row.basis), 315, 382, line - 7, 90, 112, 10);
        add(methodAbbreviation(row), 412, 500, line - 7, 31, 36, 8);
        // Pooled assets print 3 here whatever life is stored.
        add(std::to_string(a.method == DepreciationMethod::pooled ? 3 : a.life), 450, 544, line - 7, 24, 16, 9);
        if (row.rate > 0) add(rateText(row.rate), 480, 563, line - 7, 41, 33, 9);
        add(std::to_string(row.months), 530, 602, line - 13, 32, 28, 9);
        add(grouped(row.charge), 572, 637, line - 7, 76, 73, 10);
        add("0", 655, 715, line - 7, 68, 55, 10);
        add(grouped(row.charge), 730, 776, line - 7, 76, 72, 10);
        add(displayedPercentText(a, row.year), 814, 854, line - 7, 32, 26, 9);
        add(grouped(row.businessCharge), 853, 888, line - 7, 76, 72, 10);
        add(grouped(row.closing), 938, 967, line - 7, 74, 64, 10);
        // Optional cells are skipped, not added blank, so the number of fields varies by row and a
        // field cannot be found by its index.
        if (std::string notes = notesOf(row); !notes.empty()) add(std::move(notes), 1020, 1038, line - 7, 75, 61, 8);
    }
    return fields;
}

} // namespace app
