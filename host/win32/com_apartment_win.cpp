/*
 * Ties COM's initialisation to an object's lifetime; active_ keeps the destructor from
 * uninitialising again after an early release().
 */
#ifdef _WIN32
#include "host/win32/win32_host.h"

#include <objbase.h>

namespace host::win32 {

ComApartment::ComApartment() {
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

ComApartment::~ComApartment() {
    release();
}

void ComApartment::release() {
    if (active_) {
        CoUninitialize();
        active_ = false;
    }
}

} // namespace host::win32
#endif
