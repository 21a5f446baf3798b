#include "HostProgram.h"

#include <QFileInfo>

namespace {
QString& OverridePath()
{
    static QString path;
    return path;
}
} // namespace

QString HostProgramPath()
{
    if (!OverridePath().isEmpty())
        return OverridePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void SetHostProgramPathForTesting(const QString& path)
{
    OverridePath() = path;
}

bool IsPosHostProgram(const QString& path)
{
    // Only the file name counts: a folder named after the POS program does not.
    return QFileInfo(path).fileName().toUpper().contains(QLatin1String("MVTOUCH"));
}
