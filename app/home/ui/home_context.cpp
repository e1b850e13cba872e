/*
 * Gives the home's panels common ways to show notices, change the ledger and open the asset
 * editor. Changes go through the page's runner and are refused while the home is busy.
 */
#include "app/home/ui/home_context.h"

#include <algorithm>

#include "app/assets/ui/asset_editor.h"
#include "app/store/ledger.h"

namespace app {

HomeContext::HomeContext(PageContext page, const HomeBooks& books, const std::vector<Activity>& activities,
                         const HomeSelection& selection, Hooks hooks, QObject* parent)
    : QObject(parent), page_(std::move(page)), books_(books), activities_(activities), selection_(selection),
      hooks_(std::move(hooks)) {}

void HomeContext::notice(const QString& text) const {
    if (page_.notice) page_.notice(text);
}

void HomeContext::floatingNotice(const QString& text) const {
    if (hooks_.floatingNotice) {
        hooks_.floatingNotice(text);
    } else {
        notice(text);
    }
}

// Returns true after telling the user, so a caller can stop there.
bool HomeContext::sayIfBusy() const {
    if (!busy()) return false;
    floatingNotice(QString::fromStdString(stillRunningText()));
    return true;
}

void HomeContext::refreshAccounting() const {
    if (page_.runner) page_.runner->refresh();
}

// Returns false without running anything when busy or without a runner. onSuccess is returned to
// the runner after the action, so an action that throws never hands it over.
bool HomeContext::run(std::function<void(Ledger&)> action, const std::string& failureText,
                      std::function<void()> onSuccess, bool rereadBooks) const {
    if (busy() || !page_.runner) return false;
    return page_.runner->run(
        parent(),
        [action = std::move(action), onSuccess = std::move(onSuccess)](Ledger& ledger) -> std::function<void()> {
            action(ledger);
            return onSuccess;
        },
        failureText, {}, rereadBooks);
}

void HomeContext::editAssetFor(const Entry& entry, QWidget* parent) const {
    if (busy() || entry.id.empty() || !ledger()) return;
    AssetEditorInputs inputs;
    inputs.ledger = &**page_.ledger;
    inputs.runner = page_.runner;
    inputs.assets = books_.assets;
    inputs.entries = books_.entries;
    inputs.year = year();
    // The first asset that lists this entry among its purchases is opened for editing. Only when
    // none does is the entry itself passed to the editor.
    for (const FixedAsset& asset : books_.assets) {
        const auto& ids = asset.purchaseEntryIds;
        if (std::find(ids.begin(), ids.end(), entry.id) != ids.end()) {
            inputs.asset = asset;
            break;
        }
    }
    if (!inputs.asset) inputs.entry = entry;
    inputs.offerPaymentRecord = true;
    openAssetEditor(parent, std::move(inputs));
}

} // namespace app
