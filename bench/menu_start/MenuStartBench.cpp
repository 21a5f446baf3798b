// Menu start to first frame: the forms are created (settings read), the main
// menu is shown (history tables made in a fresh folder) and painted once.
#include "app/MenuProgram.h"
#include "menu/Tf_0.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

class FirstPaint : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

void PrepareFolder(const QString& folder)
{
    QFile ini(folder + QStringLiteral("/Tazunadeck.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[menu]\r\nuseWechatpay=1\r\nuseAlipay=1\r\n");
}

// fresh: a new program folder each time (the first start at a till, tables
// created) or the same one (every later start). journalBytes: a settlement
// journal of that size (holes, not written) in the folder, larger than any
// journal grows: the start must take no longer for it.
void MenuStartToFirstFrame(benchmark::State& state, bool fresh, qint64 journalBytes = 0)
{
    QTemporaryDir shared;
    PrepareFolder(shared.path());
    if (journalBytes > 0) {
        QFile journal(shared.path() + QStringLiteral("/settlement.refunds"));
        if (!journal.open(QIODevice::WriteOnly) || !journal.resize(journalBytes))
            state.SkipWithError("no journal file could be made");
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto own = fresh ? std::make_unique<QTemporaryDir>() : nullptr;
        const QString folder = own ? own->path() : shared.path();
        if (own)
            PrepareFolder(folder);
        FirstPaint watcher;
        state.ResumeTiming();

        auto program = std::make_unique<MenuProgram>(folder);
        program->f_0->installEventFilter(&watcher);
        program->f_0->show();
        QElapsedTimer limit;
        limit.start();
        while (!watcher.painted && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!watcher.painted)
            state.SkipWithError("the menu was not painted within 10 s");

        state.PauseTiming();
        program.reset();
        own.reset();
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(MenuStartToFirstFrame, first_start, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MenuStartToFirstFrame, later_start, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MenuStartToFirstFrame, later_start_beside_a_256_MiB_journal, false, qint64(256) << 20)
    ->Unit(benchmark::kMillisecond);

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
