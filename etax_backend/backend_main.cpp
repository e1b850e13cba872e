// The local tax backend's process: one request on standard input, one
// answer on standard output, and the exit code of handleRequest.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include <openssl/crypto.h>
#include <unistd.h>

#include "core/json.h"
#include "etax_backend/backend_request.h"
#include "etax_backend/backend_state.h"

namespace {

// Read straight into the request, in large steps: a draft arrives in one
// or two reads and is copied once.
bool readRequest(std::string& text) {
    std::size_t used = 0;
    text.resize(std::size_t{256} << 10);
    for (;;) {
        if (used == text.size()) {
            if (text.size() > etax_backend::maxRequestBytes) return false;
            text.resize(std::min(text.size() * 2, etax_backend::maxRequestBytes + 1));
        }
        const ssize_t got = ::read(STDIN_FILENO, text.data() + used, text.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    if (used > etax_backend::maxRequestBytes) return false;
    text.resize(used);
    return true;
}

bool writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

int main() {
    // The system's OpenSSL configuration (read from disk at the first
    // cipher call otherwise) changes nothing for the one AES-GCM we use.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    try {
        std::string request;
        etax_backend::ReplyText reply;
        if (!readRequest(request)) {
            core::Json answer = core::Json::object();
            answer["ok"] = false;
            answer["error"] = "Pedido local inválido.";
            reply = {core::compactJson(answer), 2};
        } else {
            reply = etax_backend::answerRequest(request, etax_backend::stateFolder());
        }
        reply.answer.push_back('\n');
        return writeAll(reply.answer) ? reply.exitCode : 1;
    } catch (const std::exception&) {
        return 1;
    }
}
