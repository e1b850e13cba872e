#pragma once

#include "app/store/finance.h"
#include "app/store/usage.h"

class QWidget;

namespace app {

class BackgroundRunner;

// What the accounts screen hands to its dialogs and actions: where they are
// shown, the runner that writes to the store off the UI thread and re-reads
// the books after a save, the book last read by the home screen, and the
// screen's mode.
struct FinanceContext {
    QWidget* parent = nullptr;
    BackgroundRunner* runner = nullptr;
    const FinanceBook* book = nullptr;
    Usage usage = Usage::commercial;
};

} // namespace app
