#include "core/parallel_indexes.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace core {

namespace {

// More threads than this gain little on the file system's shared locks.
constexpr unsigned maximumThreads = 4;
// Items taken at once: small enough to share the tail evenly.
constexpr std::size_t chunk = 32;

} // namespace

void forEachIndex(std::size_t count, std::size_t minimumPerThread, const std::function<void(std::size_t)>& work) {
    const std::size_t perThread = std::max<std::size_t>(minimumPerThread, 1);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto threads = static_cast<unsigned>(
        std::min<std::size_t>({count / perThread, static_cast<std::size_t>(cores), maximumThreads}));
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }

    std::atomic<std::size_t> next{0};
    // The lowest index that failed so far; items past it need not run.
    std::atomic<std::size_t> failedAt{std::numeric_limits<std::size_t>::max()};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto run = [&] {
        for (;;) {
            const std::size_t begin = next.fetch_add(chunk);
            if (begin >= count || begin > failedAt.load()) return;
            const std::size_t end = std::min(count, begin + chunk);
            for (std::size_t i = begin; i < end; ++i) {
                try {
                    work(i);
                } catch (...) {
                    std::lock_guard lock(failureMutex);
                    if (i < failedAt.load()) {
                        failedAt.store(i);
                        failure = std::current_exception();
                    }
                    break;
                }
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    try {
        for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(run);
    } catch (const std::system_error&) {
        // No thread to be had: the ones started and this one do it all.
    }
    run();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace core
