// Pieces shared by the ring log and the append log.
#pragma once

#include "platform/DateFormat.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>

// "[INF]" for level 0 and any unknown level, "[WAR]" for 1, "[ERR]" for 2.
const char* LogLevelTag(int32_t level);

// Writes "yyyy/mm/dd hh:nn:ss" (19 bytes), with ".zzz" (23 bytes) when
// withMilliseconds, into `out` without a terminator. The separators are fixed:
// other programs read these files and expect them whatever the locale.
// Returns the number of bytes written.
std::size_t FormatLogTime(const QDateTime& when, bool withMilliseconds, char* out);
std::size_t FormatLogTime(const platform::DateTimeFields& when, bool withMilliseconds, char* out);
