#pragma once

#include <QColor>
#include <QIcon>

#include <optional>

class QPainter;
class QRectF;

namespace app {

// The program's own small icons, drawn as outlines on a 24 × 24 design box,
// so every screen shows the same pictures whatever the platform's theme.
enum class ProgramIcon {
    client,     // a customer's card figure
    storefront, // a supplier's shop front
    menu,
    pencil,
    bin,
    search,
    add,
    addPhoto,
    calendar,
    transfer, // two arrows, one each way
    filter,
    filterOff,
    dashboard, // four panels
    receipt,   // a receipt with a torn edge
    settings,  // a gear
    info,
    back,      // an arrow to the left
    forward,   // an arrow to the right: the next page
    save,      // a floppy disk
    folder,    // an open folder: choose a file to read
    close,     // a cross
    pause,     // two bars
    cloud,
    restore,   // a circling arrow: bring a copy back
    details,   // a sheet with lines: the fiscal details
    devices,   // a screen and a phone: a linked device
    qrCode,    // a QR code: show an invitation
    scanner,   // a viewfinder: read a QR code
    tables,      // a grid of three by three cells: the calculation tables
    reports,     // a sheet with a folded corner and rising bars
    declaration, // a sheet with a folded corner and lines of text: the return
    car,         // a car seen from the side: the vehicle book
};

inline constexpr ProgramIcon kAllProgramIcons[] = {
    ProgramIcon::client, ProgramIcon::storefront, ProgramIcon::menu,     ProgramIcon::pencil,
    ProgramIcon::bin,    ProgramIcon::search,     ProgramIcon::add,      ProgramIcon::addPhoto,
    ProgramIcon::calendar, ProgramIcon::transfer, ProgramIcon::filter,   ProgramIcon::filterOff,
    ProgramIcon::dashboard, ProgramIcon::receipt, ProgramIcon::settings, ProgramIcon::info,
    ProgramIcon::back,     ProgramIcon::save,     ProgramIcon::folder,   ProgramIcon::close,
    ProgramIcon::pause,    ProgramIcon::cloud,    ProgramIcon::restore,  ProgramIcon::details,
    ProgramIcon::devices,  ProgramIcon::qrCode,   ProgramIcon::scanner,
    ProgramIcon::tables,   ProgramIcon::reports,  ProgramIcon::declaration, ProgramIcon::car,
    ProgramIcon::forward,
};

// The ink of an icon of no colour of its own.
inline const QColor kProgramIconInk{0x42, 0x42, 0x42};

// Repainted for every size and device pixel ratio asked for, so it stays
// crisp; disabled, it is drawn at reduced opacity.
QIcon programIcon(ProgramIcon kind, const QColor& colour);
// In kProgramIconInk where that reads on the control's background; the
// control's polish draws it again in the control's text colour where it
// would not (a dark palette).
QIcon programIcon(ProgramIcon kind);
// Such an icon already drawn in a colour, and which icon one is.
QIcon followingProgramIcon(ProgramIcon kind, const QColor& colour);
std::optional<ProgramIcon> followedProgramIcon(const QIcon& icon);

// Paints the icon scaled to the box (for painted rows).
void paintProgramIcon(QPainter& painter, ProgramIcon kind, const QRectF& box, const QColor& colour);

} // namespace app
