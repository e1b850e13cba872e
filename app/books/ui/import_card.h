#pragma once

#include <QList>
#include <QString>

class QFrame;
class QWidget;

namespace app {

// A card of the import screen: thin dark-blue border, rounded corners, the
// title above the children. The card of the file's own line is light blue.
QFrame* importCard(const QString& title, const QList<QWidget*>& children);

// The property that marks a card's title label (its font follows the page's
// text scale).
inline constexpr const char* kCardTitle = "importCardTitle";

} // namespace app
