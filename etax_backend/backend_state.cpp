/*
 * Keeps the backend's files: finds and creates the state folder, reads and replaces files in it,
 * makes the device key and holds the lock. New content is written to a flushed temporary beside
 * its target and then takes the final name in one step, by rename for state files and by link for
 * the key. System failures are mostly thrown as StateError with the errno text. The folder must
 * exist before a key, lock or file is made in it, and no function here takes the StateLock itself,
 * so callers hold it around their reads and writes.
 */
#include "etax_backend/backend_state.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"

namespace fs = std::filesystem;

namespace etax_backend {

namespace {

constexpr std::size_t keyBytes = 32;

[[noreturn]] void failed(const std::string& what, const fs::path& path) {
    throw core::StateError(what + " " + path.string() + ": " + std::strerror(errno));
}

// A write may take fewer bytes than offered: if 20 of 32 go out, the view shrinks to the remaining
// 12 and the loop goes on. An interrupted call is simply repeated.
void writeAll(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            failed("cannot write", path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// A rename or link changes the folder, not the file, so flushing the file alone would not secure
// its new name against a power cut.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) failed("cannot open", folder);
    const int synced = ::fsync(fd);
    ::close(fd);
    if (synced != 0) failed("cannot flush", folder);
}

// A new file of the folder with these bytes, flushed; its name is returned.
fs::path writeTemporary(const fs::path& target, std::string_view bytes) {
    // Beside the target, so both lie on one file system, which rename and link require. The random
    // id keeps two writers apart, and the name's form is the one removeReplacementLeftovers looks
    // for.
    const fs::path temporary = target.string() + "." + core::newRandomId() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) failed("cannot create", temporary);
    try {
        writeAll(fd, bytes, temporary);
        // Flushed before the caller gives it the final name; otherwise a crash could leave that
        // name on a file whose content never reached the disk.
        if (::fsync(fd) != 0) failed("cannot flush", temporary);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    ::close(fd);
    return temporary;
}

} // namespace

fs::path stateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative path is ignored like an unset one, since it would make the folder depend on the
    // current directory.
    if (state && *state && fs::path(state).is_absolute()) return fs::path(state) / "RezivoZerazozu-etax";
    const char* home = std::getenv("HOME");
    if (!home || !*home || !fs::path(home).is_absolute()) throw core::StateError("no home folder");
    return fs::path(home) / ".local" / "state" / "RezivoZerazozu-etax";
}

// An error in creating the parents is not reported here: without them the mkdir below fails and
// gives the reason. Only the last folder gets mode 0700 from this code.
void ensureStateFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) failed("cannot create", folder);
    struct stat info {};
    // An existing name also passes the mkdir, so its type is checked. With lstat a link to a
    // folder counts as a link and is refused.
    if (::lstat(folder.c_str(), &info) != 0) failed("cannot read", folder);
    if (!S_ISDIR(info.st_mode)) throw core::StateError("not a folder: " + folder.string());
}

std::optional<std::string> readStateFile(const fs::path& path, std::size_t limit) {
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe; the type check
    // below then refuses it. That check uses the descriptor, so it concerns the very file that is
    // read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        failed("cannot open", path);
    }
    std::string bytes;
    try {
        struct stat info {};
        if (::fstat(fd, &info) != 0) failed("cannot read", path);
        if (!S_ISREG(info.st_mode)) throw core::StateError("not a regular file: " + path.string());
        // Checked before the string is sized, so an oversized file costs no memory. A file of
        // exactly the limit is accepted.
        if (static_cast<std::uintmax_t>(info.st_size) > limit) throw core::StateError("too large: " + path.string());
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) failed("cannot read", path);
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
        }
        // If the file shrank after fstat, the read ends early and the unread zero bytes are cut
        // off.
        bytes.resize(done);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return bytes;
}

// A reader sees either the old file or the complete new one, because rename swaps the name in one
// step. When the final folder flush fails this throws although the new content is already in
// place.
void replaceStateFile(const fs::path& path, std::string_view bytes) {
    const fs::path temporary = writeTemporary(path, bytes);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        failed("cannot rename onto", path);
    }
    syncFolder(path.parent_path());
}

// Best effort: an error while listing ends the search and a failed unlink is passed over, without
// an exception. The lock matters because a temporary still being written looks just like a
// leftover.
void removeReplacementLeftovers(const fs::path& path) {
    const std::string front = path.filename().string() + ".";
    constexpr std::string_view back = ".tmp";
    std::error_code error;
    // Collected first and removed after the listing, so the folder does not change under the
    // iterator.
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(path.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // For "a.json" the front has 7 characters, the id 32 and the back 4, so only names of 43
        // are compared further.
        if (name.size() != front.size() + 32 + back.size() || name.compare(0, front.size(), front) != 0 ||
            name.compare(name.size() - back.size(), back.size(), back) != 0) {
            continue;
        }
        const std::string_view id = std::string_view(name).substr(front.size(), 32);
        const bool hex = std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
        struct stat info {};
        if (hex && ::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) leftovers.push_back(it->path());
    }
    for (const fs::path& leftover : leftovers) ::unlink(leftover.c_str());
}

// The first round reads the key or, finding none, makes one. If another backend's key takes the
// name in between, the second round reads that one.
core::Bytes loadOrCreateDeviceKey(const fs::path& folder) {
    const fs::path keyFile = folder / "device.key";
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(keyFile.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            struct stat info {};
            // One byte more than a key, so that a longer file shows: one of 40 bytes reads as 33
            // and is refused rather than cut to 32.
            core::Bytes key(keyBytes + 1);
            ssize_t got = -1;
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
                // Only the user may read it, whatever loosened it since.
                if ((info.st_mode & 077) != 0) ::fchmod(fd, 0600);
                got = ::read(fd, key.data(), key.size());
            }
            ::close(fd);
            if (got != static_cast<ssize_t>(keyBytes)) throw core::StateError("unusable device key: " + keyFile.string());
            key.resize(keyBytes);
            return key;
        }
        if (errno != ENOENT) failed("cannot open", keyFile);
        // Made once: a complete file takes the name by a link, which fails
        // when another backend made it first (then that one is read).
        const core::Bytes fresh = core::secureRandomBytes(keyBytes);
        const fs::path temporary =
            writeTemporary(keyFile, std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()));
        // Unlike rename, link fails when the name exists, so a key that drafts are already sealed
        // with is never overwritten.
        const int linked = ::link(temporary.c_str(), keyFile.c_str());
        // Kept at once, because the unlink that follows may change errno.
        const int linkError = errno;
        ::unlink(temporary.c_str());
        if (linked == 0) {
            syncFolder(folder);
            return fresh;
        }
        if (linkError != EEXIST) {
            errno = linkError;
            failed("cannot create", keyFile);
        }
    }
    // Reached only when both rounds found no key on opening and yet met one on linking.
    throw core::StateError("device key not readable: " + keyFile.string());
}

// Waits until the lock is free. flock belongs to each open of the file, so a second StateLock on
// the same folder in one thread would wait for itself forever.
StateLock::StateLock(const fs::path& folder) {
    const fs::path path = folder / "state.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) failed("cannot open", path);
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        ::close(fd_);
        failed("cannot lock", path);
    }
}

// Closing the descriptor releases the lock. The file stays: if it were removed, two backends could
// lock different files under one name.
StateLock::~StateLock() {
    if (fd_ >= 0) ::close(fd_);
}

} // namespace etax_backend
