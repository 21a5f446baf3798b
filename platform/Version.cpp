#include "platform/Version.h"

#include <QFile>

namespace platform::Version {

namespace {

constexpr qsizetype kMaxVersionText = 64;
constexpr qint64 kChunk = 256 * 1024;

} // namespace

QString FileVersion(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The stamp lies among the read-only data near the front, while a build
    // with debugging information runs to tens of MiB: read on only until the
    // stamp is found, since every payment dialog asks.
    const QByteArray marker(VELUMO_FILE_VERSION_MARKER);
    QByteArray window;
    qsizetype searchFrom = 0;
    while (true) {
        const QByteArray chunk = file.read(kChunk);
        const bool atEnd = chunk.isEmpty();
        window += chunk;
        // The marker also stands bare in the file that holds this search
        // (followed by its terminating zero), so take the first one with a text.
        for (qsizetype at = window.indexOf(marker, searchFrom); at >= 0; at = window.indexOf(marker, at + 1)) {
            const qsizetype start = at + marker.size();
            const qsizetype end = window.indexOf('\0', start);
            if (end < 0 && !atEnd) {
                searchFrom = at;   // the text may go on in the next chunk
                break;
            }
            if (end > start && end - start <= kMaxVersionText)
                return QString::fromLatin1(window.mid(start, end - start));
            searchFrom = at + 1;
        }
        if (atEnd)
            return {};
        // Keep only what a marker cut by the chunk's end may still need.
        const qsizetype keepFrom =
            qMax(searchFrom, window.size() - (marker.size() + kMaxVersionText + 1));
        if (keepFrom > 0) {
            window.remove(0, keepFrom);
            searchFrom = 0;
        }
    }
}

} // namespace platform::Version
