#include <QApplication>
#include <QDir>

#include "host/host_startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    host::HostStart start;
    start.arguments = host::commandLineArguments(argc, argv);
    start.executablePath = QCoreApplication::applicationFilePath().toStdString();
    start.dataFolder = (QCoreApplication::applicationDirPath() + "/data").toStdString();
    return host::runHost(start);
}
