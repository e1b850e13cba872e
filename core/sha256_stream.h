#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace core {

// SHA-256 fed piece by piece, for texts too large to assemble first. The
// digest equals wifiFingerprint of the pieces joined.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void add(std::string_view piece);
    // 64 lowercase hex digits; the stream takes no more pieces after it.
    std::string finishHex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace core
