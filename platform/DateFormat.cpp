/*
 * Keeps an optional test clock behind a mutex and formats dates from the pattern letters the
 * header describes. Now and NowFields copy the installed clock under the lock and call it
 * afterwards. When no clock is installed, Now falls back to QDateTime and NowFields to
 * clock_gettime plus localtime_r. FormatDateTime walks the pattern in runs of one letter, compared
 * without case. Each run becomes a zero-padded number or a day name, and any other run is copied
 * unchanged.
 */
#include "platform/DateFormat.h"

#include <ctime>
#include <mutex>

namespace platform {

namespace {

std::mutex& clockMutex()
{
    static std::mutex m;
    return m;
}

Clock& installedClock()
{
    static Clock clock;
    return clock;
}

// Indexed by QDate::dayOfWeek() % 7: Monday is 1 and Sunday is 7, so Sunday lands on index 0, 日.
const char16_t kShortDayNames[7] = {u'日', u'月', u'火', u'水', u'木', u'金', u'土'};

QString number(int value, int width)
{
    // The width only pads and never cuts: number(5, 2) gives "05", and number(123, 1) stays "123".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

QDateTime Now()
{
    // The clock is copied under the lock and called outside it, so a clock that itself calls Now
    // or SetClock cannot deadlock on the non-recursive mutex.
    Clock clock;
    {
        std::lock_guard lock(clockMutex());
        clock = installedClock();
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

DateTimeFields NowFields()
{
    Clock clock;
    {
        std::lock_guard lock(clockMutex());
        clock = installedClock();
    }
    DateTimeFields fields;
    if (clock) {
        const QDateTime when = clock();
        const QDate date = when.date();
        const QTime time = when.time();
        fields = {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec()};
        return fields;
    }
    // Without an installed clock, the time is read straight from the system rather than through
    // QDateTime.
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    // localtime_r settles the zone once per process; a zone changed while the
    // till runs shows from its next start.
    if (!localtime_r(&now.tv_sec, &local))
        return fields;
    // tm_year counts from 1900 and tm_mon from 0; milliseconds come from nanoseconds, so 123456789
    // ns gives 123.
    fields = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
              local.tm_min,         local.tm_sec,     int(now.tv_nsec / 1000000)};
    return fields;
}

void SetClock(Clock clock)
{
    std::lock_guard lock(clockMutex());
    installedClock() = std::move(clock);
}

QString FormatDateTime(const QString& pattern, const QDateTime& when)
{
    // An invalid time formats as an empty string, whatever the pattern.
    if (!when.isValid())
        return QString();
    const QDate date = when.date();
    const QTime time = when.time();

    QString out;
    out.reserve(pattern.size() + 8);
    // Which letter came last decides whether "mm" is a month or minutes;
    // separators in between ("hh:mm") do not break the link.
    char16_t lastLetter = 0;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar qc = pattern.at(i);
        const char16_t letter = qc.toLower().unicode();
        qsizetype run = 1;
        // Counts how long the run of the same letter is: "yyyy" gives a run of 4, and "hh:mm"
        // gives a run of 2 for h, then 1 for ':', then 2 for m.
        while (i + run < pattern.size() && pattern.at(i + run).toLower().unicode() == letter)
            ++run;
        const int width = run >= 2 ? 2 : 1;
        switch (letter) {
        case u'y':
            // A run of one or two letters gives the last two digits (2024 gives "24"); three or
            // more give all four.
            out += run <= 2 ? number(date.year() % 100, 2) : number(date.year(), 4);
            break;
        case u'm':
            // For "hh:mm", lastLetter is still 'h' after the ':' is copied, so mm gives minutes;
            // in "yyyy/mm/dd" it is 'y', so mm gives the month.
            out += lastLetter == u'h' ? number(time.minute(), width) : number(date.month(), width);
            break;
        case u'n':
            out += number(time.minute(), width);
            break;
        case u'd':
            // "ddd" or longer gives one day-name character; "dd" gives the zero-padded day of the
            // month.
            out += run >= 3 ? QString(QChar(kShortDayNames[date.dayOfWeek() % 7])) : number(date.day(), width);
            break;
        case u'h':
            out += number(time.hour(), width);
            break;
        case u's':
            out += number(time.second(), width);
            break;
        case u'z':
            // "zz" and longer always give three digits (7 ms gives "007"); a single z gives "7".
            out += run >= 2 ? number(time.msec(), 3) : number(time.msec(), 1);
            break;
        default:
            // Non-letter runs are copied as they are and skip the update of lastLetter below,
            // which is why separators do not break an "hh" to "mm" link.
            out += pattern.mid(i, run);
            i += run;
            continue;
        }
        lastLetter = letter;
        i += run;
    }
    return out;
}

} // namespace platform
