/*
 * Turns the receipt header and footer files into lines: LoadTextLines reads a file within a size
 * bound, decodes it and hands the text to SplitTextLines, which breaks it at any of the three line
 * endings.
 */
#include "receipts/TextFileLines.h"

#include "platform/BoundedRead.h"
#include "platform/Text.h"

#include <QFile>

#include <stdexcept>

QStringList SplitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            // A CR directly followed by LF counts as one break, so "a\r\nb" gives the two lines
            // "a" and "b", with no empty line between them.
            i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QStringList LoadTextLines(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    const std::optional<QByteArray> bytes = platform::ReadAllBounded(file);
    if (!bytes)
        throw std::runtime_error("cannot read " + path.toStdString() + ": larger than any receipt text, or unreadable");
    return SplitTextLines(platform::Text::DecodeFileText(*bytes).text);
}
