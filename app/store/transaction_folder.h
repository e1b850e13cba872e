#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/store/transaction_folder_name.h"

namespace app {

// The work folders of record transactions, inside the root beside the
// generations.

// A fresh work folder name.
std::string newTransactionFolderName();
// Held in a work folder for as long as its transaction (or the process that
// keeps it for the next one) may still use it.
inline constexpr const char* kTransactionRunningLock = ".transaction.lock";
// Written in a work folder kept for the next transaction as the program
// ends: the folder's index, so that the next start takes the folder up again
// instead of making another one. Removed as soon as a process takes it up.
inline constexpr const char* kSpareIndexName = ".transaction.index";

// The file id (as plainFileIds gives it) of a plain file; none when the
// system gives none or the path is not a plain file.
std::optional<std::uint64_t> plainFileId(const std::filesystem::path& path) noexcept;

// A record file's text, refused when it is not UTF-8.
std::string readTransactionRecord(const std::filesystem::path& path, const std::string& name);

} // namespace app
