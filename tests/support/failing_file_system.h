#pragma once

// The store's file calls with one of them failing on purpose, as a full or
// failing disk makes it fail: the step-th call of one kind answers ENOSPC or
// EIO, or a write stops halfway and every write after it finds the disk
// full. Every other call is the system's own. Without a fault it only counts.

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "app/store/file_system.h"

namespace tests {

enum class FileCall { open, write, flush, close, rename };
enum class DiskFault { noSpace, ioError, shortWrite };

inline const char* nameOf(FileCall call) {
    switch (call) {
    case FileCall::open: return "open";
    case FileCall::write: return "write";
    case FileCall::flush: return "flush";
    case FileCall::close: return "close";
    case FileCall::rename: return "rename";
    }
    return "?";
}

inline const char* nameOf(DiskFault fault) {
    switch (fault) {
    case DiskFault::noSpace: return "ENOSPC";
    case DiskFault::ioError: return "EIO";
    case DiskFault::shortWrite: return "short write";
    }
    return "?";
}

struct FileFault {
    FileCall call;
    int step; // from 1
    DiskFault fault;
};

class FailingFileSystem : public app::FileSystem {
public:
    FailingFileSystem() = default;
    explicit FailingFileSystem(FileFault fault) : fault_(fault) {}

    int calls(FileCall call) const {
        std::lock_guard guard(mutex_);
        return counts_[static_cast<int>(call)];
    }
    // Whether the fault was met.
    bool struck() const {
        std::lock_guard guard(mutex_);
        return struck_;
    }
    // Renames that went through.
    int renamed() const {
        std::lock_guard guard(mutex_);
        return renamed_;
    }

    int openForWriting(const std::filesystem::path& path, bool exclusive, unsigned mode) override {
        if (strikes(FileCall::open)) return refuse();
        return FileSystem::openForWriting(path, exclusive, mode);
    }
    int openForFlush(const std::filesystem::path& path, bool folder) override {
        if (strikes(FileCall::open)) return refuse();
        const int fd = FileSystem::openForFlush(path, folder);
        std::lock_guard guard(mutex_);
        if (fd >= 0) flushOnly_.insert(fd);
        return fd;
    }
    long write(int fd, const char* data, std::size_t size) override {
        {
            std::lock_guard guard(mutex_);
            if (diskFull_) return errno = ENOSPC, -1;
        }
        if (strikes(FileCall::write)) {
            if (fault_->fault != DiskFault::shortWrite) return refuse();
            std::lock_guard guard(mutex_);
            diskFull_ = true;
            // Half of it reaches the file, as when the disk fills mid-write.
            return FileSystem::write(fd, data, size > 1 ? size / 2 : size);
        }
        return FileSystem::write(fd, data, size);
    }
    int flush(int fd) override { return strikes(FileCall::flush) ? refuse() : FileSystem::flush(fd); }
    int flushData(int fd) override { return strikes(FileCall::flush) ? refuse() : FileSystem::flushData(fd); }
    int flushFileSystem(int fd) override {
        return strikes(FileCall::flush) ? refuse() : FileSystem::flushFileSystem(fd);
    }
    int close(int fd) override {
        {
            // Closing what was opened only for its flush, once flushed, loses
            // nothing whatever it answers: only closes of written files count.
            std::lock_guard guard(mutex_);
            if (flushOnly_.erase(fd) > 0) return FileSystem::close(fd);
        }
        // The descriptor is gone even when close reports a failure.
        const int closed = FileSystem::close(fd);
        return strikes(FileCall::close) ? refuse() : closed;
    }
    int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (strikes(FileCall::rename)) return refuse();
        const int result = FileSystem::rename(from, to);
        std::lock_guard guard(mutex_);
        if (result == 0) ++renamed_;
        return result;
    }

private:
    bool strikes(FileCall call) {
        std::lock_guard guard(mutex_);
        const int count = ++counts_[static_cast<int>(call)];
        if (!fault_ || fault_->call != call || fault_->step != count) return false;
        struck_ = true;
        return true;
    }
    int refuse() const {
        errno = fault_->fault == DiskFault::ioError ? EIO : ENOSPC;
        return -1;
    }

    std::optional<FileFault> fault_;
    mutable std::mutex mutex_;
    int counts_[5] = {};
    int renamed_ = 0;
    bool struck_ = false;
    bool diskFull_ = false;
    std::set<int> flushOnly_;
};

// Every fault of the table for the calls a run without faults made: each
// call of each kind failing with each error (a short write only for writes).
// Returns how many rows the table had.
template <class Visit>
std::size_t forEachFault(const FailingFileSystem& counted, Visit visit) {
    std::size_t rows = 0;
    for (FileCall call : {FileCall::open, FileCall::write, FileCall::flush, FileCall::close, FileCall::rename}) {
        for (int step = 1; step <= counted.calls(call); ++step) {
            for (DiskFault fault : {DiskFault::noSpace, DiskFault::ioError, DiskFault::shortWrite}) {
                if (fault == DiskFault::shortWrite && call != FileCall::write) continue;
                visit(FileFault{call, step, fault});
                ++rows;
            }
        }
    }
    return rows;
}

inline std::string describe(const FileFault& fault) {
    return std::string(nameOf(fault.fault)) + " at " + nameOf(fault.call) + " #" + std::to_string(fault.step);
}

} // namespace tests
