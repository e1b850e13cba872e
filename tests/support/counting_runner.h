#pragma once

#include <functional>
#include <optional>

#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"

// The home's runner over the open data, for page tests: its re-read of the
// books only counts.
struct CountingRunner {
    std::optional<app::Ledger> ledger = app::Ledger::open();
    int refreshes = 0;
    app::BackgroundRunner runner{ledger,
                                 [this](std::function<void()> shown) {
                                     ++refreshes;
                                     shown();
                                 },
                                 {}};
    app::PageContext context() { return {&ledger, &runner, {}}; }
};
