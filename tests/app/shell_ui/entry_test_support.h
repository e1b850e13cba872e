#pragma once

#include <filesystem>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "app/shell/ui/accounting_app.h"
#include "core/crypto.h"
#include "support/data_root.h"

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

// Runs act on the next modal dialog once it is shown (the caller then opens it).
inline void onNextDialog(std::function<void(QDialog&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}
