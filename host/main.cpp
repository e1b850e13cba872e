#include <QApplication>

#include "host/host_startup.h"
#ifdef _WIN32
#include "host/win32/win32_host.h"
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    host::HostStart start;
#ifdef _WIN32
    // argv is in the ANSI code page on Windows; the wide command line is not.
    start.arguments = host::win32::CommandLineArguments();
    host::win32::ComApartment com;
#else
    start.arguments = host::commandLineArguments(argc, argv);
#endif
    start.executablePath = QCoreApplication::applicationFilePath().toStdString();
    start.dataFolder = (QCoreApplication::applicationDirPath() + "/data").toStdString();
    return host::runHost(start);
}
