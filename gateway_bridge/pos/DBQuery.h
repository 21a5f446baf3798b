// The statement and the rows of one DBUtil: the statement text, the rows of
// its last run, a cursor over them, and typed reads by column name.
#pragma once

#include "platform/PgConnection.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <stdexcept>

// A column that does not exist, or a value that does not convert to the type
// asked for. Not a database error: nothing is rolled back for it.
class DBDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One value of the current row. NULL reads as 0, an empty text or an invalid
// date, as the callers expect of a missing journal row.
class DBField {
public:
    DBField(QString name, bool isNull, QString text);

    const QString& FieldName() const { return name_; }
    bool IsNull() const { return isNull_; }
    QString AsString() const { return text_; }
    int AsInteger() const;       // raises DBDataError when not a 32-bit integer
    qint64 AsLargeInt() const;   // raises DBDataError when not a 64-bit integer
    QDateTime AsDateTime() const; // local time; raises DBDataError when not a date or time stamp
    QDate AsDate() const;

private:
    QString name_;
    bool isNull_;
    QString text_;
};

class DBQuery {
public:
    const QString& SQL() const { return sql_; }
    void SetSQL(const QString& sql) { sql_ = sql; }
    void ClearSQL() { sql_.clear(); }

    // The rows of a run; the cursor goes to the first row.
    void SetResult(platform::PgResult result);
    void Close(); // drops the rows, keeps the statement
    bool Active() const { return active_; }

    int RecordCount() const { return result_.RowCount(); }
    bool IsEmpty() const { return RecordCount() == 0; }
    bool Eof() const { return row_ >= RecordCount(); }
    void First() { row_ = 0; }
    void Next();
    int RecNo() const { return row_; } // 0-based

    // The value of the current row; raises DBDataError for an unknown column
    // or when there is no current row.
    DBField FieldByName(const QString& name) const;

private:
    QString sql_;
    platform::PgResult result_;
    bool active_ = false;
    int row_ = 0;
};
