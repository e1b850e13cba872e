/*
 * Turns what happens to a link session into lists of actions and hands them to the host one at a
 * time. Opening, messages, ticks, frames, store answers and a lost channel all lead to run(),
 * which passes the actions to act(). A host call can come back in and end or replace the session
 * midway, so serial_ is raised on both and compared before anything goes on.
 */
#include "app/sync/ui/link_driver.h"

#include "app/i18n/app_language.h"
#include "app/sync/ui/session_messages.h"

namespace app::sync {

void LinkDriver::open(LinkSession::Peer peer, SessionClock clock, const SessionTimings& timings,
                      std::function<bool(const std::string&)> isRemoved) {
    session_ = std::make_unique<LinkSession>(std::move(peer), std::move(clock), timings, std::move(isRemoved));
    // Raised before the first actions run, so that requests made by opened() carry the new number.
    // An answer asked for under serial 1 is dropped once end() has made it 2.
    ++serial_;
    run(session_->opened());
}

void LinkDriver::end() {
    session_.reset();
    ++serial_;
}

void LinkDriver::failed() {
    if (session_ && !session_->hasEnded()) end();
}

bool LinkDriver::channelLost(const std::string& text) {
    if (!session_) return false;
    run(session_->channelLost(text));
    return true;
}

bool LinkDriver::sendFrame(const core::Json& frame) {
    if (!session_) return false;
    // No actions means the session has nothing to send for this frame. True only says that actions
    // were run: a message the host then refuses is told through fail().
    SessionActions actions = session_->sendFrame(frame);
    if (actions.empty()) return false;
    run(std::move(actions));
    return true;
}

Meeting::Link LinkDriver::meetingLink() const {
    if (!session_) return Meeting::Link::None;
    // The order decides: a session at rest, or on its way there, must not be told as Live even if
    // it is authenticated.
    if (session_->isRested()) return Meeting::Link::Rested;
    if (session_->isResting()) return Meeting::Link::Closing;
    return session_->isAuthenticated() ? Meeting::Link::Live : Meeting::Link::None;
}

// Takes the list by value, so the actions outlive a session that a host call destroys midway.
void LinkDriver::run(SessionActions actions) {
    const std::uint64_t serial = serial_;
    for (SessionAction& action : actions) {
        if (serial != serial_ || !session_) return;
        using Kind = SessionAction::Kind;
        // For an ended session, a list of Log, Send and Fail still logs and fails, while the Send
        // between them is skipped.
        if (session_->hasEnded() && action.kind != Kind::Log && action.kind != Kind::Fail) continue;
        if (!act(action, serial)) return;
    }
}

bool LinkDriver::act(SessionAction& action, std::uint64_t serial) {
    using Kind = SessionAction::Kind;
    switch (action.kind) {
    case Kind::Send:
        if (host_.sendText(action.text)) return true;
        host_.fail(sendFailedText());
        return false;
    case Kind::AskOffers:
        host_.askOffers(action, [this, serial](std::vector<SyncOffer> offers, std::vector<std::string> files,
                                               std::exception_ptr failure) {
            if (serial == serial_ && session_) run(session_->offered(std::move(offers), std::move(files), failure));
        });
        return true;
    case Kind::Store:
        host_.store(action, [this, serial](std::vector<SyncReceipt> receipts, std::exception_ptr failure) {
            if (serial == serial_ && session_) run(session_->stored(std::move(receipts), failure));
        });
        return true;
    case Kind::Authenticated: host_.authenticated(action.text); return true;
    case Kind::Mesh:
        try {
            host_.mesh(action.frame);
            return true;
        } catch (const std::exception& error) {
            host_.log(app::tr("Mensagem não aplicada: {0}.", {failureTypeName(error)}));
            host_.fail(failureText(error, app::tr("Não foi possível validar a sincronização. Os dados locais foram preservados.")));
            return false;
        }
    case Kind::Changed: host_.changed(); return true;
    case Kind::Status: host_.status(); return true;
    case Kind::Log: host_.log(action.text); return true;
    case Kind::Fail: host_.fail(action.text); return false;
    case Kind::Rest: host_.rest(); return true;
    // Ends the round as Fail does: actions listed after a wake are not carried out.
    case Kind::Wake: host_.wake(); return false;
    }
    return true;
}

} // namespace app::sync
