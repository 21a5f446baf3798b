#include "platform/Version.h"

#include <QFile>

namespace platform::Version {

QString FileVersion(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Binaries here are a few MiB at most; one read keeps this simple.
    const QByteArray content = file.readAll();
    const QByteArray marker(VELUMO_FILE_VERSION_MARKER);
    // The marker also stands bare in the file that holds this search (followed
    // by its terminating zero), so take the first occurrence with a text.
    for (qsizetype at = content.indexOf(marker); at >= 0; at = content.indexOf(marker, at + 1)) {
        const qsizetype start = at + marker.size();
        const qsizetype end = content.indexOf('\0', start);
        if (end > start && end - start <= 64)
            return QString::fromLatin1(content.mid(start, end - start));
    }
    return {};
}

} // namespace platform::Version
