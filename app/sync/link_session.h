#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/store/sync_state.h"
#include "app/sync/sync_frames.h"
#include "core/json.h"

namespace app::sync {

// Milliseconds of a monotonic clock; the session reads the time only
// through the clock it is given.
using SessionClock = std::function<std::int64_t()>;

// The timings of a link session.
struct SessionTimings {
    std::int64_t resendMs = 5000;
    // Nothing that opened from the peer for this long ends the session;
    // a side that sent nothing for `keepaliveMs` says it is still there, so
    // a peer that is gone is noticed even when the channel stays up (a
    // relay in the middle holding it open, a transport that never tells).
    std::int64_t silenceMs = 20000;
    std::int64_t keepaliveMs = 5000;
    // The slowest direct channel still waited for, in bytes a second. The
    // limits on an answer to the records in flight grow by the time their
    // bytes take at this rate: a large record that still crosses is neither
    // sent again nor taken for a dead peer. (0: no allowance.)
    std::size_t slowBytesPerSecond = 64 << 10;
    // From the channel's opening until both hellos are answered.
    std::int64_t greetingMs = 25000;
    // Both sides idle for this long: the link may rest, its direct
    // connection closed until a record has to cross (an open connection
    // keeps its transport's timers running for nothing, a few per cent of a
    // core). A peer that waits longer answers a "rest" at once when idle, so
    // the shorter wait of either side decides; a record to send meets again.
    std::int64_t restMs = 10000;
    // A side that agreed to rest last waits this long for the other to
    // close the connection, so its own "rest" is not lost in the closing.
    std::int64_t restCloseMs = 5000;
    // A rested link cannot hear that its peer quit (the relay tells who
    // came, not who went): side "a" meets again after this long (0: never),
    // so the status never vouches for a device gone for longer, and the
    // link rests again once quiet.
    std::int64_t restCheckMs = 600000;
    // Side "b" waits this much longer for that meeting, which starts anew
    // its own rest, and meets again itself when it never comes: a side "a"
    // that quit is noticed too, and two live sides do not both meet again.
    // It covers the gap between the two sides' rests and a's reaching the
    // relay.
    std::int64_t restCheckSlackMs = 30000;
    // Records in flight at most, and their envelopes' bytes (one record
    // always goes, whatever its size).
    std::size_t window = 1024;
    std::size_t windowBytes = 4 << 20;
    // Received records are stored in bursts of at most this many (and
    // bytes): a fraction of the window, so the sender keeps records coming
    // while a burst is written, and those that come meanwhile make the next
    // one (a slow disk then pays its flushes for more records at once).
    std::size_t burst = 256;
    std::size_t burstBytes = 1 << 20;
    // Records asked of the store at once (and their bytes), sent as the
    // window lets them go: a pass over the books serves many windows.
    std::size_t prefetch = 2048;
    std::size_t prefetchBytes = 16 << 20;
};

// What the session asks its owner to do, in order.
struct SessionAction {
    enum class Kind {
        Send,          // text: one message for the channel; frameKind: the inner frame's kind
        AskOffers,     // count, bytes, skip: the next records to offer; answer with offered()
        Store,         // records, confirmations: receive and confirm; answer with stored()
        Authenticated, // text: the peer's device id
        Mesh,          // frame: a mesh frame for the engine
        Changed,       // received records changed the books
        Status,        // the status line may have changed
        Log,           // text
        Fail,          // text: the session ends with this message
        Rest,          // both sides agreed to rest: close the connection, stay reachable, no failure
        Wake,          // a resting link has a record to carry: meet again
    };
    Kind kind;
    std::string text;
    std::string frameKind;
    core::Json frame;
    std::size_t count = 0;
    std::size_t bytes = 0;
    std::map<std::string, std::string> skip;
    std::vector<SyncIncoming> records;
    std::vector<std::pair<std::string, std::string>> confirmations;
};
using SessionActions = std::vector<SessionAction>;

// The next retry delay of a link whose session failed: 4, 8, 16, then 30 s,
// each plus a whole number of seconds from 0 to 2; a session that
// authenticated starts again at 4.
class Backoff {
public:
    // `jitter` draws the extra seconds, 0 to 2.
    explicit Backoff(std::function<int()> jitter) : jitter_(std::move(jitter)) {}
    std::int64_t nextDelayMs();
    void reset() noexcept { attempts_ = 0; }
    int attempts() const noexcept { return attempts_; }

private:
    std::function<int()> jitter_;
    int attempts_ = 0;
};

// One connection of a saved link, from the opening of the direct channel to
// its end, without the channel: messages, store answers and ticks go in,
// actions come out.
//
// Both sides greet with an encrypted hello that carries a fresh nonce, and
// answer the other's hello with "ready", sealed under both nonces. Only that
// answer authenticates the peer, so a hello recorded in an earlier session
// and played again is never taken for the device. Every frame of the session
// is bound to its place in the sequence: a message that does not open where
// the sequence expects it (flipped, truncated, dropped before, reordered,
// replayed) ends the session, and the owner meets again with a fresh one.
//
// An authenticated side that sent nothing for a while sends "alive", and a
// session that heard nothing from its peer for `silenceMs`, or got no answer
// to the records in flight for as long, ends.
//
// Records travel in a window: up to `window` in flight, each acknowledged
// with its envelope's fingerprint, all of them sent again when nothing was
// sent and none was answered for `resendMs` while some wait. The store is
// asked for many records at once; they wait here until the window lets them
// go. Records and acknowledgements that come while a store call runs are
// gathered for the next one. "idle" tells the peer that this side has
// nothing more to send.
//
// Both sides idle for `restMs`: a side says "rest", and an idle side that
// hears it says "rest" too. Once a side has said and heard it, and is still
// idle, the link rests: the owner closes the connection without a failure
// and keeps the link reachable for the peer's return; ticks then only ask
// the store whether a record waits, and one that does asks to meet again.
// Any record or acknowledgement before the agreement cancels it, and a
// peer that never says "rest" is never rested against.
class LinkSession {
public:
    struct Peer {
        std::string linkKey;
        char side = 'a';
        std::string usage;
        std::string ownDevice;
        // The device the link already names, if any: a hello from another is refused.
        std::optional<std::string> remote;
    };

