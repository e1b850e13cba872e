// The entry of every screen benchmark: an offscreen application unless a
// platform is named, in the program's first language.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/i18n/app_language.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    app::AppLanguage::select("pt");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
