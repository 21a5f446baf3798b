#include "StandInPkexec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

const char* const kVariables[] = {"TAZUNADECK_PKEXEC", "TAZUNADECK_POLKIT_ACTIONS", "FAKE_PKEXEC_RECORD",
    "FAKE_PKEXEC_HOLD", "FAKE_PKEXEC_INIT_PID"};

} // namespace

StandInPkexec::StandInPkexec(const QString& program)
{
    for (const char* name : kVariables)
        saved_.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    QDir().mkpath(dir_.filePath(QStringLiteral("actions")));
    if (!program.isEmpty()) {
        QFile policy(dir_.filePath(QStringLiteral("actions/jp.morvane.tazunadeck.policy")));
        if (policy.open(QIODevice::WriteOnly))
            policy.write("<annotate key=\"org.freedesktop.policykit.exec.path\">" + program.toHtmlEscaped().toUtf8()
                + "</annotate>\n<annotate key=\"org.freedesktop.policykit.exec.allow_gui\">true</annotate>\n");
    }
    qputenv("TAZUNADECK_PKEXEC", QFile::encodeName(Script()));
    qputenv("TAZUNADECK_POLKIT_ACTIONS", QFile::encodeName(dir_.filePath(QStringLiteral("actions"))));
    qputenv("FAKE_PKEXEC_RECORD", QFile::encodeName(dir_.filePath(QStringLiteral("record"))));
    qunsetenv("FAKE_PKEXEC_HOLD");
    qunsetenv("FAKE_PKEXEC_INIT_PID");
}

StandInPkexec::~StandInPkexec()
{
    Release();
    for (auto it = saved_.cbegin(); it != saved_.cend(); ++it) {
        if (it.value().isNull())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
}

QString StandInPkexec::Script()
{
    return QStringLiteral(TEST_SOURCE_DIR "/tests/fakes/fake_pkexec");
}

void StandInPkexec::Hold()
{
    const QString hold = dir_.filePath(QStringLiteral("hold"));
    QFile(hold).open(QIODevice::WriteOnly);
    qputenv("FAKE_PKEXEC_HOLD", QFile::encodeName(hold));
}

void StandInPkexec::Release()
{
    QFile::remove(dir_.filePath(QStringLiteral("hold")));
}

void StandInPkexec::TreatAsInit(pid_t pid)
{
    qputenv("FAKE_PKEXEC_INIT_PID", QByteArray::number(qint64(pid)));
}

bool StandInPkexec::AwaitRefusal()
{
    const QString refused = dir_.filePath(QStringLiteral("record.refused"));
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(refused) && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return QFile::exists(refused);
}

bool StandInPkexec::Recorded() const
{
    return QFile::exists(dir_.filePath(QStringLiteral("record")));
}

bool StandInPkexec::AwaitRecord()
{
    QElapsedTimer clock;
    clock.start();
    while (!Recorded() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QFile record(dir_.filePath(QStringLiteral("record")));
    if (!record.open(QIODevice::ReadOnly))
        return false;
    parent_ = 0;
    arguments_.clear();
    environment_.clear();
    for (const QString& line : QString::fromUtf8(record.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("ppid=")))
            parent_ = pid_t(line.mid(5).toLongLong());
        else if (line.startsWith(QLatin1String("arg=")))
            arguments_ << line.mid(4);
        else if (line.startsWith(QLatin1String("env=")) && line.contains(u'='))
            environment_.insert(line.mid(4).section(u'=', 0, 0), line.mid(4).section(u'=', 1));
    }
    return true;
}
