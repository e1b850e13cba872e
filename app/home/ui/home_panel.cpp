#include "app/home/ui/home_panel.h"

#include <algorithm>

#include <QBoxLayout>
#include <QWidget>

#include "app/shell/ui/card_style.h"

namespace app {

namespace {

constexpr int kPadding = 20;
constexpr int kBelowHeading = 16;

} // namespace

void stylePanel(QWidget* card) {
    // The style names the card itself, so its fields keep their own look.
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(lightCardSheet(QStringLiteral("#") + card->objectName(),
                                       QStringLiteral("background:white; border:1px solid #C9D9E8; border-radius:12px")));
}

void frameAsPanel(QWidget* card, QBoxLayout* column) {
    stylePanel(card);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    // Called with the heading as the column's only item so far.
    column->addSpacing(std::max(0, kBelowHeading - 2 * std::max(0, column->spacing())));
}

} // namespace app
