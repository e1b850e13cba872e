#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/assets/asset_editor_state.h"
#include "app/store/entry.h"
#include "app/store/fixed_asset.h"

namespace app {

// What of a payment is still free for the edited asset: its amount less what
// the other assets that list it take (the edited asset never counts against
// itself), at least 0.
std::int64_t paymentAvailable(const Entry& entry, const std::vector<FixedAsset>& assets, const std::string& ownId);

// The share a newly ticked payment starts with: the cost (or, when the cost
// text is not a number, the free balance), at most the free balance.
std::int64_t defaultPaymentShare(const std::string& costText, std::int64_t available);

// The payments offered for linking: stored commercial expenses that still
// have something free, in the entries' order.
std::vector<const Entry*> offeredPayments(const std::vector<Entry>& entries, const std::vector<FixedAsset>& assets,
                                          const std::string& ownId);

// One opening of the payment dialog: the ticked ids in order and every typed
// share (a share stays when its row is unticked).
struct PaymentLinkDraft {
    std::vector<std::string> selected;
    std::vector<std::pair<std::string, std::int64_t>> shares;

    bool isSelected(const std::string& id) const;
    const std::int64_t* shareOf(const std::string& id) const;
};

PaymentLinkDraft openPaymentLinks(const AssetEditorState& state);
// Ticking stores the default share when none was typed; unticking keeps it.
void tickPayment(PaymentLinkDraft& draft, const std::string& id, bool on, std::int64_t defaultShare);
// A typed share: the whole number of the text, 0 when blank or unreadable.
void typePaymentShare(PaymentLinkDraft& draft, const std::string& id, const std::string& text);

// Whether every ticked offered payment has a share above 0 within its free
// balance.
bool paymentLinksValid(const PaymentLinkDraft& draft, const std::vector<const Entry*>& offered,
                       const std::vector<FixedAsset>& assets, const AssetEditorState& state);

// Confirms the draft into the editor: the links in tick order, the shares of
// linked ids only; any link switches the recorded payment off.
void confirmPaymentLinks(AssetEditorState& state, const PaymentLinkDraft& draft);

} // namespace app
