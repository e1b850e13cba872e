// Feeds the local tax backend arbitrary requests, as its standard input
// would bring them, through the same road the process takes: every request
// gets one JSON answer whose "ok" agrees with the exit code (0 done, 2
// refused with a reason, 1 the backend's own failure), nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/json.h"
#include "etax_backend/backend_request.h"
#include "etax_backend/request_buffer.h"

namespace {

void removeStateFolder();

// The backend's state folder (its device key, its confirmations): one for
// the whole run, under the system's temporary folder, removed at its end.
const std::filesystem::path& stateFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-backend-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    // Registered once the folder is made, so it runs before the path is gone.
    [[maybe_unused]] static const bool removedAtExit = std::atexit(removeStateFolder) == 0;
    return folder;
}

void removeStateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(stateFolder(), ignored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    etax_backend::RequestBuffer buffer(64u << 20);
    buffer.makeRoom(size);
    char* const start = buffer.next();
    if (size > 0) std::memcpy(start, data, size);
    buffer.take(size);
    const etax_backend::ReplyView reply =
        etax_backend::answerRequestIn(buffer, std::string_view(start, size), stateFolder());
    if (reply.exitCode < 0 || reply.exitCode > 2) __builtin_trap();
    const core::Json answer = core::Json::parse(reply.answer, nullptr, false);
    if (!answer.is_object()) __builtin_trap();
    const auto ok = answer.find("ok");
    if (ok == answer.end() || !ok->is_boolean()) __builtin_trap();
    if ((reply.exitCode == 0) != ok->get<bool>()) __builtin_trap();
    if (reply.exitCode == 2) {
        const auto error = answer.find("error");
        if (error == answer.end() || !error->is_string() || error->get<std::string>().empty()) __builtin_trap();
    }
    return 0;
}
