/*
 * Exercises the host window and the hand-over between host instances against a small fixture
 * application. Some tests open the window in this process and talk to it through the engine's
 * messenger; others start the real host executable and watch what it hands over or reports. Which
 * instance a start belongs to depends on environment variables, so they are set before a server
 * listens or a child starts, and unset afterwards because they are shared by the whole process.
 * Tests that need the fixture application in a child copy the executable beside the fixture's data
 * folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcessEnvironment>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "host/engine_window.h"
#include "host/host_startup.h"
#include "host/window_channel.h"
#include "host/window_rules.h"
#include "platform/plugins/app_links.h"
#include "support/qt_app.h"

namespace {

engine::EngineProject fixtureProject(std::vector<std::string> args = {}) {
    auto project = engine::EngineProject::fromDataFolder(HOST_FIXTURE_DATA);
    project.entrypointArguments = std::move(args);
    return project;
}

// Depends on the reply arriving before invokeMethod returns: the callback writes to a local by
// reference, and that local is returned straight away.
engine::MethodReply callWindowChannel(engine::Engine& eng, const engine::Value& argument) {
    engine::MethodReply reply;
    engine::MethodChannel channel(eng.messenger(), host::windowChannelName);
    channel.invokeMethod("preview", argument, [&](const engine::MethodReply& r) { reply = r; });
    return reply;
}

} // namespace

// Arguments given to the project must come out in the fixture's label, joined with "|" after the
// word "fixture"; the accented one also shows that UTF-8 text survives the trip.
TEST(EngineWindow, OpensHiddenAndShowsAfterTheFirstFrame) {
    qtApp();
    host::EngineWindow window(fixtureProject({"um", "dois três"}));
    ASSERT_TRUE(window.open("Tolvek", host::desktopSize));
    EXPECT_EQ(window.windowTitle(), "Tolvek");
    // The first frame is drawn off screen; the window shows right after it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 2000));
    auto* root = qobject_cast<QLabel*>(window.content());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(), "fixture|um|dois três");
    EXPECT_EQ(root->parentWidget(), &window);
    // Only the height may be dragged.
    EXPECT_EQ(window.minimumWidth(), window.maximumWidth());
    EXPECT_GT(window.fixedWidth(), 0);
    ASSERT_NE(window.engine(), nullptr);
    // The vectors are compared element by element, so the order of registration counts as well as
    // the names.
    EXPECT_EQ(window.engine()->registeredPlugins(),
              (std::vector<std::string>{"app_links", "file_selector", "webrtc", "printing", "url_launcher"}));
}

// True asks for the phone size and false for the desktop size. Expected widths go through
// fitOnMonitor instead of being constants, because the result depends on the screen and dpi the
// test runs on.
TEST(EngineWindow, WindowChannelSwitchesBetweenPhoneAndDesktop) {
    qtApp();
    host::EngineWindow window(fixtureProject());
    ASSERT_TRUE(window.open("Tolvek", host::desktopSize));
    const int desktopWidth = window.width();
    const auto monitor = window.currentMonitor(false);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(window.fixedWidth(), host::fitOnMonitor(monitor, host::desktopSize)->width());

    EXPECT_EQ(callWindowChannel(*window.engine(), true).kind, engine::MethodReply::Kind::success);
    EXPECT_EQ(window.fixedWidth(), host::fitOnMonitor(monitor, host::phonePreviewSize)->width());
    // The width has to be pinned again at its new value after a switch, or the user could drag it.
    EXPECT_EQ(window.maximumWidth(), window.minimumWidth());
    EXPECT_LT(window.width(), desktopWidth);
    EXPECT_EQ(callWindowChannel(*window.engine(), false).kind, engine::MethodReply::Kind::success);
    EXPECT_EQ(window.width(), desktopWidth);
    // A number is not accepted in place of a boolean; the call comes back with the error code
    // "window".
    EXPECT_EQ(callWindowChannel(*window.engine(), 3).errorCode, "window");
}

// Both levels report the missing data folder: open returns false and leaves the window hidden, and
// runHost turns the failure into exit code 1.
TEST(EngineWindow, OpeningFailsWithoutTheApplication) {
    qtApp();
    auto project = engine::EngineProject::fromDataFolder("/nonexistent/data");
    host::EngineWindow window(project);
    EXPECT_FALSE(window.open("Tolvek", host::desktopSize));
    EXPECT_FALSE(window.isVisible());
    host::HostStart start;
    start.dataFolder = "/nonexistent/data";
    EXPECT_EQ(host::runHost(start), 1);
}

TEST(AppLinks, FindsTheLinkAmongTheArguments) {
    EXPECT_EQ(plugins::appLinkIn({"--x", "tolvek://abrir?id=1"}), "tolvek://abrir?id=1");
    // Containing "://" is not enough: with no scheme in front of it, the argument is not taken as
    // a link.
    EXPECT_EQ(plugins::appLinkIn({"plain", "://nothing"}), std::nullopt);
    EXPECT_EQ(plugins::appLinkIn({}), std::nullopt);
}

TEST(AppLinks, ASecondLaunchHandsItsLinkToTheRunningInstanceAndEnds) {
    qtApp();
    // This test process plays the running instance; the real host
    // executable is the second launch. A data root of its own keeps other
    // instances out of the way.
    const QByteArray root = "/tmp/app-links-" + QByteArray::number(QCoreApplication::applicationPid());
    // Set before listen and before the child starts. The child inherits it, so both processes
    // arrive at the same instance name.
    qputenv("LOCALAPPDATA", root);
    plugins::AppLinkServer server;
    ASSERT_TRUE(server.listen());
    // Attached before the second launch, so the signal cannot be missed.
    QSignalSpy received(&server, &plugins::AppLinkServer::linkReceived);
    QProcess second;
    second.start(HOST_EXECUTABLE, {"tolvek://abrir?x=1"});
    ASSERT_TRUE(second.waitForStarted(5000));
    // qWaitFor keeps this process's event loop running while it waits, which the server needs to
    // take the link from the child; a blocking wait for the child would hold that up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), "tolvek://abrir?x=1");
    qunsetenv("LOCALAPPDATA");
}

// Without a link a second start on the same books only brings the running
// window forward; a start on other books (another data home, no
// LOCALAPPDATA) hands nothing over and opens its own window.
TEST(AppLinks, OneInstancePerDataFolder) {
    qtApp();
    const QString base = QDir::tempPath() + "/app-links-books-" + QString::number(QCoreApplication::applicationPid());
    // LOCALAPPDATA takes precedence over XDG_DATA_HOME, so it has to go before the data home can
    // decide which books are meant.
    qunsetenv("LOCALAPPDATA");
    qputenv("XDG_DATA_HOME", (base + "/first").toUtf8());
    plugins::AppLinkServer server;
    ASSERT_TRUE(server.listen());
    QSignalSpy handedOver(&server, &plugins::AppLinkServer::handedOver);
    QSignalSpy received(&server, &plugins::AppLinkServer::linkReceived);
    // Copied after the data home was set, so the first child gets the same books as this process.
    // Later inserts change only what children see, never the server here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess same;
    same.setProcessEnvironment(environment);
    same.start(HOST_EXECUTABLE, {});
    ASSERT_TRUE(same.waitForStarted(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return same.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(same.exitCode(), 0);
    // The hand-over is signalled even without a link, which is how the running window learns that
    // it should come forward.
    EXPECT_EQ(handedOver.count(), 1);
    EXPECT_EQ(received.count(), 0) << "no link to hand over";

    // The fixture application beside a copy of the host reports once its window is up.
    const QString folder = QFileInfo(QStringLiteral(HOST_FIXTURE_DATA)).dir().absolutePath();
    // A copy of its own: the tests run side by side, and one must never
    // replace the executable another is running.
    const QString host = folder + "/app_quorrelantiva-links";
    // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail.
    QFile::remove(host);
    ASSERT_TRUE(QFile::copy(HOST_EXECUTABLE, host));
    const QString report = folder + "/other-books.txt";
    // An old report would satisfy the wait below before the new process had written anything.
    QFile::remove(report);
    // Only the child moves to other books; the server in this process keeps listening for the
    // first ones.
    environment.insert("XDG_DATA_HOME", base + "/second");
    environment.insert("HOST_FIXTURE_REPORT", report);
    QProcess other;
    other.setProcessEnvironment(environment);
    other.start(host, {"tolvek://abrir?x=2"});
    ASSERT_TRUE(other.waitForStarted(5000));
    const bool ownWindow = QTest::qWaitFor([&] { return QFileInfo(report).size() > 0; }, 20000);
    // The application stays open once its window is up, so the test has to end it.
    other.kill();
    other.waitForFinished(5000);
    EXPECT_TRUE(ownWindow) << "the start on other books handed over instead of opening";
    // Still the one hand-over from the first start: the second start kept its link to itself.
    EXPECT_EQ(handedOver.count(), 1);
    EXPECT_EQ(received.count(), 0);
    qunsetenv("XDG_DATA_HOME");
}

// The instance is found by a digest of the books' folder, never the folder
// in the clear, and in the user's runtime folder when there is one.
TEST(AppLinks, TheInstanceNameIsADigestOfTheBooksFolder) {
    // Starts from a known environment, since either variable would change the name computed below.
    qunsetenv("LOCALAPPDATA");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_DATA_HOME", "/srv/books-alpha");
    const QString alpha = plugins::appLinkServerName();
    // Two processes compute the name independently and must meet at it, so the same folder has to
    // give the same result every time.
    EXPECT_EQ(plugins::appLinkServerName(), alpha);
    EXPECT_FALSE(alpha.contains("books-alpha")) << alpha.toStdString();
    qputenv("XDG_DATA_HOME", "/srv/books-beta");
    const QString beta = plugins::appLinkServerName();
    EXPECT_NE(beta, alpha);
    qputenv("LOCALAPPDATA", "/srv/books-local");
    EXPECT_NE(plugins::appLinkServerName(), beta) << "LOCALAPPDATA names the books, not the data home";
    qputenv("LOCALAPPDATA", "/srv/books-alpha");
    EXPECT_EQ(plugins::appLinkServerName(), alpha) << "the same folder, however it is named, is the same books";
    qunsetenv("LOCALAPPDATA");
    const QString runtime = QDir::tempPath() + "/app-links-runtime-" + QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(runtime));
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    // With a runtime folder set, the name is a full path inside it and no longer a bare name.
    EXPECT_TRUE(plugins::appLinkServerName().startsWith(runtime + "/")) << plugins::appLinkServerName().toStdString();
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_DATA_HOME");
    QDir(runtime).removeRecursively();
}

namespace {

// The real host executable beside the fixture's data folder, so that it
// starts the fixture application.
TEST(HostStart, EveryArgumentReachesTheApplicationAndNoneReachesTheToolkit) {
    // The report is the fixture's account of its start, one fact per line: the arguments, the
    // window title, the layout direction and the icon.
    qtApp();
    const QString folder = QFileInfo(QStringLiteral(HOST_FIXTURE_DATA)).dir().absolutePath();
    const QString host = folder + "/app_quorrelantiva-start";
    QFile::remove(host);
    ASSERT_TRUE(QFile::copy(HOST_EXECUTABLE, host));
    const QString report = folder + "/report.txt";
    QFile::remove(report);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOST_FIXTURE_REPORT", report);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Books of its own, so no instance running elsewhere takes the start over.
    environment.insert("LOCALAPPDATA", folder + "/own-books");
    process.setProcessEnvironment(environment);
    // Qt itself understands -reverse, -style and -qwindowtitle, and would remove them from the
    // arguments if it were given the real command line.
    process.start(host, {"-reverse", "-style", "fusion", "-qwindowtitle", "Outro", "--x"});
    ASSERT_TRUE(process.waitForStarted(5000));
    const bool reported = QTest::qWaitFor([&] { return QFileInfo(report).size() > 0; }, 20000);
    // The outcome is kept in a variable so that the process is stopped before a failed assertion
    // can leave the test.
    process.kill();
    process.waitForFinished(5000);
    ASSERT_TRUE(reported) << process.readAllStandardError().toStdString();
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "fixture|-reverse|-style|fusion|-qwindowtitle|Outro|--x");
    // The expected title comes from the path of the copied executable, so "Outro" must have had no
    // effect on it.
    EXPECT_EQ(lines[1], QString::fromStdString(host::windowTitleForPath(host.toStdString())))
        << "the title follows its own rule";
    EXPECT_EQ(lines[2], "normal") << "the toolkit did not read -reverse";
    EXPECT_EQ(lines[3], "icon");
}

} // namespace