    LinkSession(Peer peer, SessionClock clock, SessionTimings timings = {},
                std::function<bool(const std::string&)> isRemoved = {});

    // The channel opened (or a pairing turned into this link on it).
    SessionActions opened();
    // One message as it came from the channel.
    SessionActions received(const std::string& text);
    // The pulse: offers, resends and the silence limit.
    SessionActions tick();
    // Answers of the store calls asked for; a failure comes as an exception.
    SessionActions offered(std::vector<SyncOffer> offers, std::vector<std::string> skippedFiles,
                           std::exception_ptr failure = nullptr);
    SessionActions stored(std::vector<SyncReceipt> receipts, std::exception_ptr failure = nullptr);
    // An encrypted frame from the engine (the mesh message); empty when it
    // cannot go now.
    SessionActions sendFrame(const core::Json& frame);
    // The channel closed or broke: a failure with this text, unless both
    // sides agreed to rest.
    SessionActions channelLost(const std::string& text);

    // Authenticated, and the channel still open (also while the close of an
    // agreed rest is awaited).
    bool isAuthenticated() const noexcept { return state_ == State::Authenticated || state_ == State::Resting; }
    // The link rests: up to date with the peer, its connection closed.
    bool isRested() const noexcept { return state_ == State::Rested; }
    // Agreed to rest: the connection closes, or is already closed.
    bool isResting() const noexcept { return state_ == State::Resting || state_ == State::Rested; }
    bool hasEnded() const noexcept { return state_ == State::Ended; }
    bool isBusy() const noexcept { return !(idleSent_ && peerIdle_); }
    bool waitingForStore() const noexcept { return storeCall_ != StoreCall::None; }
    std::size_t inFlight() const noexcept { return pending_.size(); }
    // Offered by the store and not yet sent.
    std::size_t queued() const noexcept { return queued_.size(); }
    // The last failure of a pulse, for the status line.
    const std::optional<std::string>& message() const noexcept { return message_; }
    // A record that is held back (refused by the peer, or unreadable here),
    // for the status line, until it crosses.
    std::optional<std::string> refusal() const;

private:
    enum class State { Closed, Greeting, Answered, Authenticated, Resting, Rested, Ended };
    enum class StoreCall { None, Offers, Store };

