#pragma once

#include <functional>

#include <QVariant>

#include "app/shell/ui/app_dialog.h"

class QWidget;

namespace app {

// Opens a modal dialog and runs dispose once, when the dialog's content is
// finally destroyed: after this function has returned the result (on the
// next turn of the event loop), so that whatever the content used lives
// as long as the content.
QVariant showDisposingDialog(QWidget* parent, const DialogBuilder& build, std::function<void()> dispose);

} // namespace app
