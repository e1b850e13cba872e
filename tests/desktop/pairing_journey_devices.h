// What the walk of two linked devices needs besides the journey's driver:
// the project's relay as a process, the second device as a process of its
// own (its own data folder and device key), a folder through which the two
// processes hand each other what one user would read off one screen and
// type on the other, and a few steps on the program's windows.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QDate>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace pairing {

// The signalling relay program on a port of 127.0.0.1 that the system
// chose; stopped with the object.
class RelayProcess {
public:
    explicit RelayProcess(const QString& program);
    ~RelayProcess();
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    // Empty when the relay did not start listening.
    const QString& endpoint() const { return endpoint_; }

private:
    QProcess process_;
    QString endpoint_;
};

// Named texts shared by the two processes: one file per name, written under
// a temporary name and then renamed, so a reader never sees half of one.
class Handover {
public:
    explicit Handover(std::filesystem::path folder);

    void put(const std::string& name, const QString& text) const;
    // Waits for the text of that name, processing events meanwhile.
    std::optional<QString> await(const std::string& name) const;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// Runs act on the active modal window once a visible widget of that object
// name shows in it (a window that opens by itself, or one that may open
// over another before a watcher of the next new window would see it). The
// flag tells when act has run.
std::shared_ptr<bool> whenModalShows(const QString& name, std::function<void(QWidget&)> act);

// Rejects the modal windows left open, innermost first, so that a failed
// step ends instead of waiting in a window's own event loop.
void closeLeftWindows();

// The rows of the history as its list shows them ("title · amount").
QStringList historyRows(const QWidget* window = nullptr);

// The shown texts of the declaration page's figures, in their order.
QStringList declarationFigures(const QWidget& page);

// Saves a picture of one window as the walk's NAME.png (two programs share
// the screen; each keeps its own window's picture beside the screen's).
void snapWindow(QWidget& window, const QString& name);

} // namespace pairing
