#include "settings/ReceiptTextFile.h"

#include "receipts/TextFileLines.h"

#include "platform/AtomicWrite.h"
#include "platform/BoundedRead.h"

#include <QFile>

std::optional<ReceiptText> LoadReceiptText(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QByteArray> read = platform::ReadAllBounded(file);
    if (!read)
        return std::nullopt;
    const QByteArray& bytes = *read;
    const platform::Text::DecodedText decoded = platform::Text::DecodeFileText(bytes);
    ReceiptText text;
    text.lines = SplitTextLines(decoded.text);
    text.encoding = decoded.encoding;
    // Without a mark, bytes that are plain ASCII are code page 932 as much
    // as UTF-8: keep the code page the receipt program expects.
    if (text.encoding == platform::Text::FileEncoding::Utf8) {
        bool ascii = true;
        for (const char c : bytes)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii)
            text.encoding = platform::Text::FileEncoding::Cp932;
    }
    return text;
}

bool SaveReceiptText(const QString& path, const QStringList& lines, platform::Text::FileEncoding encoding)
{
    // Every line with its end, the last one too: the reader takes a final
    // line end as the end of that line, so a trailing blank line survives.
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return platform::WriteFileAtomically(path, platform::Text::EncodeFileText(text, encoding));
}
