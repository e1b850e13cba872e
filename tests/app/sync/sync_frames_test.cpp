// The wire between two devices: chunking, reassembly limits, the session
// cipher's refusals (tampered, reflected, replayed, reordered frames), the
// pairing agreement and the PIN.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "app/sync/pairing_keys.h"
#include "app/sync/sync_frames.h"
#include "core/errors.h"

namespace {

using namespace app::sync;
using core::Json;

// Both ends build their FrameCipher from this one link and differ only in the side letter.
const std::string kSyncFramesLink = "00112233445566778899aabbccddeeff";
const std::string kChunkId(32, 'f');

// Turns what an action throws into text, so that one EXPECT_EQ checks both the kind of refusal and
// its reason. The "ignored:" prefix keeps a dropped frame apart from a refusal with a message; an
// exception of another type passes through and fails the test.
std::string outcome(const std::function<void()>& action) {
    try {
        action();
    } catch (const IgnoredFrame& e) {
        return "ignored:" + e.reason();
    } catch (const app::Refusal& e) {
        return e.message();
    }
    return "ok";
}

TEST(SyncFrames, LongTextsTravelAsChunksAndJoinInPartOrder) {
    // 12000 characters is the most that stays in one chunk: one more makes a second chunk, whose
    // body is just the "y".
    EXPECT_EQ(splitFrame(std::string(12000, 'x'), kChunkId).size(), 1u);
    const std::string text = std::string(12000, 'x') + "y";
    std::vector<std::string> chunks = splitFrame(text, kChunkId);
    ASSERT_EQ(chunks.size(), 2u);
    const Json last = decodeFrame(chunks[1]);
    EXPECT_EQ(last["total"], 2);
    EXPECT_EQ(last["body"], "y");
    Reassembly joining;
    // The last part goes in first: nothing comes out until part 0 arrives, and the text is then
    // joined by part number, not by arrival. After that nothing stays pending.
    EXPECT_FALSE(joining.add(last));
    EXPECT_EQ(joining.add(decodeFrame(chunks[0])), text);
    EXPECT_EQ(joining.pending(), 0u);
    // 12000 * 1024 + 1 characters would need 1025 chunks, one more than the largest total a
    // receiver takes.
    EXPECT_EQ(outcome([&] { splitFrame(std::string(12000 * 1024 + 1, 'x'), kChunkId); }), "Mensagem grande demais.");
}

TEST(SyncFrames, ChunkRefusals) {
    // part, total and body are Json rather than numbers and text, so that a case can pass a wrong
    // type, such as the text "0" as its part.
    auto chunk = [](const std::string& id, Json part, Json total, Json body = "x") {
        return Json{{"kind", "chunk"}, {"id", id}, {"part", part}, {"total", total}, {"body", body}};
    };
    struct Case {
        const char* label;
        Json frame;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"total 0", chunk(kChunkId, 0, 0), "Fragmento inválido."},
        {"part equals total", chunk(kChunkId, 2, 2), "Fragmento inválido."},
        {"total above 1024", chunk(kChunkId, 0, 1025), "Fragmento inválido."},
        {"upper-case id", chunk(std::string(32, 'F'), 0, 2), "Fragmento inválido."},
        {"long body", chunk(kChunkId, 0, 2, std::string(12001, 'x')), "Fragmento inválido."},
        {"text part", chunk(kChunkId, "0", 2), "ignored:fragmento"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a Reassembly of its own, so no message left pending by one case can
        // change the outcome of the next.
        Reassembly joining;
        EXPECT_EQ(outcome([&] { joining.add(c.frame); }), c.expected);
    }
    // The first chunk of an id fixes its total: a later one with the same id that says 3 instead
    // of 2 is refused.
    Reassembly joining;
    joining.add(chunk(kChunkId, 0, 2));
    EXPECT_EQ(outcome([&] { joining.add(chunk(kChunkId, 1, 3)); }), "Fragmento incompatível.");
    Reassembly full;
    // Each letter gives an id of its own, and each message gets only part 0 of 2, so all five stay
    // pending.
    for (char c : std::string("abcde")) full.add(chunk(std::string(32, c), 0, 2));
    EXPECT_EQ(outcome([&] { full.add(chunk(std::string(32, 'a'), 1, 2)); }), "Fragmento inválido.")
        << "five messages under way: even a known id is refused";
}

TEST(SyncFrames, SessionCipherOpensOnlyTheNextFrameFromThePeer) {
    FrameCipher a(kSyncFramesLink, 'a');
    FrameCipher b(kSyncFramesLink, 'b');
    // The hellos are sealed before either side knows the other's nonce, and they carry that nonce.
    // Both must be opened before setPeerNonce, and the frames sealed after it belong to this pair
    // of nonces.
    const Json helloA = a.seal({{"kind", "hello"}, {"nonce", a.ownNonce()}});
    const Json helloB = b.seal({{"kind", "hello"}, {"nonce", b.ownNonce()}});
    EXPECT_EQ(b.open(helloA)["kind"], "hello");
    EXPECT_EQ(a.open(helloB)["kind"], "hello");
    a.setPeerNonce(b.ownNonce());
    b.setPeerNonce(a.ownNonce());

    const Json first = a.seal({{"kind", "idle"}});
    const Json second = a.seal({{"kind", "record"}, {"id", "empresa.json"}});
    Json tampered = second;
    std::string body = tampered["body"];
    // Picks a letter that differs from the one there, so the body changes whatever the cipher
    // produced.
    body[0] = body[0] == 'A' ? 'B' : 'A';
    tampered["body"] = body;

    // The order of these checks matters: a refused frame must not use up the place of the one
    // awaited, so first still opens after second came too early, and second still opens after its
    // tampered copy.
    EXPECT_EQ(outcome([&] { b.open(second); }), "ignored:cifrado") << "out of order";
    EXPECT_EQ(outcome([&] { a.open(first); }), "ignored:cifrado") << "reflected to its sender";
    EXPECT_EQ(b.open(first)["kind"], "idle");
    EXPECT_EQ(outcome([&] { b.open(first); }), "ignored:cifrado") << "replayed";
    EXPECT_EQ(outcome([&] { b.open(tampered); }), "ignored:cifrado");
    EXPECT_EQ(b.open(second)["id"], "empresa.json") << "the session goes on after refused frames";

    // A frame of an earlier session does not open in a new one.
    FrameCipher later(kSyncFramesLink, 'b');
    // The hello opens in this new session too, since it depends on no peer nonce, but first was
    // sealed for b's nonce and later has its own.
    later.open(helloA);
    later.setPeerNonce(a.ownNonce());
    EXPECT_EQ(outcome([&] { later.open(first); }), "ignored:cifrado");
    // Same side letter and same hello, but another link: the link alone decides here.
    EXPECT_EQ(outcome([&] { FrameCipher(std::string(32, '9'), 'b').open(helloA); }), "ignored:cifrado");
}

TEST(SyncPairing, BothSidesAgreeAndAManInTheMiddleShowsOtherCodes) {
    PairingKeys inviter;
    PairingKeys joiner;
    const auto onA = inviter.agree(joiner.publicKey(), true);
    const auto onB = joiner.agree(inviter.publicKey(), false);
    EXPECT_EQ(onA.link, onB.link);
    EXPECT_EQ(onA.code, onB.code);
    EXPECT_TRUE(isHex32(onA.link));
    EXPECT_TRUE(isPin(onA.code));

    // Each side agrees with the relay's key in place of the other's, so the two codes people
    // compare differ.
    PairingKeys relay;
    EXPECT_NE(inviter.agree(relay.publicKey(), true).code, joiner.agree(relay.publicKey(), false).code);
    EXPECT_EQ(outcome([&] { inviter.agree("AAAA", true); }), "Convite inválido.");
    EXPECT_EQ(outcome([&] { inviter.agree(core::base64Encode(core::Bytes(32, 0)), true); }), "Convite inválido.");
}

TEST(SyncPairing, PinsAreSixDigits) {
    EXPECT_EQ(pinText(42), "000042");
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(isPin(newPin()));
    // The last text is six full-width digits: they look like a PIN, but only ASCII digits count.
    for (const char* bad : {"12345", "12345a", "1234567", "１２３４５６"}) EXPECT_FALSE(isPin(bad)) << bad;
}

} // namespace
