// Reading a whole file that someone else may write (another account of a
// shared program folder): never more than a bound, so that a file planted
// huge costs neither the memory nor the time of reading it.
#pragma once

#include <QByteArray>
#include <QFile>

#include <optional>

namespace platform {

// Settings and receipt texts are a few lines; this is far above any of them.
inline constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

// The content of the open file, or nothing when it is larger than maxBytes
// (also when it grew beyond them while being read) or could not be read.
std::optional<QByteArray> ReadAllBounded(QFile& file, qint64 maxBytes = kMaxSettingsFileBytes);

} // namespace platform
