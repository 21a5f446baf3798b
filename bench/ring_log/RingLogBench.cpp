// What one ring-log record costs against the bare positioned write of its
// 122 bytes: the difference is the header read and rewrite, the time stamp
// and the two locks that keep concurrent writers apart. The floor of the job
// is the header read, two writes and the file lock taken and given back.
#include "log/LogOutPut.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

void RingLogWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    LogOutPut log(dir.filePath("Velumo.LOG"));
    const QByteArray message("決済リクエスト送信 amount=1000");
    for (auto _ : state)
        log.Write(message, 0);
}
BENCHMARK(RingLogWrite);

// As the dialog writes: a UTF-16 text converted to code page 932 on the way.
void RingLogWriteText(benchmark::State& state)
{
    QTemporaryDir dir;
    LogOutPut log(dir.filePath("Velumo.LOG"));
    const QString message = QStringLiteral("決済リクエスト送信 amount=1000");
    for (auto _ : state)
        log.Write(message, 0);
}
BENCHMARK(RingLogWriteText);

void BarePwrite122(benchmark::State& state)
{
    QTemporaryDir dir;
    const int fd = ::open(QFile::encodeName(dir.filePath("bare.LOG")).constData(), O_RDWR | O_CREAT, 0600);
    char record[LogOutPut::RecordSize];
    std::memset(record, ' ', sizeof record);
    off_t n = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(::pwrite(fd, record, sizeof record, n * LogOutPut::RecordSize));
        n = n % LogOutPut::RingRecords + 1;
    }
    ::close(fd);
}
BENCHMARK(BarePwrite122);

} // namespace

BENCHMARK_MAIN();
