#include "host/heap_policy.h"
#include "host/host_startup.h"
#include "platform/engine/guarded_application.h"
#ifdef _WIN32
#include "host/win32/win32_host.h"
#endif

int main(int argc, char** argv) {
    host::returnFreedHeapTops();
    host::HostStart start;
    // Every argument belongs to the application: they are taken before the
    // toolkit starts, and the toolkit sees only the program name (it would
    // otherwise remove and obey "-reverse", "-style", "-qwindowtitle" ...).
#ifdef _WIN32
    // argv is in the ANSI code page on Windows; the wide command line is not.
    start.arguments = host::win32::CommandLineArguments();
#else
    start.arguments = host::commandLineArguments(argc, argv);
#endif
    int toolkitArgc = argc > 0 ? 1 : 0;
    char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    engine::GuardedApplication app(toolkitArgc, toolkitArgv);
#ifdef _WIN32
    host::win32::ComApartment com;
#endif
    start.executablePath = QCoreApplication::applicationFilePath().toStdString();
    start.dataFolder = (QCoreApplication::applicationDirPath() + "/data").toStdString();
    return host::runHost(start);
}
