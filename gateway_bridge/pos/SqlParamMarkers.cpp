/*
 * Scans SQL once, copying it to text while replacing each :name marker with a PostgreSQL $n
 * placeholder. Each distinct name is recorded once, ignoring case, in names. Quoted strings,
 * quoted identifiers, dollar-quoted bodies, line comments, nested block comments and :: casts are
 * copied untouched, so colons inside them are never markers. Each skip helper returns the index
 * just past the construct it passes over, or the end of the string when that construct is
 * unterminated.
 */
#include "pos/SqlParamMarkers.h"

namespace {

bool IsNameStart(QChar c)
{
    return c == u'_' || c.isLetter();
}

bool IsNamePart(QChar c)
{
    return c == u'_' || c.isLetterOrNumber();
}

// Index just past a quoted run that starts at `from` with `quote`; a doubled
// quote stands for itself. With backslashEscapes (E'...'), "\x" is one unit.
qsizetype SkipQuoted(const QString& s, qsizetype from, QChar quote, bool backslashEscapes)
{
    // Starts after the opening quote.
    qsizetype i = from + 1;
    while (i < s.size()) {
        // In an E string a backslash consumes itself and the next character, so an escaped quote
        // does not close the run.
        if (backslashEscapes && s[i] == u'\\') {
            i += 2;
            continue;
        }
        if (s[i] == quote) {
            // A doubled quote is one literal quote, so 'it''s' is a single run.
            if (i + 1 < s.size() && s[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unterminated run takes the rest of the text.
    return s.size();
}

// "$tag$ ... $tag$" with an empty or identifier tag; returns `from` when the
// text at `from` does not open one.
qsizetype SkipDollarQuoted(const QString& s, qsizetype from)
{
    qsizetype i = from + 1;
    while (i < s.size() && s[i] != u'$') {
        // Tag characters are letters or underscores, with digits allowed only after the first one.
        // "$1" is therefore no tag: from is returned and the $ is copied alone.
        if (!(s[i] == u'_' || s[i].isLetter() || (i > from + 1 && s[i].isDigit())))
            return from;
        ++i;
    }
    if (i >= s.size())
        return from;
    // The tag includes both dollars, e.g. "$fn$", and the same text must close the body.
    const QString tag = s.mid(from, i - from + 1);
    const qsizetype end = s.indexOf(tag, i + 1);
    return end < 0 ? s.size() : end + tag.size();
}

qsizetype SkipBlockComment(const QString& s, qsizetype from)
{
    int depth = 0;
    qsizetype i = from;
    while (i + 1 < s.size()) {
        if (s[i] == u'/' && s[i + 1] == u'*') {
            ++depth;
            i += 2;
        } else if (s[i] == u'*' && s[i + 1] == u'/') {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return s.size();
}

} // namespace

SqlParamMarkers FindSqlParamMarkers(const QString& sql)
{
    SqlParamMarkers out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        qsizetype end = i + 1;
        if (c == u'\'') {
            // An E or e right before the quote marks an escape string, unless that letter ends a
            // longer name: E'x' counts, TYPE'x' does not.
            const bool escapes = i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                                 (i < 2 || !IsNamePart(sql[i - 2]));
            end = SkipQuoted(sql, i, c, escapes);
        } else if (c == u'"') {
            end = SkipQuoted(sql, i, c, false);
        } else if (c == u'-' && next == u'-') {
            // The comment runs up to the newline, and the newline itself is copied on the next
            // pass.
            end = sql.indexOf(u'\n', i);
            end = end < 0 ? n : end;
        } else if (c == u'/' && next == u'*') {
            end = SkipBlockComment(sql, i);
        } else if (c == u'$' && (i == 0 || !IsNamePart(sql[i - 1]))) {
            // The max keeps the scan moving when no dollar quote opens here.
            end = std::max(SkipDollarQuoted(sql, i), i + 1);
        } else if (c == u':' && next == u':') {
            // Both colons of a cast such as "a::int" are copied, so the type name is never read as
            // a marker.
            end = i + 2;
        } else if (c == u':' && IsNameStart(next)) {
            end = i + 1;
            while (end < n && IsNamePart(sql[end]))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            qsizetype index = -1;
            for (qsizetype k = 0; k < out.names.size(); ++k) {
                // Names match ignoring case, so ":INT_id" and ":int_id" share one placeholder.
                if (out.names[k].compare(name, Qt::CaseInsensitive) == 0) {
                    index = k;
                    break;
                }
            }
            if (index < 0) {
                out.names.append(name);
                index = out.names.size() - 1;
            }
            // ":INT_a and :STR_b and :INT_a" becomes "$1 and $2 and $1".
            out.text += u'$' + QString::number(index + 1);
            i = end;
            continue;
        }
        out.text += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return out;
}
