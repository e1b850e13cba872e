#include <gtest/gtest.h>

#include <set>

#include "core/crypto.h"
#include "core/text.h"

using core::Bytes;

namespace {
std::string hex(const Bytes& b) { return core::toHex(b.data(), b.size()); }
Bytes fromHex(const std::string& h) {
    Bytes out;
    for (std::size_t i = 0; i < h.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}
} // namespace

TEST(Crypto, KnownVectors) {
    EXPECT_EQ(core::wifiFingerprint("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(core::wifiFingerprint(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // RFC 4231 test case 2.
    const Bytes key = core::toBytes("Jefe");
    const std::string data = "what do ya want for nothing?";
    EXPECT_EQ(hex(core::hmacSha256(key, reinterpret_cast<const std::uint8_t*>(data.data()), data.size())),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // PBKDF2-HMAC-SHA256, password "password", salt "salt", 1 iteration.
    EXPECT_EQ(hex(core::pbkdf2HmacSha256("password", core::toBytes("salt"), 1, 32)),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
}

TEST(Crypto, AesGcmRoundTripAndTamperRefusal) {
    const Bytes key(32, 7);
    const Bytes nonce(12, 9);
    const Bytes aad = core::toBytes("context");
    const Bytes plain = core::toBytes("segredo 日本");
    Bytes sealed = core::aes256GcmEncrypt(key, nonce, plain, aad);
    ASSERT_EQ(sealed.size(), plain.size() + 16);
    EXPECT_EQ(core::aes256GcmDecrypt(key, nonce, sealed, aad), plain);
    EXPECT_FALSE(core::aes256GcmDecrypt(key, nonce, sealed, core::toBytes("other")));
    for (std::size_t i : {std::size_t{0}, sealed.size() - 1}) {
        Bytes flipped = sealed;
        flipped[i] ^= 1;
        EXPECT_FALSE(core::aes256GcmDecrypt(key, nonce, flipped, aad));
    }
    // Empty plaintext still yields a tag that verifies.
    const Bytes empty = core::aes256GcmEncrypt(key, nonce, {}, aad);
    EXPECT_EQ(core::aes256GcmDecrypt(key, nonce, empty, aad), Bytes{});
    // NIST GCM test case 13 (zero key, zero nonce, empty plaintext).
    EXPECT_EQ(hex(core::aes256GcmEncrypt(Bytes(32, 0), Bytes(12, 0), {})), "530f8afbc74536b9a963b4f1c4cb738b");
    EXPECT_EQ(hex(core::aes256GcmEncrypt(Bytes(32, 0), Bytes(12, 0), Bytes(16, 0))),
              "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
    (void)fromHex;
}

TEST(Crypto, RandomIdsAndBase64) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = core::newRandomId();
        ASSERT_EQ(id.size(), 32u);
        ASSERT_TRUE(core::isLowerHex(id));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
    struct Case { const char* plain; const char* encoded; };
    for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foob", "Zm9vYg=="}}) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(core::base64Encode(core::toBytes(c.plain)), c.encoded);
        EXPECT_EQ(core::base64Decode(c.encoded), core::toBytes(c.plain));
    }
    for (const char* bad : {"Zg=", "Z===", "Zm9v!", "Zg==Zg==", "=Zg="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(core::base64Decode(bad));
    }
}
