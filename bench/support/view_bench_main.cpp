// The entry of every screen benchmark: an offscreen application unless a
// platform is named, in the program's first language, with the program's
// own heap settings.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/i18n/app_language.h"
#include "host/heap_policy.h"

int main(int argc, char** argv) {
    host::returnFreedHeapTops();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    app::AppLanguage::select("pt");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
