#pragma once

#include <cstddef>
#include <functional>

namespace core {

// Runs work(i) for every i below count, on the calling thread and up to a
// few more, when there are at least minimumPerThread items for each thread
// (fewer items stay on the calling thread). Reading thousands of small
// record files is bound by the cost of each system call, which spreads well
// over cores.
//
// The result is the same as a loop in order: work must only touch what
// belongs to its own index, and when several items throw, the exception of
// the lowest index is rethrown (items after it may be skipped).
void forEachIndex(std::size_t count, std::size_t minimumPerThread, const std::function<void(std::size_t)>& work);

} // namespace core
