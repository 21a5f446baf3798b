#include "StandInPkexec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kVariables[] = {"TAZUNADECK_PKEXEC", "TAZUNADECK_POLKIT_ACTIONS", "FAKE_PKEXEC_RECORD",
    "FAKE_PKEXEC_EXIT"};

} // namespace

StandInPkexec::StandInPkexec(const QString& program)
{
    for (const char* name : kVariables)
        saved_.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    QDir().mkpath(PolicyFolder());
    // An empty program writes no policy file, leaving the action folder empty.
    if (!program.isEmpty()) {
        QFile policy(PolicyFolder() + QStringLiteral("/jp.morvane.tazunadeck.policy"));
        if (policy.open(QIODevice::WriteOnly))
            policy.write("<annotate key=\"org.freedesktop.policykit.exec.path\">" + program.toHtmlEscaped().toUtf8()
                + "</annotate>\n");
    }
    QFile::copy(QStringLiteral(TEST_BIN_DIR "/fake_pkexec"), Path());
    // Only root can make the copy setuid root. The folders get 0755 so other users can reach the
    // binary and the policies, and IsSetUidRoot lets a test check the result.
    if (::geteuid() == 0) {
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
        ::chmod(QFile::encodeName(PolicyFolder()).constData(), 0755);
        ::chown(QFile::encodeName(Path()).constData(), 0, 0);
        ::chmod(QFile::encodeName(Path()).constData(), 04755);
    }
    qputenv("TAZUNADECK_PKEXEC", QFile::encodeName(Path()));
    qputenv("TAZUNADECK_POLKIT_ACTIONS", QFile::encodeName(PolicyFolder()));
    qputenv("FAKE_PKEXEC_RECORD", QFile::encodeName(RecordPath()));
    qunsetenv("FAKE_PKEXEC_EXIT");
}

StandInPkexec::~StandInPkexec()
{
    for (auto it = saved_.cbegin(); it != saved_.cend(); ++it) {
        if (it.value().isNull())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
}

QString StandInPkexec::Path() const
{
    return dir_.filePath(QStringLiteral("pkexec"));
}

QString StandInPkexec::PolicyFolder() const
{
    return dir_.filePath(QStringLiteral("actions"));
}

QString StandInPkexec::RecordPath() const
{
    return dir_.filePath(QStringLiteral("record"));
}

bool StandInPkexec::IsSetUidRoot() const
{
    struct stat st {};
    return ::stat(QFile::encodeName(Path()).constData(), &st) == 0 && st.st_uid == 0 && (st.st_mode & S_ISUID);
}

void StandInPkexec::Answer(int status)
{
    // Child processes take their environment when they start, so this affects only runs started
    // after the call.
    qputenv("FAKE_PKEXEC_EXIT", QByteArray::number(status));
}

bool StandInPkexec::Recorded() const
{
    return QFile::exists(RecordPath());
}

bool StandInPkexec::AwaitRecord()
{
    QElapsedTimer clock;
    clock.start();
    // Waits up to 20 s, running events in 20 ms slices so the code under test keeps working. On
    // timeout the open below fails and false is returned.
    while (!Recorded() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QFile record(RecordPath());
    if (!record.open(QIODevice::ReadOnly))
        return false;
    // The fields are cleared first so a second call does not mix with an earlier record. A caller_
    // of uid_t(-1) means no uid line was read.
    parent_ = 0;
    caller_ = uid_t(-1);
    arguments_.clear();
    environment_.clear();
    for (const QString& line : QString::fromUtf8(record.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        // Each line is "key=value". For "env=" the name ends at the first "=" after the prefix and
        // the value takes the rest, so "env=A=b=c" stores A as "b=c".
        if (line.startsWith(QLatin1String("ppid=")))
            parent_ = pid_t(line.mid(5).toLongLong());
        else if (line.startsWith(QLatin1String("uid=")))
            caller_ = uid_t(line.mid(4).toULongLong());
        else if (line.startsWith(QLatin1String("arg=")))
            arguments_ << line.mid(4);
        else if (line.startsWith(QLatin1String("env=")) && line.contains(u'='))
            environment_.insert(line.mid(4).section(u'=', 0, 0), line.mid(4).section(u'=', 1));
    }
    return true;
}
