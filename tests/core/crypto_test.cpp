/*
 * Checks hashing, key derivation, AES-256-GCM, random ids and Base64 against published vectors and
 * against OpenSSL. Sealed data is laid out as ciphertext followed by a 16-byte tag, and the tests
 * rely on that when they choose which byte to alter. Fixed vectors show that the output follows
 * the standards, and the OpenSSL comparison then covers more lengths with random keys and data.
 * Refused input is expected as an empty optional, not as an exception.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <openssl/evp.h>

#include "core/crypto.h"
#include "core/text.h"

using core::Bytes;

namespace {
std::string hex(const Bytes& b) { return core::toHex(b.data(), b.size()); }
Bytes fromHex(const std::string& h) {
    Bytes out;
    // Takes two digits per byte, so "ff" gives 255. The text must have an even number of hex
    // digits, because a last single digit would be read as a byte by itself.
    for (std::size_t i = 0; i < h.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}
} // namespace

TEST(Crypto, KnownVectors) {
    // The expected texts are the SHA-256 digests of "abc" and of the empty string, in lower-case
    // hex.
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
    // GCM keeps the ciphertext as long as the plaintext, and the other 16 bytes are the tag.
    ASSERT_EQ(sealed.size(), plain.size() + 16);
    EXPECT_EQ(core::aes256GcmDecrypt(key, nonce, sealed, aad), plain);
    // The associated data is not stored in the sealed bytes but is covered by the tag, so opening
    // with another context must fail.
    EXPECT_FALSE(core::aes256GcmDecrypt(key, nonce, sealed, core::toBytes("other")));
    // Index 0 is in the ciphertext and the last index is in the tag, so one changed bit is tried
    // in both parts.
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
    // One block of plaintext gives 32 bytes: 16 of ciphertext, then the tag.
    EXPECT_EQ(hex(core::aes256GcmEncrypt(Bytes(32, 0), Bytes(12, 0), Bytes(16, 0))),
              "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
    // NIST GCM test case 16: associated data, and a plaintext ending inside a block.
    const Bytes sealed16 = core::aes256GcmEncrypt(
        fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308"), fromHex("cafebabefacedbaddecaf888"),
        fromHex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5"
                "aa0de657ba637b39"),
        fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2"));
    EXPECT_EQ(hex(sealed16), "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e"
                             "6393ba7a0abcc9f66276fc6ece0f4e1768cddf8853bb2d551b");
}

namespace {
// The same cipher through OpenSSL's EVP interface: an independent reading,
// so that what one seals the other opens.
std::optional<Bytes> evpGcm(bool encrypt, const Bytes& key, const Bytes& nonce, const Bytes& aad, const Bytes& in) {
    // The deleter frees the context on each return path, including the early failures.
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // When decrypting, the input must hold at least the 16-byte tag, since the size is unsigned
    // and a shorter input would wrap around.
    const std::size_t body = encrypt ? in.size() : in.size() - 16;
    Bytes out(body + 16 + 16);
    int len = 0;
    int total = 0;
    // The order matters: the cipher is chosen first, then the nonce length, and then the key and
    // nonce, which are read using that length. The -1 keeps the direction already set. Associated
    // data goes in before the body, with a null output because it produces no bytes.
    bool ok = EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
              EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data(), -1) == 1 &&
              (aad.empty() || EVP_CipherUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1) &&
              (body == 0 || EVP_CipherUpdate(ctx.get(), out.data(), &total, in.data(), static_cast<int>(body)) == 1);
    if (ok && !encrypt) {
        // The expected tag is taken from the end of the input and must be set before the final
        // call, which compares it.
        Bytes tag(in.end() - 16, in.end());
        ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1;
    }
    // When decrypting, this step fails if the tag does not match, and the function then returns
    // nothing instead of unverified plaintext.
    ok = ok && EVP_CipherFinal_ex(ctx.get(), out.data() + total, &len) == 1;
    if (!ok) return std::nullopt;
    total += len;
    // The tag exists only once encryption has been finalised, and it is written straight after the
    // ciphertext.
    if (encrypt && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, out.data() + total) != 1) return std::nullopt;
    out.resize(encrypt ? static_cast<std::size_t>(total) + 16 : static_cast<std::size_t>(total));
    return out;
}
} // namespace

TEST(Crypto, AesGcmAgreesWithTheEvpCipherAtEveryLength) {
    // Lengths that end inside a block, fill blocks, and run the bulk path;
    // nonces of the usual and of other lengths.
    const Bytes key = core::secureRandomBytes(32);
    const Bytes aad = core::toBytes("declaration:2026:/d");
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{17}, std::size_t{1000},
                                   std::size_t{200 * 1024 + 5}}) {
        for (const std::size_t nonceSize : {std::size_t{12}, std::size_t{16}}) {
            SCOPED_TRACE(std::to_string(size) + " bytes, nonce " + std::to_string(nonceSize));
            const Bytes nonce = core::secureRandomBytes(nonceSize);
            const Bytes plain = core::secureRandomBytes(size);
            const Bytes sealed = core::aes256GcmEncrypt(key, nonce, plain, aad);
            // Each side opens what the other sealed, so a mistake made the same way in both our
            // encryption and decryption would still show.
            EXPECT_EQ(evpGcm(false, key, nonce, aad, sealed), plain);
            const std::optional<Bytes> theirs = evpGcm(true, key, nonce, aad, plain);
            ASSERT_TRUE(theirs);
            EXPECT_EQ(core::aes256GcmDecrypt(key, nonce, *theirs, aad), plain);
            Bytes altered = *theirs;
            // The middle byte falls in the tag for short input and in the ciphertext for longer:
            // with 1 byte of plaintext it is index 8 of 17, in the tag, and with 1000 it is index
            // 508.
            altered[altered.size() / 2] ^= 0x20;
            EXPECT_FALSE(core::aes256GcmDecrypt(key, nonce, altered, aad));
            EXPECT_FALSE(core::aes256GcmDecrypt(key, nonce, *theirs, {}));
        }
    }
}

TEST(Crypto, RandomIdsAndBase64) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = core::newRandomId();
        ASSERT_EQ(id.size(), 32u);
        ASSERT_TRUE(core::isLowerHex(id));
        seen.insert(id);
    }
    // The set drops duplicates, so a size of 200 means that no id came up twice.
    EXPECT_EQ(seen.size(), 200u);
    struct Case { const char* plain; const char* encoded; };
    // Lengths 0 to 4 cover each padding: one leftover byte needs two signs, two need one, and a
    // full group of three needs none.
    for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foob", "Zm9vYg=="}}) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(core::base64Encode(core::toBytes(c.plain)), c.encoded);
        EXPECT_EQ(core::base64Decode(c.encoded), core::toBytes(c.plain));
    }
    // The refused forms are an incomplete group, too much padding, a character outside the
    // alphabet, data after the padding, and padding at the start.
    for (const char* bad : {"Zg=", "Z===", "Zm9v!", "Zg==Zg==", "=Zg="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(core::base64Decode(bad));
    }
}
