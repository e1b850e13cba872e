#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace host {

// The C library gives back the free top of a worker thread's heap only
// beyond its trim threshold, and that threshold follows the largest block
// freed so far, up to 64 MB. A big book's worker copies then stay resident
// at the top of each thread's heap after they are freed, and trimming the
// heap by hand reaches only the main thread's top. A fixed threshold lets
// every thread's heap shrink as it frees; blocks of a megabyte and more are
// mapped on their own and go back to the system when freed.
//
// Called first in main, before any thread starts.
inline void returnFreedHeapTops() {
#if defined(__GLIBC__)
    ::mallopt(M_TRIM_THRESHOLD, 4 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

} // namespace host
