/*
 * Feeds a meeting's state machine with line events, timer limits and the connection's requests,
 * and carries out the actions it returns. run() offers an action to the line first and, if the
 * line doesn't take it, to the host, then sets the timer to the machine's next deadline. The
 * generation ties events and action lists to one meeting, so a change of it cuts off what is left
 * of the former. stop() is final, since stopped_ is never cleared.
 */
#include "app/sync/ui/meeting_driver.h"

#include <algorithm>

#include "app/shell/failure.h"
#include "app/sync/ui/session_messages.h"

namespace app::sync {

MeetingDriver::MeetingDriver(MeetingHost& host, char side, bool invitation, SessionClock clock, LineMaker makeLine)
    : host_(host), clock_(clock), meeting_(side, invitation, clock) {
    auto tell = [this](const LineEvent& event) { told(event); };
    line_ = makeLine ? makeLine(tell) : std::make_unique<PeerLine>(tell);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { deadline(); });
}

MeetingDriver::~MeetingDriver() {
    // Set before the line closes, so that anything told during the closing is dropped in told().
    stopped_ = true;
    line_->closeAll();
}

void MeetingDriver::start(const std::string& room) {
    if (!stopped_) run(meeting_.start(room, host_.linkState()));
}

void MeetingDriver::rest(bool holdRoom) {
    line_->closeChannel();
    // The room counts as held only if the socket is still valid; otherwise the machine hears false
    // even when the caller asked to hold it.
    if (!stopped_) run(meeting_.rested(holdRoom && line_->inRoom()));
}

void MeetingDriver::stop() {
    stopped_ = true;
    meeting_.stop();
    timer_.stop();
    dueAt_.reset();
    line_->closeAll();
}

void MeetingDriver::becomeLink() {
    meeting_.becomeLink();
    timer_.stop();
    dueAt_.reset();
}

void MeetingDriver::deadline() {
    if (!stopped_) run(meeting_.tick());
}

void MeetingDriver::told(const LineEvent& event) {
    if (stopped_ || event.generation != meeting_.generation()) return;
    using Kind = LineEvent::Kind;
    switch (event.kind) {
    case Kind::Signalled: return run(meeting_.signalled(event.generation, event.text, host_.linkState()));
    case Kind::Connected: return run(meeting_.connected(event.generation));
    case Kind::SocketLost: return run(meeting_.socketLost(event.generation, event.closed, host_.linkState()));
    case Kind::ChannelOpened:
        run(meeting_.channelOpened(event.generation));
        // Running the machine's actions may have stopped the driver or begun another meeting; the
        // host must not then take the channel for ready.
        if (!stopped_ && event.generation == meeting_.generation()) host_.channelReady();
        return;
    case Kind::ChannelMessage: return host_.channelMessage(event.text);
    case Kind::ChannelLost: return host_.channelLost(event.text);
    case Kind::NegotiationFailed:
        return run({{MeetingAction::Kind::Log, negotiationFailedText(event.text), {}, -1},
                    {MeetingAction::Kind::Fail, directFailedText(), {}, -1}});
    case Kind::Log: return host_.met({MeetingAction::Kind::Log, event.text, {}, -1});
    }
}

void MeetingDriver::run(MeetingActions actions) {
    const int g = meeting_.generation();
    for (const MeetingAction& action : actions) {
        // An action can reach the host, which may call back into start() or stop(); the rest of
        // this list then belongs to a meeting that is gone.
        if (stopped_ || g != meeting_.generation()) break;
        try {
            act(action);
        } catch (const std::exception& error) {
            const bool opening = action.kind == MeetingAction::Kind::OpenSocket;
            reportFailure("tolvek.sync", opening ? "opening the meeting service" : "negotiating the direct channel");
            // A socket that can't be made is left to the machine, which decides what follows. A
            // failure in any other action is logged and fails the meeting.
            if (opening) run(meeting_.unreachable(g, failureTypeName(error)));
            else run({{MeetingAction::Kind::Log, negotiationFailedText(failureTypeName(error)), {}, -1},
                      {MeetingAction::Kind::Fail, directFailedText(), {}, -1}});
            break;
        }
    }
    if (stopped_) return;
    dueAt_ = meeting_.nextDeadline();
    // A limit already passed fires at once: due at 5000 with the clock at 5200 gives 0, with the
    // clock at 4000 it gives 1000.
    if (dueAt_) timer_.start(int(std::max<std::int64_t>(0, *dueAt_ - clock_())));
    else timer_.stop();
}

void MeetingDriver::act(const MeetingAction& action) {
    using Kind = MeetingAction::Kind;
    // True means the line has carried the action out, so the host never hears of it.
    if (line_->negotiate(action, host_.transport(), meeting_.generation())) return;
    switch (action.kind) {
    case Kind::OpenSocket: return line_->openSocket(host_.roomUrl(action.text), meeting_.generation());
    case Kind::Reset: line_->closeAll(); break;
    default: break;
    }
    host_.met(action);
}

} // namespace app::sync
