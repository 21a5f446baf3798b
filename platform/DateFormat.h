// Date patterns as the system writes them, with an injectable clock.
//
// Pattern letters: yyyy, yy, mm (month; minutes when right after hh), nn
// (minutes), MM (minutes when right after hh), dd, ddd (Japanese short day
// name: 日 月 火 水 木 金 土), hh, ss, zzz; "/" and ":" are written as they are;
// anything else is copied. Letters match without regard to case; a single
// m, d, h, n, s or z gives the number without a leading zero. "Right after
// hh" skips separators, so "hh:mm" is hours and minutes.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace platform {

using Clock = std::function<QDateTime()>;

// Local time now, from the installed clock (the system clock by default).
QDateTime Now();
// Now() as calendar fields, for writers that stamp every record (the ring
// log). Without an installed clock the system clock is read directly:
// QDateTime's local time looks at the time-zone file again on every call,
// which costs more than the record's own write.
struct DateTimeFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};
DateTimeFields NowFields();
// Installs a clock (tests); an empty function restores the system clock.
void SetClock(Clock clock);

QString FormatDateTime(const QString& pattern, const QDateTime& when);

} // namespace platform
