// Byte-order-mark detection and the round trip of text files.
#include "platform/Text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace platform::Text {

namespace {

// The byte-order marks that DecodeFileText recognises and EncodeFileText writes back in front of
// the text.
const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LeBom("\xFF\xFE", 2);
const QByteArray kUtf16BeBom("\xFE\xFF", 2);

QString decode(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    // The mark has been taken off already; a second one is content.
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QByteArray encode(QStringConverter::Encoding encoding, const QString& text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

} // namespace

DecodedText DecodeFileText(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return {decode(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3)), FileEncoding::Utf8Bom};
    if (bytes.startsWith(kUtf16LeBom))
        return {decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2)), FileEncoding::Utf16Le};
    if (bytes.startsWith(kUtf16BeBom))
        return {decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2)), FileEncoding::Utf16Be};

    // Without a mark, a strict UTF-8 decode is tried first; pure ASCII is valid UTF-8 and is
    // reported as Utf8.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return {text, FileEncoding::Utf8};
    // A single invalid UTF-8 sequence anywhere makes the whole file read as CP932.
    return {FromCp932(bytes), FileEncoding::Cp932};
}

QByteArray EncodeFileText(const QString& text, FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Utf8:
        return encode(QStringConverter::Utf8, text);
    case FileEncoding::Utf8Bom:
        return kUtf8Bom + encode(QStringConverter::Utf8, text);
    case FileEncoding::Utf16Le:
        return kUtf16LeBom + encode(QStringConverter::Utf16LE, text);
    case FileEncoding::Utf16Be:
        return kUtf16BeBom + encode(QStringConverter::Utf16BE, text);
    case FileEncoding::Cp932:
        return ToCp932(text);
    }
    // Reached only for a value outside the enumeration, which is then written as UTF-8 without a
    // mark.
    return encode(QStringConverter::Utf8, text);
}

bool CanEncode(const QString& text, FileEncoding encoding)
{
    // A character that CP932 cannot hold is changed on the round trip, so the comparison fails.
    if (encoding == FileEncoding::Cp932)
        return FromCp932(ToCp932(text)) == text;
    // The UTF encodings can carry any valid UTF-16; only unpaired surrogates are refused.
    return text.isValidUtf16();
}

} // namespace platform::Text
