#include "app/shell/ui/card_style.h"

namespace app {

QString lightCardSheet(const QString& selector, const QString& rules) {
    const QString ink = QString::fromLatin1(kCardInk);
    return QStringLiteral("%1 { %2; color:%3; } %1 QLabel, %1 QCheckBox, %1 QRadioButton { color:%3; }")
        .arg(selector, rules, ink);
}

} // namespace app
