#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QTimer>

#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace app {
class ScrollToTopList;
}

namespace app::sync {

// "Versões preservadas": the versions kept when one record was changed
// separately on two devices, each with a way to put it back. The list is
// read and the recovery written on the runner.
class SyncHistoryPage : public QDialog {
    Q_OBJECT
public:
    explicit SyncHistoryPage(PageContext context, QWidget* parent = nullptr);

    // Reads the list again as soon as the runner is free.
    void reload();
    // Puts the version back after the user's confirmation (confirm = false
    // skips the question, for callers that asked already). Answers whether
    // the recovery started; the page stays busy until the list read again
    // is shown.
    bool recover(const std::string& key, bool confirm = true);
    bool busy() const { return busy_; }

private:
    void readList();
    // Empty when the list could not be read: only the explanation shows.
    void showVersions(std::optional<std::vector<SyncConflict>> items);
    void showBusy();
    void notify(const QString& text);

    PageContext context_;
    QVBoxLayout* list_ = nullptr;
    QProgressBar* loading_ = nullptr;
    ScrollToTopList* scroll_ = nullptr;
    QLabel* notice_ = nullptr;
    QTimer noticeTimer_;
    std::vector<SyncConflict> items_;
    bool busy_ = false;
};

} // namespace app::sync
