#pragma once

#include <map>
#include <memory>

#include <QHostAddress>
#include <QObject>
#include <QWebSocket>
#include <QWebSocketServer>

#include "app/sync/relay_rooms.h"

namespace app::sync {

// The project's own signalling relay: two sides of one room meet, each is
// told {"kind":"peer"} once the other is there, and every text message of
// one side reaches the other unchanged. Rooms are "/v1/pair/<PIN>/a|b" and
// "/v1/link/<64 hex>/a|b"; nothing else is accepted. Records never pass
// here. A room count limit and a limit on PIN joins per address and minute
// keep PIN guessing slow.
class SignalRelay : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int rooms = 2000;
        int pinJoinsPerMinute = 12;
        qint64 maxMessage = 65536;
    };

    explicit SignalRelay(QObject* parent = nullptr);
    SignalRelay(Limits limits, QObject* parent = nullptr);
    ~SignalRelay() override;

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    int roomCount() const { return rooms_.roomCount(); }

private:
    void join(QWebSocket* socket);
    // Closes a connection the relay lets go of.
    void drop(RelayRooms::Connection connection);

    Limits limits_;
    std::unique_ptr<QWebSocketServer> server_;
    // Who sits where (the rules, and what a fuzzer drives); the sockets by
    // their connection numbers.
    RelayRooms rooms_;
    std::map<RelayRooms::Connection, QWebSocket*> sockets_;
    RelayRooms::Connection nextConnection_ = 0;
};

} // namespace app::sync
