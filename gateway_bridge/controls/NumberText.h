// The number rules of the numeric edit, as text: a number is kept as its
// decimal digits, so every digit count the edit accepts stays exact.
#pragma once

#include <QString>

#include <cstdint>

namespace controls {

struct DecimalNumber {
    bool negative = false; // never set for zero
    QString digits;        // magnitude without leading zeros; empty for zero

    bool IsZero() const { return digits.isEmpty(); }
    int DigitCount() const { return int(digits.size()); }
    DecimalNumber Negated() const;
    // "-1234", "0"
    QString ToString() const;
    // Saturates outside the 64-bit range.
    std::int64_t ToInt64() const;

    static DecimalNumber FromInt64(std::int64_t v);
    // Reads an optional "-" followed by at least one digit ("-05" is -5);
    // anything else gives false.
    static bool Parse(const QString& text, DecimalNumber& out);

    bool operator==(const DecimalNumber&) const = default;
};

// Keeps only digits and "-"; what is then no number ("", "-", "1-2",
// "--5") becomes "0". A number stays as typed ("-05").
QString MakeNum(const QString& text);

// The number of "," in text.
int CommaCnt(const QString& text);

// Digits grouped by three with ",": "1234567" gives "1,234,567"; empty gives "0".
QString GroupDigits(const QString& digits);

} // namespace controls
