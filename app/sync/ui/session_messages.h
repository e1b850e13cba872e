#pragma once

#include <exception>
#include <string>
#include <vector>

#include "app/store/ledger.h"

namespace app::sync {

// What the diagnostic log names a failure by: its type, never its words,
// which may carry what the peer sent.
std::string failureTypeName(const std::exception& error);
// What the user is told of a failure: a refusal's own message, else otherwise.
std::string failureText(const std::exception& error, const std::string& otherwise);

// The name a connection goes by in the log: "Aparelho N" by the link's place
// among the linked devices, "Convite" for an invitation (no link).
std::string connectionLabel(const std::vector<SyncLink>& links, const SyncLink* link);

// Told the user when a frame cannot be sent.
std::string sendFailedText();
// Told the user when the direct channel cannot be set up.
std::string directFailedText();
// The log line of a failed negotiation.
std::string negotiationFailedText(const std::string& reason);

} // namespace app::sync
