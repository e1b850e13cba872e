#include "app/shell/balance_style.h"

namespace app {

pdf::TextStyle negativeBalanceStyle(pdf::TextStyle base) {
    // The figures face is bold already; the document's regular face turns bold.
    if (base.face == pdf::Face::regular) base.face = pdf::Face::bold;
    base.color = negativeBalanceColour;
    return base;
}

} // namespace app
