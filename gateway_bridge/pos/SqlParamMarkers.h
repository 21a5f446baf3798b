// Named parameter markers (":name") in statement text, as the library's
// statements write them, turned into the server's numbered placeholders.
#pragma once

#include <QString>
#include <QStringList>

struct SqlParamMarkers {
    QString text;      // the statement with each marker replaced by $1..$n
    QStringList names; // distinct names in order of first occurrence; $k is names[k - 1]
};

// A marker is a colon followed by a letter or "_" and then letters, digits
// and "_". Colons inside quoted texts, quoted names, dollar-quoted texts and
// comments, and the cast operator "::", are left alone. A name used twice is
// one parameter (names compare without regard to case).
SqlParamMarkers FindSqlParamMarkers(const QString& sql);
