// Load, one demo payment through the real dialog, unload: what every Alipay
// payment of the menu costs beyond the operator's own time.
#include "shared/VelumoExports.h"

#include "../support/Cashier.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Reads the VmRSS line, which is given in kB. For "VmRSS:   51234 kB", mid(6) and trim give "51234
// kB", and the first word gives 51234. Returns 0 when the file or the line is missing.
long ResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void BM_LoadPayUnload(benchmark::State& state)
{
    // The folder holds an Alverra.ini with DemoMode and a registry file named by MORVANE_REGISTRY;
    // it becomes the current directory for the whole run.
    QTemporaryDir folder;
    QFile alverra(folder.path() + QStringLiteral("/Alverra.ini"));
    alverra.open(QIODevice::WriteOnly);
    alverra.write("[Alipay]\nDemoMode=YES\n");
    alverra.close();
    QFile registry(folder.path() + QStringLiteral("/registry.ini"));
    registry.open(QIODevice::WriteOnly);
    registry.write("[SOFTWARE\\MORVANE\\MV]\nam=\"M1\"\nag=\"G\"\nap=\"P\"\n");
    registry.close();
    setenv("MORVANE_REGISTRY", (folder.path() + QStringLiteral("/registry.ini")).toLocal8Bit().constData(), 1);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());

    Cashier cashier(QStringLiteral("1234567890"));
    for (auto _ : state) {
        // Each pass loads the library, resolves ShowDllVelumo, runs one payment and closes the
        // library again, so the load and unload are timed too.
        void* library = dlopen(VELUMO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            state.SkipWithError(dlerror());
            break;
        }
        auto pay = reinterpret_cast<ShowDllVelumoFn>(dlsym(library, "ShowDllVelumo"));
        const PaymentResult result = pay(1000, 0, false, "bench", "", 0);
        benchmark::DoNotOptimize(result);
        dlclose(library);
        // The result is a value returned by the call, so it can still be read after dlclose.
        if (result.amount != 1000) {
            state.SkipWithError("the demo payment did not settle");
            break;
        }
    }
    // The resident size after the last pass only.
    state.counters["rss_kb"] = double(ResidentKilobytes());
    // Puts back the current directory that was in use before the run.
    QDir::setCurrent(previous);
}

// 10 x 100 cycles: the median of the ten means, and the resident size after
// the last of the 1000 cycles.
BENCHMARK(BM_LoadPayUnload)->Iterations(100)->Repetitions(10)->ReportAggregatesOnly(false)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
