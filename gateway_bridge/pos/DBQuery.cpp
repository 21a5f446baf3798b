/*
 * Holds the rows of a statement's last run with a cursor over them. FieldByName copies one value
 * of the current row into a DBField, whose typed readers convert its text on demand and raise
 * DBDataError when it does not fit. SetResult must come before any read; Close drops the rows and
 * leaves the statement text in place.
 */
#include "pos/DBQuery.h"

#include <QRegularExpression>
#include <QTimeZone>

DBField::DBField(QString name, bool isNull, QString text)
    : name_(std::move(name)), isNull_(isNull), text_(std::move(text))
{
}

qint64 DBField::AsLargeInt() const
{
    if (isNull_)
        return 0;
    bool ok = false;
    // Surrounding blanks are ignored and only base 10 is accepted: " 42 " gives 42, while "4.2" or
    // "0x10" throws.
    const qint64 v = text_.trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw DBDataError("column " + name_.toStdString() + ": '" + text_.toStdString() +
                          "' is not an integer");
    return v;
}

int DBField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    // Goes through the 64-bit read so that a value such as 3000000000 is reported as out of range
    // instead of being cut down to fit.
    if (v < INT32_MIN || v > INT32_MAX)
        throw DBDataError("column " + name_.toStdString() + ": " + std::to_string(v) +
                          " does not fit a 32-bit integer");
    return static_cast<int>(v);
}

QDateTime DBField::AsDateTime() const
{
    if (isNull_)
        return {};
    // ISO forms as the server writes them: "2024-05-01", "2024-05-01 13:45:00",
    // "2024-05-01 13:45:00.123456", and with a zone "+09" or "+05:30".
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?([+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QRegularExpressionMatch m = iso.match(text_.trimmed());
    if (!m.hasMatch())
        throw DBDataError("column " + name_.toStdString() + ": '" + text_.toStdString() +
                          "' is not a date");
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        // Only milliseconds are kept: ".123456" becomes 123, and ".5" is padded to "500", giving
        // 500 ms.
        const int ms = m.hasCaptured(7) ? m.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    }
    // The pattern checks only digit counts, so "2024-02-30" or "25:00:00" gets this far and is
    // refused here.
    if (!date.isValid() || !time.isValid())
        throw DBDataError("column " + name_.toStdString() + ": '" + text_.toStdString() +
                          "' is not a date");
    if (!m.hasCaptured(8))
        return QDateTime(date, time);
    // "+05:30" becomes "+0530", giving 5 hours and 30 minutes, an offset of 19800 seconds; "-09"
    // gives -32400. The result is then moved to local time.
    const QString zone = m.captured(8).remove(u':');
    const int sign = zone.startsWith(u'-') ? -1 : 1;
    const int hours = zone.mid(1, 2).toInt();
    const int minutes = zone.size() > 3 ? zone.mid(3, 2).toInt() : 0;
    return QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)))
        .toLocalTime();
}

QDate DBField::AsDate() const
{
    return AsDateTime().date();
}

void DBQuery::SetResult(platform::PgResult result)
{
    result_ = std::move(result);
    active_ = true;
    row_ = 0;
}

void DBQuery::Close()
{
    result_ = platform::PgResult();
    active_ = false;
    row_ = 0;
}

void DBQuery::Next()
{
    // At the end the cursor stays put, so Eof stays true.
    if (!Eof())
        ++row_;
}

DBField DBQuery::FieldByName(const QString& name) const
{
    // The column is checked before the row, so an unknown name is reported as such even when the
    // result has no rows.
    const int column = result_.ColumnIndex(name);
    if (column < 0)
        throw DBDataError("no column " + name.toStdString() + " in the result");
    if (Eof())
        throw DBDataError("no current row to read column " + name.toStdString() + " from");
    return DBField(result_.ColumnName(column), result_.IsNull(row_, column), result_.Value(row_, column));
}
