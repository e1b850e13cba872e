#pragma once

#include <memory>
#include <string>

#include <QObject>
#include <QTimer>
#include <QUrl>

#include "app/sync/meeting.h"
#include "app/sync/ui/peer_line.h"

namespace app::sync {

// What a meeting's driver asks of the connection it serves.
class MeetingHost {
public:
    // How the connection's link session stands.
    virtual Meeting::Link linkState() const = 0;
    // Where the signalling socket joins `room`.
    virtual QUrl roomUrl(const std::string& room) const = 0;
    // The transport a channel this side opens uses.
    virtual DirectTransport transport() const = 0;
    // The connection's own part of the meeting: Reset (the line is already
    // closed), Waiting, EndSession, Meet, Wake, Log, Fail and Expired.
    virtual void met(const MeetingAction& action) = 0;
    // The direct channel of the current meeting opened.
    virtual void channelReady() = 0;
    virtual void channelMessage(const std::string& text) = 0;
    // text: for the user.
    virtual void channelLost(const std::string& text) = 0;

protected:
    ~MeetingHost() = default;
};

// Makes the line a driver meets on; the real one unless a test gives its own.
using LineMaker = std::function<std::unique_ptr<PeerLine>(std::function<void(const LineEvent&)>)>;

// Carries out a meeting: its machine, the line it meets on and the timer of
// its next limit. What the line tells goes to the machine under the
// generation it was opened for; the machine's actions go to the line, or to
// the host when they are the connection's. Once stopped, nothing more runs.
class MeetingDriver : public QObject {
public:
    MeetingDriver(MeetingHost& host, char side, bool invitation, SessionClock clock, LineMaker makeLine = {});
    ~MeetingDriver() override;

    // A fresh meeting in `room`, unless one is being set up or the link is live.
    void start(const std::string& room);
    // The link rested: its channel goes; `holdRoom`: a saved link keeps its
    // place in the room, where the peer's return is told.
    void rest(bool holdRoom);
    // The meeting is given up for good.
    void stop();
    // A pairing became its link.
    void becomeLink();
    // The timer's limit came: what the machine does then.
    void deadline();

    PeerLine& line() noexcept { return *line_; }
    const PeerLine& line() const noexcept { return *line_; }
    int generation() const noexcept { return meeting_.generation(); }
    // When the timer is due, in the clock's milliseconds; none when it is off.
    std::optional<std::int64_t> dueAt() const noexcept { return dueAt_; }

private:
    void told(const LineEvent& event);
    void run(MeetingActions actions);
    void act(const MeetingAction& action);

    MeetingHost& host_;
    SessionClock clock_;
    Meeting meeting_;
    std::unique_ptr<PeerLine> line_;
    QTimer timer_;
    std::optional<std::int64_t> dueAt_;
    bool stopped_ = false;
};

} // namespace app::sync
