#pragma once

#include <string>
#include <vector>

#include "app/assets/depreciation.h"
#include "core/civil_time.h"

namespace app {

// One value drawn on a statement mirror page: the text right-aligned in a box
// at x, y (top left) of the given width, size + 3 tall, in page-image units
// (the page is 1123 units wide).
struct MirrorField {
    std::string text;
    double x = 0;
    double y = 0;
    double width = 0;
    double size = 0;
};

// The depreciation schedule fields of the first rows: 7 on the blue-return
// page, 6 on the white-return page, row after row.
std::vector<MirrorField> assetMirrorFields(const std::vector<const AssetYear*>& rows, bool blueReturn);

// The acquisition year and month as the forms write them ("R6.4", "H1.1",
// "1988.12").
std::string mirrorAcquisitionDate(const core::CivilDate& date);

// The guarantee amount of a declining-balance asset (0 for any other).
std::int64_t guaranteeAmount(const FixedAsset& asset);

} // namespace app
