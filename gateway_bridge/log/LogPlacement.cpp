#include "log/LogPlacement.h"

#include "platform/FolderGroupAccess.h"
#include "platform/Registry.h"

#include <QDir>

QString ReadInstallDir()
{
    try {
        platform::Registry registry;
        if (!registry.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\MORVANE\\MVPOS")))
            return {};
        return registry.ReadString(QStringLiteral("INSTALLDIR"));
    } catch (...) {
        return QStringLiteral(".");
    }
}

QString ResolveLogPath(const QString& fileName)
{
    if (fileName.contains(u'/'))
        return fileName;
    QString installDir = ReadInstallDir();
    // Without an install folder the log would land in /LOG at the file-system
    // root; the current directory is the sane home for it.
    if (installDir.isEmpty())
        installDir = QStringLiteral(".");
    const QString logDir = installDir + QStringLiteral("/LOG");
    if (platform::MakeSharedFolder(logDir))
        return logDir + u'/' + fileName;
    return QDir::currentPath() + u'/' + fileName;
}
