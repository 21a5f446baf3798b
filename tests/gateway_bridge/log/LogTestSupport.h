// Helpers for the log tests: a fixed clock and raw file access.
#pragma once

#include "platform/DateFormat.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

// Installs a fixed local time for the lifetime of the object.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& when)
    {
        platform::SetClock([when] { return when; });
    }
    ~FixedClock() { platform::SetClock({}); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A 122-byte ring-log line: text, blanks up to 120, CR LF.
inline QByteArray RingLine(const QByteArray& text)
{
    return text.leftJustified(120, ' ', true) + "\r\n";
}
