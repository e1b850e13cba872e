/*
 * Works out how much of a payment an asset may still claim, and holds the ticks and shares of the
 * payment dialog until they are confirmed. openPaymentLinks copies the editor's links into a
 * draft, and tickPayment and typePaymentShare change that draft alone. confirmPaymentLinks writes
 * it back without checking it, so paymentLinksValid has to be asked first.
 */
#include "app/assets/asset_payment_links.h"

#include <algorithm>
#include <charconv>

#include "core/text.h"
#include "core/yen.h"

namespace app {

namespace {

// What the payment has left once the other assets took their shares, never
// below 0; when their shares cannot even be summed, nothing is left.
std::int64_t leftByOthers(const Entry& entry, const std::vector<FixedAsset>& assets, const std::string& ownId) {
    try {
        const core::Yen taken = core::Yen::sum(assets, [&](const FixedAsset& asset) {
            const auto& ids = asset.purchaseEntryIds;
            const bool takes = asset.id != ownId && std::find(ids.begin(), ids.end(), entry.id) != ids.end();
            return takes ? asset.allocation(entry.id, entry.amount) : std::int64_t{0};
        });
        // Shares of 30,000 and 50,000 on a payment of 100,000 leave 20,000; shares of 120,000
        // leave 0, not -20,000.
        return std::max(core::Yen(), core::Yen(entry.amount) - taken).value();
    } catch (const core::YenOverflow&) {
        return 0;
    }
}

std::optional<std::int64_t> digitsValue(const std::string& text) {
    const std::string trimmed = core::trim(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // from_chars stops at the first character it cannot use, so the end must be reached too:
    // "1,000" is refused, not read as 1. A leading minus is accepted.
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    return value;
}

} // namespace

std::int64_t paymentAvailable(const Entry& entry, const std::vector<FixedAsset>& assets, const std::string& ownId) {
    return leftByOthers(entry, assets, ownId);
}

std::int64_t defaultPaymentShare(const std::string& costText, std::int64_t available) {
    return std::min(digitsValue(costText).value_or(available), available);
}

std::vector<const Entry*> offeredPayments(const std::vector<Entry>& entries, const std::vector<FixedAsset>& assets,
                                          const std::string& ownId) {
    std::vector<const Entry*> offered;
    for (const Entry& entry : entries) {
        if (entry.id.empty() || entry.isIncome || entry.usage != Usage::commercial) continue;
        // The pointers lead into entries and hold only while that vector is unchanged.
        if (leftByOthers(entry, assets, ownId) > 0) offered.push_back(&entry);
    }
    return offered;
}

bool PaymentLinkDraft::isSelected(const std::string& id) const {
    return std::find(selected.begin(), selected.end(), id) != selected.end();
}

const std::int64_t* PaymentLinkDraft::shareOf(const std::string& id) const {
    for (const auto& [key, value] : shares) {
        // Points into shares, so adding a share can invalidate it.
        if (key == id) return &value;
    }
    return nullptr;
}

PaymentLinkDraft openPaymentLinks(const AssetEditorState& state) { return {state.links, state.allocations}; }

void tickPayment(PaymentLinkDraft& draft, const std::string& id, bool on, std::int64_t defaultShare) {
    if (!on) {
        std::erase(draft.selected, id);
        return;
    }
    if (!draft.isSelected(id)) draft.selected.push_back(id);
    // A share typed earlier beats the default: type 3,000, untick and tick again, and 3,000 is
    // back.
    if (!draft.shareOf(id)) draft.shares.emplace_back(id, defaultShare);
}

void typePaymentShare(PaymentLinkDraft& draft, const std::string& id, const std::string& text) {
    // The 0 stored for unreadable text makes paymentLinksValid refuse the payment while it is
    // ticked.
    const std::int64_t value = digitsValue(text).value_or(0);
    for (auto& [key, share] : draft.shares) {
        if (key == id) {
            share = value;
            return;
        }
    }
    draft.shares.emplace_back(id, value);
}

bool paymentLinksValid(const PaymentLinkDraft& draft, const std::vector<const Entry*>& offered,
                       const std::vector<FixedAsset>& assets, const AssetEditorState& state) {
    for (const Entry* entry : offered) {
        if (!draft.isSelected(entry->id)) continue;
        const std::int64_t available = paymentAvailable(*entry, assets, state.id);
        const std::int64_t* typed = draft.shareOf(entry->id);
        // A ticked payment without a stored share is judged by its default. That is already capped
        // at the free balance, so only a stored share can exceed it.
        const std::int64_t value = typed ? *typed : defaultPaymentShare(state.cost, available);
        if (value <= 0 || (typed && *typed > available)) return false;
    }
    return true;
}

void confirmPaymentLinks(AssetEditorState& state, const PaymentLinkDraft& draft) {
    state.links = draft.selected;
    state.allocations.clear();
    for (const auto& [id, share] : draft.shares) {
        // The draft still holds shares of unticked rows, which must not reach the editor.
        if (draft.isSelected(id)) state.allocations.emplace_back(id, share);
    }
    if (!state.links.empty()) state.recordPayment = false;
}

} // namespace app
