#pragma once

#include <functional>
#include <tuple>
#include <utility>

namespace app {

// Hands the heap freed so far back to the system, where the C library keeps
// it for reuse otherwise (glibc; elsewhere nothing to do).
void returnFreedMemory();

// Runs a job on the shared worker pool.
void runOnPool(std::function<void()> job);

// The books a screen no longer shows (a large list of entries, its finance
// book) freed on a worker, and the memory handed back: neither closing a
// screen nor taking books read again waits for it on the UI thread. Each
// value given is its last hold or a share that may outlive it.
template <class... Held>
void letGoOnWorker(Held&&... held) {
    runOnPool([kept = std::make_tuple(std::forward<Held>(held)...)]() mutable {
        { auto gone = std::move(kept); }
        returnFreedMemory();
    });
}

} // namespace app
