#include "platform/plugins/app_links.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWindow>

#include <unistd.h>

#include "core/crypto.h"
#include "core/data_folder.h"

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
    // One running instance per user and data folder: a start on other books
    // (another LOCALAPPDATA or XDG data home) must not hand over. The folder
    // goes in as a digest, never in the clear, and in the user's own runtime
    // folder where there is one.
    const std::optional<std::filesystem::path> folder = core::defaultDataFolder();
    const std::string where = folder ? folder->lexically_normal().string() : std::string();
    const std::string tag = core::wifiFingerprint(where).substr(0, 24);
    const QString name = QStringLiteral("app_quorrelantiva-links-%1-%2")
                             .arg(static_cast<qulonglong>(getuid()))
                             .arg(QString::fromStdString(tag));
#ifndef _WIN32
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo runtimeFolder(runtime);
    if (!runtime.isEmpty() && runtimeFolder.isDir() && runtimeFolder.ownerId() == getuid())
        return QDir(runtime).filePath(name);
#endif
    return name;
}

void raiseApplicationWindows() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->transientParent() || window->type() != Qt::Window) continue;
        if (window->windowStates() & Qt::WindowMinimized) window->showNormal();
        window->raise();
        window->requestActivate();
    }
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
                emit handedOver();
                if (!line.isEmpty()) emit linkReceived(QString::fromUtf8(line));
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
