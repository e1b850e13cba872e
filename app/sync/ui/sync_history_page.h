#pragma once

#include <QDialog>

#include "app/store/ledger.h"

class QVBoxLayout;

namespace app::sync {

// "Versões preservadas": the versions kept when one record was changed
// separately on two devices, each with a way to put it back.
class SyncHistoryPage : public QDialog {
    Q_OBJECT
public:
    explicit SyncHistoryPage(Ledger& ledger, QWidget* parent = nullptr);

    void reload();
    // Puts the version back after the user's confirmation (confirm = false
    // skips the question, for callers that asked already).
    bool recover(const std::string& key, bool confirm = true);

private:
    Ledger& ledger_;
    QVBoxLayout* list_ = nullptr;
    bool busy_ = false;
};

} // namespace app::sync
