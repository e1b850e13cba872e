/*
 * Opens, reads and lists the entries of a data folder without following links. On POSIX systems
 * one open routine checks the descriptor it has just opened, so the type and size tests concern
 * the very file that is then read. Single and grouped reads share the same open and read steps,
 * with the size limit applied before the first byte and again as bytes arrive. Windows has its own
 * reader that tests the path first, and gives no inode numbers. Listing hands each entry to a
 * visitor, and the map of plain files is built on that.
 */
#include "app/store/plain_files.h"

#include <memory>
#include <system_error>
#include <utility>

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

// Only the last component of the path goes into the message, never the folder it lies in.
[[noreturn]] void refuseTooLarge(const fs::path& path) {
    throw Refusal("O arquivo {0} é grande demais para ser um registro.", {path.filename().string()});
}

} // namespace

// A missing path gives the type not_found rather than a failure to handle, so it is simply not a
// plain file.
bool isPlainFile(const fs::path& path) noexcept {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular && !error;
}

bool isPlainFile(const fs::directory_entry& entry) noexcept {
    // The type the listing gave, when it gave one (no call to the system).
    std::error_code error;
    // is_regular_file follows links, so a link to a regular file would pass it; the link test has
    // to come first.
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
    // Folders and other special entries are passed over without a log line; only links are
    // reported.
    return false;
}

std::uintmax_t recordFileLimit() noexcept {
    // Base64 turns each started group of 3 bytes into 4 characters: 10 bytes give (10 + 2) / 3 = 4
    // groups, so 16 characters.
    constexpr std::uintmax_t base64 = (Vehicle::maxAttachmentBytes + 2) / 3 * 4;
    // Each attachment may carry its own base64 padding.
    return 2 * (base64 + Vehicle::maxAttachments * 4);
}

void requireReadableRecordSize(const std::string& fileName, std::uintmax_t size) {
    if (size > recordFileLimit()) refuseTooLarge(fileName);
}

#ifndef _WIN32
namespace {

// openPlainFile, keeping what fstat said of the file opened.
int openPlainFile(const fs::path& path, int flags, unsigned mode, struct stat& info) {
    // O_NOFOLLOW refuses a link even when it appeared after a listing;
    // O_NONBLOCK keeps a named pipe from holding the open forever (it is then
    // refused as not a regular file). It changes nothing for a regular file.
    int fd;
    // A signal can interrupt the open before it finishes; that is no refusal of the file, so it is
    // tried again.
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Kept at once, because the calls that follow may change errno before it is compared.
        const int error = errno;
        std::string reason = std::strerror(error);
        if (error == ELOOP) reason = "is a link";
        if (error == ENXIO) reason = "not a regular file"; // a pipe nobody reads
        throw core::FileSystemException("Cannot open file", path.string(), reason);
    }
    // Zeroed so that the mode tested below has a defined value even when fstat fails.
    info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::string reason = S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file";
        ::close(fd);
        // No holder owns the descriptor yet, which is why it is closed by hand before this throw.
        throw core::FileSystemException("Cannot read file", path.string(), reason);
    }
    return fd;
}

} // namespace

int openPlainFile(const fs::path& path, int flags, unsigned mode) {
    struct stat info {};
    return openPlainFile(path, flags, mode, info);
}

