#include "app/store/plain_files.h"

#include <system_error>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#endif

#include "app/i18n/refusal.h"
#include "app/store/vehicles.h"
#include "core/errors.h"
#include "core/log.h"

namespace app {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuseTooLarge(const fs::path& path) {
    throw Refusal("O arquivo {0} é grande demais para ser um registro.", {path.filename().string()});
}

} // namespace

bool isPlainFile(const fs::path& path) noexcept {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular && !error;
}

bool isPlainFile(const fs::directory_entry& entry) noexcept {
    // The type the listing gave, when it gave one (no call to the system).
    std::error_code error;
    if (entry.is_symlink(error) || error) return false;
    return entry.is_regular_file(error) && !error;
}

bool isPlainFolder(const fs::path& path) noexcept {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory && !error;
}

bool isLink(const fs::directory_entry& entry) noexcept {
    std::error_code error;
    return entry.symlink_status(error).type() == fs::file_type::symlink && !error;
}

bool isRecordEntry(const fs::directory_entry& entry) {
    if (isPlainFile(entry)) return true;
    if (isLink(entry)) {
        core::logWarning("tolvek.store", "a link is not a record; left alone: " + entry.path().filename().string());
    }
    return false;
}

std::uintmax_t recordFileLimit() noexcept {
    constexpr std::uintmax_t base64 = (Vehicle::maxAttachmentBytes + 2) / 3 * 4;
    // Each attachment may carry its own base64 padding.
    return 2 * (base64 + Vehicle::maxAttachments * 4);
}

void requireReadableRecordSize(const std::string& fileName, std::uintmax_t size) {
    if (size > recordFileLimit()) refuseTooLarge(fileName);
}

#ifndef _WIN32
int openPlainFile(const fs::path& path, int flags, unsigned mode) {
    // O_NOFOLLOW refuses a link even when it appeared after a listing;
    // O_NONBLOCK keeps a named pipe from holding the open forever (it is then
    // refused as not a regular file). It changes nothing for a regular file.
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        std::string reason = std::strerror(error);
        if (error == ELOOP) reason = "is a link";
        if (error == ENXIO) reason = "not a regular file"; // a pipe nobody reads
        throw core::FileSystemException("Cannot open file", path.string(), reason);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::string reason = S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file";
        ::close(fd);
        throw core::FileSystemException("Cannot read file", path.string(), reason);
    }
    return fd;
}

std::string readPlainFile(const fs::path& path, std::optional<std::uintmax_t> limit) {
    const int fd = openPlainFile(path, O_RDONLY);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        throw core::FileSystemException("Cannot read file", path.string(), reason);
    }
    const std::uintmax_t size = info.st_size > 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
    if (limit && size > *limit) {
        ::close(fd);
        refuseTooLarge(path);
    }
    // One byte past the size seen, so that the end of the file is met
    // without growing the text (a text is held for the whole opening).
    std::string text;
    text.resize(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    while (true) {
        if (got == text.size()) {
            if (limit && got > *limit) { // the file grew past the bound meanwhile
                ::close(fd);
                refuseTooLarge(path);
            }
            text.resize(text.size() + 4096);
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string reason = std::strerror(errno);
            ::close(fd);
            throw core::FileSystemException("Cannot read file", path.string(), reason);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    if (limit && got > *limit) refuseTooLarge(path);
    return text;
}
#else
std::string readPlainFile(const fs::path& path, std::optional<std::uintmax_t> limit) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error) throw core::FileSystemException("Cannot open file", path.string(), error.message());
    if (status.type() != fs::file_type::regular) {
        throw core::FileSystemException("Cannot read file", path.string(),
                                        status.type() == fs::file_type::symlink ? "is a link" : "not a regular file");
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && limit && size > *limit) refuseTooLarge(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw core::FileSystemException("Cannot open file", path.string(), "not found or not readable");
    std::string text;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (limit && text.size() > *limit) refuseTooLarge(path);
    }
    if (in.bad()) throw core::FileSystemException("Cannot read file", path.string());
    return text;
}
#endif

#ifndef _WIN32
std::optional<std::unordered_map<std::string, std::uint64_t>> plainFileIds(const fs::path& folder, bool* onlyFiles) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) throw core::FileSystemException("Cannot list directory", folder.string(), std::strerror(errno));
    std::unordered_map<std::string, std::uint64_t> ids;
    if (onlyFiles != nullptr) *onlyFiles = true;
    errno = 0;
    while (const dirent* item = ::readdir(listing)) {
        const std::string_view name(item->d_name);
        if (name == "." || name == "..") continue;
        bool plain = item->d_type == DT_REG;
        if (item->d_type == DT_UNKNOWN) plain = isPlainFile(folder / item->d_name);
        if (plain) {
            ids.emplace(name, static_cast<std::uint64_t>(item->d_ino));
        } else if (onlyFiles != nullptr) {
            *onlyFiles = false;
        }
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0) throw core::FileSystemException("Cannot list directory", folder.string(), std::strerror(error));
    return ids;
}
#else
std::optional<std::unordered_map<std::string, std::uint64_t>> plainFileIds(const fs::path&, bool*) { return std::nullopt; }
#endif

} // namespace app
