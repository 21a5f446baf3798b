// Helpers for tests that start the probe program (fixtures/platform_probe.cpp).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

// Qt starts programs with clone(CLONE_VM | CLONE_VFORK): until exec the child
// runs on the parent's memory, the thread sanitizer's own bookkeeping
// included, and every report after that is spurious. Tests that start a
// process are left to the plain and address-sanitizer runs.
#if defined(__SANITIZE_THREAD__)
#define SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN() GTEST_SKIP() << "starts a process (vfork) under ThreadSanitizer"
#else
#define SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN() (void)0
#endif

inline QString ProbeProgram()
{
    return QStringLiteral(TEST_BIN_DIR "/platform_probe");
}

// Makes every program started from now on record its folder and arguments
// into `file` (the probe does so when this variable is set) until destroyed.
class RecordInto {
public:
    explicit RecordInto(const QString& file) { qputenv("PROBE_RECORD_FILE", QFile::encodeName(file)); }
    ~RecordInto() { qunsetenv("PROBE_RECORD_FILE"); }
};

// The lines a started probe recorded (working folder first, then one line per
// argument), waiting up to ~10 s for it to appear; empty when it never did.
inline QStringList AwaitRecord(const QString& file)
{
    for (int i = 0; i < 1000 && !QFile::exists(file); ++i)
        QThread::msleep(10);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    lines.removeLast(); // after the final line feed
    return lines;
}
