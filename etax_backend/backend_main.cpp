// The local tax backend's process: one request on standard input, one
// answer on standard output, and the exit code of handleRequest.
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

bool readRequest(std::string& text) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (text.size() + static_cast<std::size_t>(got) > etax_backend::maxRequestBytes) return false;
        text.append(buffer, static_cast<std::size_t>(got));
    }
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
        etax_backend::Reply reply;
        if (!readRequest(request)) {
            reply.answer = core::Json::object();
            reply.answer["ok"] = false;
            reply.answer["error"] = "Pedido local inválido.";
            reply.exitCode = 2;
        } else {
            reply = etax_backend::handleRequest(request, etax_backend::stateFolder());
        }
        return writeAll(core::compactJson(reply.answer) + "\n") ? reply.exitCode : 1;
    } catch (const std::exception&) {
        return 1;
    }
}
