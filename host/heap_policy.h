#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace host {

// The C library gives back the free top of a worker thread's heap only
// beyond its trim threshold, and by default that threshold follows the
// largest block freed so far, up to 64 MB. A big book's worker copies then
// stay resident at the top of each thread's heap after they are freed, and
// trimming by hand reaches only the main thread's top. A fixed threshold of
// a few megabytes lets every thread's heap shrink as it frees. Blocks below
// 32 MB stay on the heaps, where the default would have them once warm:
// fresh mappings for each would cost a page fault per page on every use.
//
// Called first in main, before any thread starts.
inline void returnFreedHeapTops() {
#if defined(__GLIBC__)
    ::mallopt(M_TRIM_THRESHOLD, 4 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

} // namespace host
