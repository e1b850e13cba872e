#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/json.h"
#include "etax_backend/request_buffer.h"

namespace etax_backend {

// The largest request read from standard input: a draft of the envelope's
// largest size, with room for its JSON escapes.
inline constexpr std::size_t maxRequestBytes = 96 * 1024 * 1024;

struct Reply {
    core::Json answer;
    // 0: done ("ok" true); 2: the request was refused ("ok" false, "error"
    // says why); 1: the backend itself failed (the caller trusts no answer).
    int exitCode = 0;
};

// One request: "protect_state", "unprotect_state", "prepare", "confirm" or
// "history", with the device key and the confirmations of the state folder.
Reply handleRequest(std::string_view requestText, const std::filesystem::path& stateFolder);

// The same answer as compact JSON text, as the process writes it. A draft
// passes through protect_state and unprotect_state as text, checked but
// never built into a document: a plainly valid request of those two is
// served so, anything else (also every refusal) the way handleRequest does.
struct ReplyText {
    std::string answer;
    int exitCode = 0;
};
ReplyText answerRequest(std::string_view requestText, const std::filesystem::path& stateFolder);

// The process's way to the same answer: written into its request buffer,
// after the request (which may lie there itself).
struct ReplyView {
    std::string_view answer;
    int exitCode = 0;
};
ReplyView answerRequestIn(RequestBuffer& buffer, std::string_view requestText,
                          const std::filesystem::path& stateFolder);
// Room enough for the request and its answer, whatever the action: the
// largest draft, its sealing and its sealed text.
inline constexpr std::size_t requestBufferBytes = 4 * maxRequestBytes;

} // namespace etax_backend
