#include "platform/Shell.h"

#include "platform/DynamicLibrary.h"

#include <QDir>
#include <QProcess>

namespace platform::Shell {

QString ProgramPath(const QString& program)
{
    if (!program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return program;
    const QString stripped = program.chopped(4);
    if (stripped.contains(QLatin1Char('/')))
        return stripped;
    return QDir(ExecutableFolder()).filePath(stripped);
}

bool Start(const QString& program, const QStringList& arguments, const QString& workingDir, qint64* pid)
{
    const QString path = ProgramPath(program);
    if (path.isEmpty())
        return false;
    // startDetached execs the file directly (no shell) and reports a failed
    // exec; the double fork leaves no child for us to reap.
    return QProcess::startDetached(path, arguments, workingDir, pid);
}

} // namespace platform::Shell
