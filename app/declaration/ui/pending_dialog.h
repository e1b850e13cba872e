#pragma once

#include <cstddef>
#include <string>
#include <optional>
#include <vector>

class QWidget;

namespace app {

struct PendingItem;

// What the user chose in "Precisa de atenção".
struct PendingChoice {
    enum Kind { item, history, information };
    Kind kind = item;
    std::size_t index = 0; // the item's position, for item
};

// The pending dialog over the items: the required ones, the history button
// when entries wait for review, the optional ones folded under their toggle
// and the information action. None when closed.
std::optional<PendingChoice> choosePending(QWidget* parent, const std::vector<PendingItem>& items, bool history,
                                           bool wide);

// The key of an item's button: "pending-open-" [+ "optional-"] + the
// target's name [+ "-" + position when an earlier item has the same target
// and flag].
std::string pendingButtonKey(const std::vector<PendingItem>& items, std::size_t index);

} // namespace app
