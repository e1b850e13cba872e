#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sync/link_session.h"

namespace app::sync {

// The limits of a meeting.
struct MeetingTimings {
    // From the start until the signalling service answers.
    std::int64_t readyMs = 15000;
    // From finding the other device until the direct channel opens.
    std::int64_t directMs = 25000;
    // An invitation's life once it waits in its room.
    std::int64_t inviteMs = 300000;
};

// What the meeting asks its owner to do, in order.
struct MeetingAction {
    enum class Kind {
        Reset,        // the earlier connection goes: its socket, channel and session
        OpenChannel,  // a fresh direct channel, the earlier one closed
        OpenSocket,   // text: the room to join (the PIN, or the link's fingerprint)
        Offer,        // the channel makes its offer (its candidates follow from it)
        TakeOffer,    // text: the offer's description, the channel answers it
        TakeAnswer,   // text: the answer's description
        AddCandidate, // text, mid, mlineIndex: a candidate of the other device
        Waiting,      // an invitation waits in its room for the other device
        EndSession,   // the resting link's session is over: the peer is back
        Meet,         // meet anew (the owner starts a fresh meeting)
        Wake,         // the room is gone while resting: the link meets again
        Log,          // text
        Fail,         // text: the meeting failed with this message
        Expired,      // text: the invitation expired; it fails and closes
    };
    Kind kind;
    std::string text;
    std::optional<std::string> mid;
    int mlineIndex = -1;
};
using MeetingActions = std::vector<MeetingAction>;

// The meeting of one device with another: from joining the room of the
// signalling service to the opening of the direct channel, without sockets
// or channels. Starts, service events, signalling messages and ticks go in,
// actions come out.
//
// Every start is a new generation, and an event of an earlier one (a socket
// or channel being torn down) changes nothing. Candidates that come before
// the other side's description wait for it. The other device told as
// present again after this side offered came back on a new connection, so
// the meeting starts anew rather than waiting for the direct limit.
class Meeting {
public:
    // How the link session of the current connection stands, as the owner
    // knows it.
    enum class Link {
        None,    // no session, or still greeting
        Live,    // authenticated
        Closing, // both sides agreed to rest, the channel still closing
        Rested,  // the link rests, its channel closed
    };

    Meeting(char side, bool invitation, SessionClock clock, MeetingTimings timings = {});

    // A fresh meeting in `room`; empty when one is still being set up, or
    // `link` is Live.
    MeetingActions start(const std::string& room, Link link);
    // The socket could not even be opened (`why`: the error's type).
    MeetingActions unreachable(int generation, const std::string& why);
    MeetingActions connected(int generation);
    // The signalling socket failed (`closed`: it closed without an error).
    MeetingActions socketLost(int generation, bool closed, Link link);
    MeetingActions signalled(int generation, std::string_view text, Link link);
    MeetingActions channelOpened(int generation);
    // The link rested: its channel is closed, and the room tells when the
    // peer returns; `inRoom`: the socket still holds its place there.
    MeetingActions rested(bool inRoom);
    // The owner gave up this meeting (closed, or failed).
    void stop();
    MeetingActions tick();

    int generation() const noexcept { return generation_; }
    bool isSettingUp() const noexcept { return settingUp_; }
    // The next time a tick has something to do, if any.
    std::optional<std::int64_t> nextDeadline() const;
    // Becomes a saved link's meeting (a pairing turned into its link).
    void becomeLink() noexcept;

private:
    void fail(const std::string& text, MeetingActions& out);
    void reopen(MeetingActions& out);
    void described(MeetingActions& out);

    char side_;
    bool invitation_;
    SessionClock clock_;
    MeetingTimings timings_;
    int generation_ = 0;
    bool settingUp_ = false;
    bool offered_ = false;
    bool described_ = false;
    // A direct channel is there (none while the link rests), and it opened.
    bool channel_ = false;
    bool open_ = false;
    std::vector<MeetingAction> candidates_;
    std::optional<std::int64_t> readyAt_;
    std::optional<std::int64_t> directAt_;
    std::optional<std::int64_t> inviteAt_;
};

} // namespace app::sync
