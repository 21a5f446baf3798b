/*
 * Turns a severity level into its five-byte tag, and a time into the fixed-width stamp that both
 * logs put at the start of a line. The QDateTime overload splits its value into fields and passes
 * them to the field overload, which does all the formatting, so both give the same bytes.
 */
#include "log/LogFormat.h"

#include <cstdio>
#include <cstring>

const char* LogLevelTag(int32_t level)
{
    switch (level) {
    case 1:
        return "[WAR]";
    case 2:
        return "[ERR]";
    default:
        return "[INF]";
    }
}

std::size_t FormatLogTime(const QDateTime& when, bool withMilliseconds, char* out)
{
    const QDate date = when.date();
    const QTime time = when.time();
    return FormatLogTime(platform::DateTimeFields{date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                                  time.second(), time.msec()},
                         withMilliseconds, out);
}

std::size_t FormatLogTime(const platform::DateTimeFields& when, bool withMilliseconds, char* out)
{
    // Clamp so that a clock far outside the calendar cannot widen the field.
    const int year = qBound(0, when.year, 9999);
    // The stamp is built in a local buffer and only its length is copied, so `out` gets no
    // terminator and must have room for 23 bytes, as "2024/05/01 13:45:00.123" takes.
    char buffer[48];
    const int length =
        withMilliseconds
            ? std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d.%03d", year, when.month, when.day,
                            when.hour, when.minute, when.second, when.millisecond)
            : std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", year, when.month, when.day,
                            when.hour, when.minute, when.second);
    // A negative snprintf result (an encoding error) copies nothing and returns 0.
    const std::size_t size = length > 0 ? std::size_t(length) : 0;
    std::memcpy(out, buffer, size);
    return size;
}