namespace {

// A file opened for reading, closed with its holder.
struct OpenedFile {
    OpenedFile() = default;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    // The source is left with -1, so its destructor closes nothing and the descriptor has one
    // owner at a time. The vector in readPlainFiles relies on this.
    OpenedFile(OpenedFile&& other) noexcept : fd(std::exchange(other.fd, -1)), size(other.size) {}
    ~OpenedFile() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
    std::uintmax_t size = 0;
};

OpenedFile openForReading(const fs::path& path, std::optional<std::uintmax_t> limit) {
    struct stat info {};
    OpenedFile file;
    file.fd = openPlainFile(path, O_RDONLY, 0, info);
    file.size = info.st_size > 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
    // Throwing here destroys the holder, which closes the descriptor.
    if (limit && file.size > *limit) refuseTooLarge(path);
    return file;
}

std::string readOpened(const OpenedFile& file, const fs::path& path, std::optional<std::uintmax_t> limit) {
    // One byte past the size seen, so that the end of the file is met
    // without growing the text (a text is held for the whole opening).
    std::string text;
    // A file of 10 bytes gets a buffer of 11: the first read can bring 10, and the next still has
    // one byte of room in which to return 0 for the end.
    text.resize(static_cast<std::size_t>(file.size) + 1);
    std::size_t got = 0;
    while (true) {
        if (got == text.size()) {
            // With a limit of 100 and a size seen of 100, the buffer holds 101; filling it proves
            // the file is over the limit, and reading stops there.
            if (limit && got > *limit) refuseTooLarge(path); // the file grew past the bound meanwhile
            text.resize(text.size() + 4096);
        }
        const ssize_t n = ::read(file.fd, text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw core::FileSystemException("Cannot read file", path.string(), std::strerror(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    // Growth that ends inside the last 4096 added bytes never fills the buffer, so the check in
    // the loop would miss it.
    if (limit && got > *limit) refuseTooLarge(path);
    return text;
}

} // namespace

std::string readPlainFile(const fs::path& path, std::optional<std::uintmax_t> limit) {
    // The temporary holder lives until the whole expression ends, so the descriptor stays open
    // through the read and is closed afterwards, also on a throw.
    return readOpened(openForReading(path, limit), path, limit);
}

std::vector<std::string> readPlainFiles(const std::vector<fs::path>& paths, std::optional<std::uintmax_t> limit) {
    std::vector<OpenedFile> opened;
    opened.reserve(paths.size());
    for (const fs::path& path : paths) {
        // A refusal of any path comes before the first text is read. All the descriptors stay open
        // until the function returns, so a long list counts against the process's limit of open
        // files.
        opened.push_back(openForReading(path, limit));
        // Only a hint: the kernel starts the reads now, together.
        (void)::posix_fadvise(opened.back().fd, 0, 0, POSIX_FADV_WILLNEED);
    }
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) texts.push_back(readOpened(opened[i], paths[i], limit));
    return texts;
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
    // A size that cannot be had is not a failure here: the loop below applies the limit to what it
    // has really read.
    if (!error && limit && size > *limit) refuseTooLarge(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw core::FileSystemException("Cannot open file", path.string(), "not found or not readable");
    std::string text;
    char chunk[65536];
    // The last, short chunk fails the read yet leaves bytes in gcount. A file of 70000 bytes gives
    // 65536, then 4464 with a failed read, then 0, which ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (limit && text.size() > *limit) refuseTooLarge(path);
    }
    // Reaching the end also fails the stream; only bad() tells a real read error from it.
    if (in.bad()) throw core::FileSystemException("Cannot read file", path.string());
    return text;
}

std::vector<std::string> readPlainFiles(const std::vector<fs::path>& paths, std::optional<std::uintmax_t> limit) {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (const fs::path& path : paths) texts.push_back(readPlainFile(path, limit));
    return texts;
}
#endif

#ifndef _WIN32
void forEachListed(const fs::path& folder,
                   const std::function<void(std::string_view name, ListedType type, std::uint64_t inode)>& visit) {
    // The holder closes the listing on every way out, including an exception thrown by the
    // visitor.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), &::closedir);
    if (!listing) throw core::FileSystemException("Cannot list directory", folder.string(), std::strerror(errno));
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared each round because the visitor may have changed it.
        errno = 0;
        const dirent* item = ::readdir(listing.get());
        if (item == nullptr) break;
        const std::string_view name(item->d_name);
        if (name == "." || name == "..") continue;
        const ListedType type = item->d_type == DT_REG       ? ListedType::regular
                                : item->d_type == DT_UNKNOWN ? ListedType::unknown
                                                             : ListedType::other;
        // The name points into the entry readdir returned, which the next call may overwrite: a
        // visitor that keeps it must copy it, as plainFileIds does.
        visit(name, type, static_cast<std::uint64_t>(item->d_ino));
    }
    if (errno != 0) throw core::FileSystemException("Cannot list directory", folder.string(), std::strerror(errno));
}

std::optional<std::unordered_map<std::string, std::uint64_t>> plainFileIds(const fs::path& folder, bool* onlyFiles) {
    std::unordered_map<std::string, std::uint64_t> ids;
    if (onlyFiles != nullptr) *onlyFiles = true;
    forEachListed(folder, [&](std::string_view name, ListedType type, std::uint64_t inode) {
        // Some file systems give no type in the listing; only those entries cost a further look at
        // the file.
        const bool plain =
            type == ListedType::regular || (type == ListedType::unknown && isPlainFile(folder / std::string(name)));
        if (plain) {
            ids.emplace(name, inode);
        } else if (onlyFiles != nullptr) {
            *onlyFiles = false;
        }
    });
    return ids;
}
#else
// The flag is left untouched here, so a caller has to look at the result before relying on it.
std::optional<std::unordered_map<std::string, std::uint64_t>> plainFileIds(const fs::path&, bool*) { return std::nullopt; }
#endif

} // namespace app
