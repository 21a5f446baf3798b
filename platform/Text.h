// Text conversions: code page 932 (the 8-bit texts that cross the library
// boundary, the log and the receipt files), half-width conversion, and the
// encoding of text files that carry their own byte-order mark.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform::Text {

// UTF-16 to code page 932. A character without a CP932 form becomes '?'.
QByteArray ToCp932(const QString& text);
// ToCp932 with one converter kept open for many texts: setting iconv up
// costs more than converting a log line. One thread at a time.
class Cp932Encoder {
public:
    Cp932Encoder();
    ~Cp932Encoder();
    Cp932Encoder(const Cp932Encoder&) = delete;
    Cp932Encoder& operator=(const Cp932Encoder&) = delete;

    QByteArray Encode(const QString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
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

// How a text file is stored. A file is written back the way it was read, so
// an outside editor's choice (and its byte-order mark) survives our saves.
enum class FileEncoding {
    Utf8,      // no byte-order mark
    Utf8Bom,
    Utf16Le,   // with byte-order mark
    Utf16Be,   // with byte-order mark
    Cp932,
};

struct DecodedText {
    QString text;
    FileEncoding encoding;
};

// A byte-order mark decides; without one, valid UTF-8 is UTF-8 and anything
// else code page 932. The mark is not part of the text.
DecodedText DecodeFileText(const QByteArray& bytes);
// The text in `encoding`, with the byte-order mark that encoding carries.
QByteArray EncodeFileText(const QString& text, FileEncoding encoding);
// Whether a file in `encoding` holds the text as it is: read back, it gives
// the same text. A Unicode encoding holds every whole character; code page
// 932 lacks many (they would be saved as '?'), and a few it saves as a
// look-alike that reads back as another character ("〜" as "～").
bool CanEncode(const QString& text, FileEncoding encoding);

} // namespace platform::Text
