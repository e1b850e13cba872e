#include "app/store/ui/let_go.h"

#include <cstdlib>

#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app {

void returnFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void runOnPool(std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); }

} // namespace app
