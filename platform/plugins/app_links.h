#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

class QLocalServer;

namespace plugins {

inline constexpr const char* appLinksChannelName = "app_quorrelantiva/app_links";

// The first argument that is an app link ("scheme://…"), if any.
std::optional<std::string> appLinkIn(const std::vector<std::string>& arguments);

// The local socket name of this user's running instance on the books of
// core::defaultDataFolder.
QString appLinkServerName();

// Hands the link to an instance that is already running; true when that
// instance took it (the caller then ends). An empty link only asks the
// instance to come to the front: a second start on the same books.
bool sendAppLinkToRunningInstance(const std::string& link, int timeoutMs = 1500);

// Brings the program's open main windows to the front (a later start
// handed over to this one).
void raiseApplicationWindows();

// Serves later launches: each link they hand over is emitted (an empty one
// from a start without a link is not). Only processes of the same user can
// connect.
class AppLinkServer : public QObject {
    Q_OBJECT

public:
    explicit AppLinkServer(QObject* parent = nullptr);
    bool listen();

signals:
    void handedOver();
    void linkReceived(const QString& link);

private:
    QLocalServer* server_;
};

} // namespace plugins
