#include "host/host_startup.h"

#include <QApplication>
#include <QIcon>

#include "host/engine_window.h"
#include "host/platform_console.h"
#include "platform/plugins/app_links.h"

namespace host {

int runHost(const HostStart& start) {
    // One window per data folder: a later start hands its link (or, without
    // one, only itself) to the instance already running on the same books.
    const std::optional<std::string> link = plugins::appLinkIn(start.arguments);
    if (plugins::sendAppLinkToRunningInstance(link.value_or(std::string()))) return 0;
    settleConsole();
    // The icon of the Windows executable (resource 101) is the window's too.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/host/app_icon.ico")));
    // The desktop's menus and task bar match the window to its installed entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("jp.tolvek.Veiculos"));
    engine::EngineProject project = engine::EngineProject::fromDataFolder(start.dataFolder);
    project.entrypointArguments = start.arguments;

    auto window = std::make_unique<EngineWindow>(project);
    const std::string title = windowTitleForPath(start.executablePath);
    if (!window->open(QString::fromStdString(title), desktopSize)) {
        return 1;
    }
    window->setQuitWhenClosed(true);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::exec();
    window.reset();
    return 0;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    // POSIX hands the arguments over already split and as bytes of the
    // locale (UTF-8 here); Windows splits its own command line.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

} // namespace host
