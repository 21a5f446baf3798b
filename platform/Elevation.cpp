#include "platform/Elevation.h"

#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtGlobal>

#include <unistd.h>

namespace platform::Elevation {

bool IsAdministrator()
{
    return geteuid() == 0;
}

namespace {

// True when a policy file in `folder` lets pkexec run `path` with the display
// kept (its exec.path and allow_gui annotations).
bool PolicyKeepsDisplayFor(const QString& folder, const QString& path)
{
    const QString execPath = QStringLiteral("\"org.freedesktop.policykit.exec.path\">") + path.toHtmlEscaped()
        + QStringLiteral("</annotate>");
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.policy")}, QDir::Files | QDir::Readable)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20)
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        if (text.contains(execPath)
            && text.contains(QLatin1String("\"org.freedesktop.policykit.exec.allow_gui\">true</annotate>")))
            return true;
    }
    return false;
}

} // namespace

QStringList RestartCommand(const QString& program, const QStringList& arguments, const QString& policyFolder)
{
    const QString path = QFileInfo(Shell::ProgramPath(program)).absoluteFilePath();
    // A store named for this session would be lost on the direct way, and the
    // restarted copy must write the store this copy reads.
    if (!qEnvironmentVariableIsSet("MORVANE_REGISTRY") && PolicyKeepsDisplayFor(policyFolder, path))
        return QStringList{path} + arguments;
    // pkexec starts the program with a clean environment; without these the
    // restarted window would have no screen to appear on.
    QStringList launch{QStringLiteral("/usr/bin/env")};
    // MORVANE_REGISTRY keeps the restarted copy on the same store.
    for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANG",
             "MORVANE_REGISTRY"}) {
        if (qEnvironmentVariableIsSet(name))
            launch << QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name);
    }
    launch << path << arguments;
    return launch;
}

bool RestartElevated(const QString& program, const QStringList& arguments, const QString& launcher)
{
    return QProcess::startDetached(launcher, RestartCommand(program, arguments));
}

} // namespace platform::Elevation
