/*
 * Trims glibc's heap and starts pool jobs, so that the header's template needs neither's header.
 */
#include "app/store/ui/let_go.h"

#include <cstdlib>

#include "app/store/ui/thread_handoff.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app {

void returnFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void runOnPool(std::function<void()> job) { startOnPool(std::move(job)); }

} // namespace app
