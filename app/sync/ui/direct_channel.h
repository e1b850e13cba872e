#pragma once

#include <string>

#include <QObject>
#include <QString>

namespace app::sync {

// The direct channel of a peer session: ordered, reliable text messages
// between two devices, negotiated with an offer, an answer and candidates
// that the signalling relay carries unchanged. Side "a" offers, side "b"
// answers; each side hands the other's candidates in as they come.
class DirectChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DirectChannel() override;

    // Side "a": the offer follows as described("offer", …), then candidates.
    virtual void offer() = 0;
    // Side "b": takes the offer; the answer follows as described("answer", …).
    virtual void takeOffer(const QString& sdp) = 0;
    // Side "a": takes the answer.
    virtual void takeAnswer(const QString& sdp) = 0;
    // A candidate of the other side; an empty mid and an index of -1 stand
    // for none.
    virtual void addRemoteCandidate(const QString& candidate, const QString& mid, int mlineIndex) = 0;

    virtual bool isOpen() const = 0;
    // False when the message cannot go (channel not open, or too large).
    virtual bool send(const QString& text) = 0;
    virtual void close() = 0;

    // What identifies the two ends of this very connection (their
    // certificate fingerprints, the offerer's first), for the pairing's
    // comparison code; empty when the channel has none.
    virtual std::string binding() const { return {}; }

signals:
    void described(const QString& type, const QString& sdp);
    void candidateFound(const QString& candidate, const QString& mid, int mlineIndex);
    // The connection state by name, for the log; broken() when the
    // connection failed or dropped.
    void stateChanged(const QString& state);
    void broken();
    // The negotiation failed; the name of what failed, for the log.
    void negotiationFailed(const QString& what);
    void opened();
    void closed();
    void message(const QString& text);
};

} // namespace app::sync
