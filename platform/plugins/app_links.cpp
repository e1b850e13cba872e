#include "platform/plugins/app_links.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

#include "core/crypto.h"

namespace plugins {

namespace {
constexpr qint64 maxLinkBytes = 8192;
constexpr char ack = '\x06';
} // namespace

std::optional<std::string> appLinkIn(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        const auto at = argument.find("://");
        if (at != std::string::npos && at > 0 && argument.size() <= static_cast<std::size_t>(maxLinkBytes)) {
            return argument;
        }
    }
    return std::nullopt;
}

QString appLinkServerName() {
    // One running instance per user and data folder root: a start with
    // another LOCALAPPDATA works on other books and must not hand over.
    const QByteArray root = qgetenv("LOCALAPPDATA");
    const std::string tag = core::wifiFingerprint(root.toStdString()).substr(0, 12);
    return QStringLiteral("app_quorrelantiva-links-%1-%2")
        .arg(static_cast<qulonglong>(getuid()))
        .arg(QString::fromStdString(tag));
}

bool sendAppLinkToRunningInstance(const std::string& link, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(appLinkServerName());
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message = QByteArray::fromStdString(link);
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The running instance confirms, so a server that dies meanwhile does
    // not swallow the link.
    if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.read(1) == QByteArray(1, ack);
}

AppLinkServer::AppLinkServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() > maxLinkBytes) {
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine()) return;
                const QByteArray line = socket->readLine(maxLinkBytes).trimmed();
                socket->write(QByteArray(1, ack));
                socket->flush();
                socket->disconnectFromServer();
                emit linkReceived(QString::fromUtf8(line));
            });
        }
    });
}

bool AppLinkServer::listen() {
    if (server_->listen(appLinkServerName())) return true;
    // A name left by a crashed instance: nobody answers on it.
    QLocalSocket probe;
    probe.connectToServer(appLinkServerName());
    if (probe.waitForConnected(200)) return false;
    QLocalServer::removeServer(appLinkServerName());
    return server_->listen(appLinkServerName());
}

} // namespace plugins
