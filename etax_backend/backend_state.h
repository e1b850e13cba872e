#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/crypto.h"

namespace etax_backend {

// The backend's own per-user folder: $XDG_STATE_HOME (or ~/.local/state)
// followed by "RezivoZerazozu-etax". It lies outside the data folder, so the
// device key never travels with a plain backup or the device sync. Throws
// core::StateError when the environment names no home.
std::filesystem::path stateFolder();

// Creates the folder (mode 0700) when missing.
void ensureStateFolder(const std::filesystem::path& folder);

// The device key: 32 random bytes in "device.key", made once with mode 0600
// (two backends starting together agree on the first one written). A link,
// anything but a regular file, or a file of another size is refused.
core::Bytes loadOrCreateDeviceKey(const std::filesystem::path& folder);

// An exclusive lock on "state.lock" of the folder while it lives: the
// backends of two requests never interleave their state writes.
class StateLock {
public:
    explicit StateLock(const std::filesystem::path& folder);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    int fd_ = -1;
};

// The file's bytes, or none when it does not exist; a link, a non-regular
// file or one larger than the limit is refused (core::StateError).
std::optional<std::string> readStateFile(const std::filesystem::path& path, std::size_t limit);
// Replaces the file through a temporary beside it (mode 0600): written,
// flushed, renamed, and the folder flushed.
void replaceStateFile(const std::filesystem::path& path, std::string_view bytes);
// Under the folder's StateLock: removes the temporaries ("<file>.<32 hex>.tmp")
// that a backend killed while replacing the file left beside it.
void removeReplacementLeftovers(const std::filesystem::path& path);

} // namespace etax_backend
