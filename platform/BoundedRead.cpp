/*
 * Reads the open file whole, but gives nothing when its size, or a read of one byte past maxBytes,
 * shows it is larger than that bound.
 */
#include "platform/BoundedRead.h"

namespace platform {

std::optional<QByteArray> ReadAllBounded(QFile& file, qint64 maxBytes)
{
    if (file.size() > maxBytes)
        return std::nullopt;
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace platform
