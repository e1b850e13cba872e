#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/store/sync_journal.h"
#include "app/store/sync_state_names.h"
#include "core/json.h"

// The sync state files of a data folder, for the store's sync modules only.
// Callers hold the folder's exclusive section.
namespace app::sync_files {

bool isLinkKey(std::string_view text) noexcept;
// Throws core::ArgumentError carrying the value unless it is a link key.
void requireLinkKey(const std::string& link);

// The acknowledgement files of a link in the folder: what this device
// acknowledged having sent, and what it received.
std::string ackFile(const std::filesystem::path& folder, const std::string& link);
std::string wifiAckFile(const std::filesystem::path& folder, const std::string& link);
// Written readable by the owner only: the link keys and the mesh seed.
void writeSecretFile(const std::filesystem::path& folder, const std::string& name, std::string_view text);

// The version entry of a record, recorded in the state when its content is
// new.
core::Json recordVersion(const std::string& name, const std::string& canonical, MemberEdit& state);
std::string envelopeText(const std::string& canonical, const core::Json& version);
// After the record file was written with these bytes and this version
// entry: its envelope fingerprint, kept for the next offer pass so that it
// reads the file again only when it changes. Kept only while the file still
// holds those bytes: an edit made meanwhile is looked at as any other.
void rememberEnvelope(const std::filesystem::path& folder, const std::string& name, const core::Json& version,
                      const std::string& fingerprint, const std::string& bytes);

} // namespace app::sync_files
