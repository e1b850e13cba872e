#pragma once

#include "app/forms/form_drawing.h"

namespace app {

// 不動産所得の収支内訳書, one landscape page per KOA130-1 and per KOA130-2
// element, then the fourth sheet's annexes 第四表付表（一）to（三）(the first
// KOA020-6, -7 and -8). Annexes 2 and 3 are drawn over the previous year's
// page images, their year labels written over with this year's.
void rentalAndLossAnnexPages(FormDrawing& drawing);

} // namespace app
