#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "app/store/file_lock.h"

// Holds a data folder's lock as another program would: every call of the
// store on that folder waits until release. Shows that a screen's store call
// runs off the UI thread: the UI keeps turning while the call waits.
class HeldStore {
public:
    explicit HeldStore(const std::filesystem::path& folder)
        : path_(folder / "lancamentos.lock"), lock_(app::FileLock::acquire(path_)) {}
    void release() { lock_.release(); }

    // True while a call of the store is blocked on the held lock: the
    // kernel lists it as a waiter of the lock file (Linux' /proc/locks, a
    // "->" line on the file's inode). A test waits for this instead of
    // guessing how long the worker takes to get there.
    bool waitedOn() const {
        struct stat file {};
        if (::stat(path_.c_str(), &file) != 0) return false;
        const std::string inode = ":" + std::to_string(file.st_ino) + " ";
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
        }
        return false;
    }

    // Releases the lock from another thread once a call waits on it (or
    // after the limit), for the tests whose UI thread blocks on that call.
    std::thread releaseOnceWaitedOn(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return std::thread([this, limit] {
            const auto end = std::chrono::steady_clock::now() + limit;
            while (!waitedOn() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            release();
        });
    }

private:
    std::filesystem::path path_;
    app::FileLock lock_;
};
