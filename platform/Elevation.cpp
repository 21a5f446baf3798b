#include "platform/Elevation.h"

#include "platform/Shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QtGlobal>

#include <unistd.h>

namespace platform::Elevation {

bool IsAdministrator()
{
    return geteuid() == 0;
}

QStringList RestartCommand(const QString& program, const QStringList& arguments)
{
    const QString path = QFileInfo(Shell::ProgramPath(program)).absoluteFilePath();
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
