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

bool RestartElevated(const QString& program, const QStringList& arguments, const QString& launcher)
{
    const QString path = QFileInfo(Shell::ProgramPath(program)).absoluteFilePath();
    // pkexec starts the program with a clean environment; without these the
    // restarted window would have no screen to appear on.
    QStringList launch{QStringLiteral("/usr/bin/env")};
    for (const char* name : {"DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "LANG"}) {
        if (qEnvironmentVariableIsSet(name))
            launch << QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name);
    }
    launch << path << arguments;
    return QProcess::startDetached(launcher, launch);
}

} // namespace platform::Elevation
