#include "platform/Elevation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace platform::Elevation {

namespace {

// True when a policy file in `folder` lets pkexec run `path` (its exec.path).
bool PolicyNames(const QString& folder, const QString& path)
{
    const QString execPath = QStringLiteral("\"org.freedesktop.policykit.exec.path\">") + path.toHtmlEscaped()
        + QStringLiteral("</annotate>");
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.policy")}, QDir::Files | QDir::Readable)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly) && file.size() <= 1 << 20
            && QString::fromUtf8(file.readAll()).contains(execPath))
            return true;
    }
    return false;
}

} // namespace

bool IsAdministrator()
{
    return geteuid() == 0;
}

LaunchCheck CheckLaunch(const QString& program, const QString& launcher, const QString& policyFolder)
{
    if (launcher.isEmpty() || !QFileInfo(launcher).isExecutable())
        return LaunchCheck::NoLauncher;
    if (!PolicyNames(policyFolder, program))
        return LaunchCheck::NoPolicy;
    if (!QFileInfo(program).isExecutable())
        return LaunchCheck::NoProgram;
    return LaunchCheck::Ready;
}

QProcess* StartElevated(const QString& program, QObject* parent, const QString& launcher)
{
    if (launcher.isEmpty())
        return nullptr;
    auto* process = new QProcess(parent);
    process->setProgram(launcher);
    // The program alone: a process's command line is visible to every user,
    // and whatever the program needs travels on its standard input.
    process->setArguments({program});
    process->start();
    if (!process->waitForStarted(10000)) {
        delete process;
        return nullptr;
    }
    return process;
}

} // namespace platform::Elevation
