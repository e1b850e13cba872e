#pragma once

#include <filesystem>

#include "app/store/file_lock.h"

// Holds a data folder's lock as another program would: every call of the
// store on that folder waits until release. Shows that a screen's store call
// runs off the UI thread: the UI keeps turning while the call waits.
class HeldStore {
public:
    explicit HeldStore(const std::filesystem::path& folder)
        : lock_(app::FileLock::acquire(folder / "lancamentos.lock")) {}
    void release() { lock_.release(); }

private:
    app::FileLock lock_;
};
