#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/sync/link_session.h"
#include "app/sync/meeting.h"
#include "app/sync/ui/session_store.h"
#include "core/json.h"

namespace app::sync {

// What a link's session asks of the connection it runs on.
class LinkHost {
public:
    // One message for the channel; false when it cannot go now.
    virtual bool sendText(const std::string& text) = 0;
    virtual void askOffers(SessionAction& action, OffersDone done) = 0;
    virtual void store(SessionAction& action, StoredDone done) = 0;
    // remote: the peer's device id.
    virtual void authenticated(const std::string& remote) = 0;
    // Throws when the mesh frame cannot be applied.
    virtual void mesh(const core::Json& frame) = 0;
    virtual void changed() = 0;
    virtual void status() = 0;
    virtual void log(const std::string& text) = 0;
    // The session ended with text.
    virtual void fail(const std::string& text) = 0;
    // Both sides agreed to rest.
    virtual void rest() = 0;
    // A resting link has something to carry: it meets again.
    virtual void wake() = 0;

protected:
    ~LinkHost() = default;
};

// Carries out the link session of one connection at a time: a fresh
// session for every channel, its actions in order to the host, up to the
// first that ends the round. The store's answers and everything else meant
// for an earlier session change nothing of the current one; an ended
// session only still says why.
class LinkDriver {
public:
    explicit LinkDriver(LinkHost& host) : host_(host) {}

    void open(LinkSession::Peer peer, SessionClock clock, const SessionTimings& timings,
              std::function<bool(const std::string&)> isRemoved);
    // The session is over; nothing of it is carried out any more.
    void end();
    // The session failed: it is over, but an ended one keeps its message.
    void failed();

    void received(const std::string& text) { runIfOpen([&] { return session_->received(text); }); }
    void tick() { runIfOpen([&] { return session_->tick(); }); }
    // False when there is no session or it lost the channel already.
    bool channelLost(const std::string& text);
    // An encrypted frame; false when it cannot go now.
    bool sendFrame(const core::Json& frame);

    const LinkSession* session() const noexcept { return session_.get(); }
    // How the session stands, as its meeting asks.
    Meeting::Link meetingLink() const;

private:
    template <typename Step> void runIfOpen(Step step) {
        if (session_) run(step());
    }
    void run(SessionActions actions);
    // False when the round ends here.
    bool act(SessionAction& action, std::uint64_t serial);

    LinkHost& host_;
    std::unique_ptr<LinkSession> session_;
    // Tells store answers for an earlier session apart.
    std::uint64_t serial_ = 0;
};

} // namespace app::sync
