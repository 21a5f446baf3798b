// Text conversions: code page 932 (the 8-bit texts that cross the library
// boundary, the log and the receipt files) and half-width conversion.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::Text {

// UTF-16 to code page 932. A character without a CP932 form becomes '?'.
QByteArray ToCp932(const QString& text);
// Code page 932 to UTF-16. A byte sequence that is no CP932 becomes U+FFFD.
QString FromCp932(const QByteArray& bytes);
QString FromCp932(const char* zeroTerminated); // null counts as empty
// Number of bytes the text takes in code page 932.
int Cp932Width(const QString& text);
// The longest prefix of `bytes` (CP932) that is at most maxBytes long, cut on
// a byte count exactly (a double-byte character may be split in two).
QByteArray Cp932Left(const QByteArray& bytes, int maxBytes);

// Full-width ASCII to ASCII, U+3000 to a blank, katakana to half-width
// katakana with voiced and semi-voiced marks split off as their own characters.
QString ToHalfWidth(const QString& text);

} // namespace platform::Text
