/*
 * Runs the relay, passes texts between the two processes through files, and acts on or reads the
 * program's windows. Work that depends on another process or on a window polls a condition while
 * events keep running, so this process's own windows go on responding. Failures mostly come back
 * as empty values, which callers must check, while leftover windows and unsaved pictures are
 * reported as test failures.
 */
#include "pairing_journey_devices.h"

#include <fstream>
#include <sstream>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "journey_driver.h"

namespace pairing {

namespace fs = std::filesystem;
using namespace journey;

RelayProcess::RelayProcess(const QString& program) {
    // Port 0: the relay says on its first line which port it got.
    process_.start(program, {"127.0.0.1", "0"});
    if (!process_.waitForStarted(20000)) return;
    QByteArray said;
    waitFor([&] {
        // Output can arrive in pieces, so it is gathered until a newline proves the first line
        // whole. A relay that exits early ends the wait too.
        said += process_.readAllStandardOutput();
        return said.contains('\n') || process_.state() == QProcess::NotRunning;
    }, 20000);
    // With no newline, indexOf gives -1 and left(-1) is empty, so a cut-off port number is never
    // used.
    const QByteArray line = said.left(said.indexOf('\n')).trimmed();
    const qsizetype colon = line.lastIndexOf(':');
    bool number = false;
    const int port = colon < 0 ? 0 : line.mid(colon + 1).toInt(&number);
    if (number && port > 0) endpoint_ = QStringLiteral("http://127.0.0.1:%1").arg(port);
}

RelayProcess::~RelayProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // A relay that ignores the polite request for five seconds is killed, then waited for so it
    // has ended before process_ is destroyed.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

Handover::Handover(fs::path folder) : folder_(std::move(folder)) { fs::create_directories(folder_); }

void Handover::put(const std::string& name, const QString& text) const {
    const fs::path partial = folder_ / (name + ".partial");
    {
        // The inner block closes the stream, flushing the text before the rename makes it visible.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text.toStdString();
    }
    fs::rename(partial, folder_ / name);
}

std::optional<QString> Handover::await(const std::string& name) const {
    const fs::path file = folder_ / name;
    if (!waitFor([&] { return fs::exists(file); })) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return QString::fromStdString(text.str());
}

std::shared_ptr<bool> whenModalShows(const QString& name, std::function<void(QWidget&)> act) {
    auto ran = std::make_shared<bool>(false);
    auto* watcher = new QTimer;
    watcher->setInterval(20);
    // The timer also ticks inside a modal window's own event loop, so act can run while the caller
    // is blocked there.
    QObject::connect(watcher, &QTimer::timeout, [watcher, ran, name, act = std::move(act)] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || !shownNamed(name, window)) return;
        // The watcher goes once this has run: what it holds is taken first.
        const std::function<void(QWidget&)> task = act;
        const std::shared_ptr<bool> flag = ran;
        // Stopped before the exposure wait, which processes events: another tick would run the
        // task twice.
        watcher->stop();
        watcher->deleteLater();
        (void)QTest::qWaitForWindowExposed(window, 10000);
        *flag = true;
        task(*window);
    });
    watcher->start();
    return ran;
}

void closeLeftWindows() {
    for (int guard = 0; guard < 10; ++guard) {
        // QPointer turns null if closing deletes the window, which the wait below relies on.
        QPointer<QWidget> window = QApplication::activeModalWidget();
        if (!window) return;
        ADD_FAILURE() << "left open: \"" << window->windowTitle().toStdString() << "\"";
        if (auto* dialog = qobject_cast<QDialog*>(window.data())) dialog->reject();
        else window->close();
        waitFor([&] { return !window || !window->isVisible(); }, 10000);
    }
}

QStringList historyRows(const QWidget* window) {
    QStringList rows;
    auto* list = qobject_cast<QListView*>(shownNamed("history-list", window));
    if (!list || !list->model()) return rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows << list->model()->data(list->model()->index(row, 0), Qt::DisplayRole).toString();
    return rows;
}

QStringList declarationFigures(const QWidget& page) {
    QStringList figures;
    for (int i = 0;; ++i) {
        auto* label = shown<QLabel>(QStringLiteral("metric-label-%1").arg(i), &page);
        auto* amount = shown<QLabel>(QStringLiteral("metric-amount-%1").arg(i), &page);
        // Numbering starts at 0 and the first missing label or amount ends the list.
        if (!label || !amount) break;
        figures << label->text() + ": " + amount->text();
    }
    return figures;
}

void snapWindow(QWidget& window, const QString& name) {
    QDir().mkpath(JOURNEY_SHOTS);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(QString(JOURNEY_SHOTS) + "/" + name + ".png")) << name.toStdString();
}

} // namespace pairing
