// The local tax backend's process: one request on standard input, one
// answer on standard output, and the exit code of handleRequest.
#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <string_view>

#include <openssl/crypto.h>
#include <sys/uio.h>
#include <unistd.h>

#include "etax_backend/backend_request.h"
#include "etax_backend/backend_state.h"
#include "etax_backend/request_buffer.h"

namespace {

// Read straight into the request buffer, as much as each read gives: a
// draft arrives in one or two reads and is never copied.
std::optional<std::string_view> readRequest(etax_backend::RequestBuffer& buffer) {
    char* const start = buffer.next();
    std::size_t used = 0;
    for (;;) {
        const std::size_t left = etax_backend::maxRequestBytes + 1 - used;
        if (left == 0) return std::nullopt;
        // Nothing is taken until the whole request is in: the room counts from its start.
        const std::size_t room = std::min(left, buffer.makeRoom(used + (std::size_t{1} << 20)) - used);
        const ssize_t got = ::read(STDIN_FILENO, start + used, room);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    buffer.take(used);
    return std::string_view(start, used);
}

bool writeAnswer(std::string_view answer) {
    // The answer and its line end in one write.
    char end = '\n';
    iovec parts[2] = {{const_cast<char*>(answer.data()), answer.size()}, {&end, 1}};
    std::size_t left = answer.size() + 1;
    int first = 0;
    while (left > 0) {
        const ssize_t written = ::writev(STDOUT_FILENO, parts + first, 2 - first);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        left -= static_cast<std::size_t>(written);
        for (std::size_t done = static_cast<std::size_t>(written); done > 0 && first < 2;) {
            const std::size_t step = std::min(done, parts[first].iov_len);
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + step;
            parts[first].iov_len -= step;
            done -= step;
            if (parts[first].iov_len == 0) ++first;
        }
    }
    return true;
}

} // namespace

int main() {
    // The system's OpenSSL configuration (read from disk at the first
    // cipher call otherwise) changes nothing for the one AES-GCM we use.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    try {
        etax_backend::RequestBuffer buffer(etax_backend::requestBufferBytes);
        const std::optional<std::string_view> request = readRequest(buffer);
        const etax_backend::ReplyView reply =
            request ? etax_backend::answerRequestIn(buffer, *request, etax_backend::stateFolder())
                    : etax_backend::ReplyView{R"({"ok":false,"code":"request_invalid","error":"Pedido local inválido."})", 2};
        return writeAnswer(reply.answer) ? reply.exitCode : 1;
    } catch (const std::exception&) {
        return 1;
    }
}
