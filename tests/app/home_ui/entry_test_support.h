#pragma once

#include <filesystem>

#include <QTest>
#include <QThreadPool>

#include "app/home/ui/accounting_app.h"
#include "core/crypto.h"
#include "support/data_root.h"
#include "support/dialogs.h"

// A LOCALAPPDATA of its own for each test, with the home screen opened on it.
class EntryDataRoot : public TempDataRoot {
public:
    EntryDataRoot() : TempDataRoot("home-entries") {}
};

inline bool waitOpened(app::AccountingHome& home) {
    return QTest::qWaitFor([&] { return !home.loading(); }, 10000) && home.ledger().has_value();
}

// Waits until the books hold the given number of entries and no action runs.
inline bool waitEntries(app::AccountingHome& home, std::size_t count) {
    return QTest::qWaitFor([&] { return !home.busy() && home.books().entries.size() == count; }, 10000);
}

