/*
 * Checks that FormatDateTime fills pattern tokens from one fixed moment, that weekday names come
 * from a table that starts on Sunday, and that Now and NowFields read whichever clock SetClock
 * installed. An empty function given to SetClock brings back the system clock. Each test that
 * installs a clock clears it again before it ends, so later tests see the real time.
 */
#include "platform/DateFormat.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DateFormat, WritesTheSystemsPatterns)
{
    // 2022-11-24 was a Thursday.
    const QDateTime when(QDate(2022, 11, 24), QTime(9, 4, 6, 7));
    struct Case {
        const char* pattern;
        const char16_t* expected;
    };
    // Single-letter tokens drop the zero padding, so with 09:04:06.007 the pattern "h:n:s z" gives
    // "9:4:6 7" while "zzz" gives "007". "mm" and "MM" mean minutes only when an hour token comes
    // before them. In "hh nn mm" the "nn" breaks that link, so the last "mm" is the month, 11.
    const Case cases[] = {
        {"yyyy/mm/dd hh:nn:ss", u"2022/11/24 09:04:06"},
        {"yyyy/mm/dd(ddd) hh:nn:ss", u"2022/11/24(木) 09:04:06"},
        {"yyyymmddhhnnss", u"20221124090406"},
        {"yyyymmddhhMMss", u"20221124090406"},  // MM after hh: minutes
        {"yyyy/mm/dd hh:mm:ss", u"2022/11/24 09:04:06"}, // mm after hh across ':'
        {"hh:nn:ss.zzz", u"09:04:06.007"},
        {"yyyy-mm-dd", u"2022-11-24"},
        {"yy/m/d h:n:s z", u"22/11/24 9:4:6 7"},
        {"_yyyymmddhhnnss", u"_20221124090406"},
        {"mm", u"11"},                          // month when nothing precedes
        {"hh nn mm", u"09 04 11"},              // after nn the link to hh is gone
        {"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.pattern), when), QString::fromUtf16(c.expected));
    }
}

TEST(DateFormat, DayNamesRunSundayToSaturday)
{
    const QString names = QString::fromUtf16(u"日月火水木金土");
    // 2023-01-01 is a Sunday, so day i after it must give the i-th character of the table; this
    // checks the table's order against real weekdays, though the variable keeps its name for all
    // seven days.
    for (int i = 0; i < 7; ++i) {
        const QDateTime sunday(QDate(2023, 1, 1).addDays(i), QTime(0, 0));
        EXPECT_EQ(FormatDateTime("ddd", sunday), names.at(i));
    }
    // An invalid date-time formats to an empty string.
    EXPECT_EQ(FormatDateTime("yyyy", QDateTime()), QString());
}

TEST(DateFormat, NowFollowsTheInstalledClock)
{
    const QDateTime fixed(QDate(2024, 2, 29), QTime(23, 59, 59));
    SetClock([fixed] { return fixed; });
    EXPECT_EQ(Now(), fixed);
    SetClock({});
    const QDateTime now = Now();
    // Once the clock is cleared, Now must agree with the system clock; the five-second margin
    // allows for a slow machine.
    EXPECT_LE(qAbs(now.secsTo(QDateTime::currentDateTime())), 5);
}

TEST(DateFormat, NowFieldsFollowTheInstalledClockAndTheLocalTime)
{
    const auto asDateTime = [](const DateTimeFields& f) {
        return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.millisecond));
    };
    const QDateTime fixed(QDate(2024, 2, 29), QTime(23, 59, 58, 7));
    SetClock([fixed] { return fixed; });
    EXPECT_EQ(asDateTime(NowFields()), fixed);
    SetClock({});
    // The system clock read directly agrees with Qt's local time.
    const QDateTime before = QDateTime::currentDateTime();
    // NowFields is read between two readings of Qt's local time, so a result in another time zone,
    // or one off by hours, falls outside that bracket.
    const QDateTime now = asDateTime(NowFields());
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_TRUE(now.isValid());
    EXPECT_GE(now.msecsTo(after), 0) << now.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_GE(before.msecsTo(now), 0) << now.toString(Qt::ISODateWithMs).toStdString();
}
