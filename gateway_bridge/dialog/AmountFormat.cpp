/*
 * Turns whole amounts into display text: FormatThousands groups the magnitude's digits in threes
 * and restores the minus sign; YenAmount puts the yen sign in front.
 */
#include "dialog/AmountFormat.h"

QString FormatThousands(int64_t value)
{
    const bool negative = value < 0;
    // Through unsigned arithmetic so that the smallest int64 has a magnitude too.
    uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    QString digits = QString::number(magnitude);
    QString grouped;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes before each digit followed by a multiple of three digits: "1234567" has
        // n=7, so commas fall before i=1 and i=4.
        if (i > 0 && (n - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits[i];
    }
    return negative ? QLatin1Char('-') + grouped : grouped;
}

QString YenAmount(int64_t value)
{
    return QChar(kYenSign) + FormatThousands(value);
}