    struct InFlight {
        SyncOffer offer;
        std::string fingerprint;
    };
    struct Arrival {
        std::string id;
        std::string fingerprint;
    };

    void apply(const std::string& text, SessionActions& out);
    void hello(const core::Json& frame, SessionActions& out);
    void inner(const core::Json& frame, SessionActions& out);
    void acknowledged(const std::string& kind, const core::Json& frame, SessionActions& out);
    void drain(SessionActions& out);
    void storeArrivals(SessionActions& out);
    void afterStore(bool withPulse, SessionActions& out);
    bool burstFull() const noexcept;
    void pulse(SessionActions& out);
    void sendQueued(SessionActions& out);
    void seal(const core::Json& frame, SessionActions& out);
    void fail(const std::string& text, SessionActions& out);
    bool quiet() const noexcept;
    // The time the records in flight take to cross the slowest channel waited for.
    std::int64_t transitMs() const noexcept;
    void active();
    void offerRest(SessionActions& out);
    void rest(SessionActions& out);
    void log(const std::string& text, SessionActions& out);

    Peer peer_;
    SessionClock clock_;
    SessionTimings timings_;
    std::function<bool(const std::string&)> isRemoved_;
    FrameCipher cipher_;
    Reassembly fragments_;
    State state_ = State::Closed;
    StoreCall storeCall_ = StoreCall::None;
    std::int64_t openedAt_ = 0;
    std::int64_t lastHeard_ = 0;
    // The last valid piece of a message still being joined: a peer whose
    // large message arrives is heard, though nothing of it opened yet.
    std::int64_t lastPiece_ = 0;
    std::int64_t sentAt_ = 0;
    std::int64_t lastSent_ = 0;
    // When the records in flight last moved: one was answered, or (for the
    // first to go) the peer was last heard.
    std::int64_t lastProgress_ = 0;
    bool idleSent_ = false;
    bool peerIdle_ = false;
    // The last record or acknowledgement either way, for the quiet period.
    std::int64_t lastActivity_ = 0;
    bool restSent_ = false;
    std::int64_t restSentAt_ = 0;
    bool peerRest_ = false;
    std::int64_t restAgreedAt_ = 0;
    std::int64_t restedAt_ = 0;

    std::deque<std::string> inbox_;
    // An inner frame that follows records: applied once they are stored.
    std::optional<core::Json> deferred_;
    std::vector<SyncIncoming> arrivals_;
    std::size_t arrivalBytes_ = 0;
    std::vector<Arrival> arriving_;
    std::vector<std::pair<std::string, std::string>> confirmations_;
    std::vector<Arrival> storing_;
    std::vector<std::pair<std::string, std::string>> confirming_;
    std::deque<InFlight> pending_;
    std::size_t pendingBytes_ = 0;
    std::deque<SyncOffer> queued_;
    // The last offers filled what was asked: the store may hold more.
    bool storeHasMore_ = false;
    // Records the peer refused (or too large to send), by name, with the
    // envelope fingerprint: not offered again until they change.
    std::map<std::string, std::string> refused_;
    // What the status says of records held back on either side, by name,
    // until the record crosses.
    std::map<std::string, std::string> notes_;
    std::vector<std::string> skippedFiles_;
    std::optional<std::string> message_;
};

} // namespace app::sync
