/*
 * Keeps a signed whole number as decimal digit text and converts it to and from 64-bit integers
 * and edited text. Parse is the one check of what counts as a number. MakeNum relies on it, and it
 * keeps the rules that digits has no leading zeros and that zero is never negative.
 */
#include "NumberText.h"

#include <limits>

namespace controls {

DecimalNumber DecimalNumber::Negated() const
{
    DecimalNumber n = *this;
    // Zero stays non-negative whatever its previous sign.
    n.negative = !IsZero() && !negative;
    return n;
}

QString DecimalNumber::ToString() const
{
    if (IsZero())
        return QStringLiteral("0");
    return negative ? QLatin1Char('-') + digits : digits;
}

std::int64_t DecimalNumber::ToInt64() const
{
    // kMaxMagnitude is 2^63. The check below stops before magnitude*10+d could pass it, so 2^63
    // itself is reached only for "-9223372036854775808", which gives the minimum. More than 19
    // digits saturate at once.
    constexpr std::uint64_t kMaxMagnitude = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;
    bool saturated = digits.size() > 19;
    for (QChar c : digits) {
        if (saturated)
            break;
        const std::uint64_t d = std::uint64_t(c.unicode() - u'0');
        if (magnitude > (kMaxMagnitude - d) / 10)
            saturated = true;
        else
            magnitude = magnitude * 10 + d;
    }
    if (negative) {
        if (saturated || magnitude >= kMaxMagnitude)
            return std::numeric_limits<std::int64_t>::min();
        return -std::int64_t(magnitude);
    }
    if (saturated || magnitude >= kMaxMagnitude)
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(magnitude);
}

DecimalNumber DecimalNumber::FromInt64(std::int64_t v)
{
    DecimalNumber n;
    if (v == 0)
        return n;
    n.negative = v < 0;
    // The magnitude of the most negative value does not fit a signed type.
    const std::uint64_t magnitude = v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
    n.digits = QString::number(magnitude);
    return n;
}

bool DecimalNumber::Parse(const QString& text, DecimalNumber& out)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.at(0) == u'-';
    if (negative)
        i = 1;
    if (i >= text.size())
        return false;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text.at(j) < u'0' || text.at(j) > u'9')
            return false;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    out.digits = text.mid(i);
    // "-0" and "-000" give zero, not a negative zero; when false is returned, out is left
    // untouched.
    out.negative = negative && !out.digits.isEmpty();
    return true;
}

QString MakeNum(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("0");
    QString kept;
    kept.reserve(text.size());
    // Commas and other characters drop out: "1,234" gives "1234", while "*1,2-3" keeps "12-3",
    // which Parse rejects, so the result is "0".
    for (QChar c : text)
        if ((c >= u'0' && c <= u'9') || c == u'-')
            kept.append(c);
    DecimalNumber unused;
    if (!DecimalNumber::Parse(kept, unused))
        return QStringLiteral("0");
    return kept;
}

int CommaCnt(const QString& text)
{
    return int(text.count(u','));
}

QString GroupDigits(const QString& digits)
{
    if (digits.isEmpty())
        return QStringLiteral("0");
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes before each digit that has a multiple of three digits after it. For "1234",
        // n is 4 and i=1 leaves 3, giving "1,234".
        if (i > 0 && (n - i) % 3 == 0)
            out.append(u',');
        out.append(digits.at(i));
    }
    return out;
}

} // namespace controls
