/*
 * Combines the screen's own hold with a queried callback into one busy state, signalling only when
 * that state changes.
 */
#include "app/home/ui/home_busy.h"

#include <utility>

namespace app {

HomeBusy::HomeBusy(std::function<bool()> working, QObject* parent) : QObject(parent), working_(std::move(working)) {}

void HomeBusy::setOwn(bool busy) {
    own_ = busy;
    update();
}

void HomeBusy::update() {
    const bool busy = own_ || working_();
    if (busy_ == busy) return;
    busy_ = busy;
    emit changed(busy);
}

} // namespace app
