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

// The local socket name of this user's running instance for the data
// folder root in LOCALAPPDATA.
QString appLinkServerName();

// Hands the link to an instance that is already running; true when that
// instance took it (the caller then ends).
bool sendAppLinkToRunningInstance(const std::string& link, int timeoutMs = 1500);

// Serves later launches: each link they hand over is emitted. Only
// processes of the same user can connect.
class AppLinkServer : public QObject {
    Q_OBJECT

public:
    explicit AppLinkServer(QObject* parent = nullptr);
    bool listen();

signals:
    void linkReceived(const QString& link);

private:
    QLocalServer* server_;
};

} // namespace plugins
