#pragma once

#include <functional>

#include "app/store/finance.h"
#include "app/store/usage.h"

class QWidget;

namespace app {

class Ledger;

// What the accounts screen hands to its dialogs and actions: where they are
// shown, the store, the book last read by the home screen, the screen's
// mode, and the home's refresh of the books (which reports its own
// failures and never throws).
struct FinanceContext {
    QWidget* parent = nullptr;
    Ledger* ledger = nullptr;
    const FinanceBook* book = nullptr;
    Usage usage = Usage::commercial;
    std::function<void()> refresh;
};

} // namespace app
