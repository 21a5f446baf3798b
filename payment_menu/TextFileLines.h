// Reads the shop's own text files (receipt header and footer) as lines.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A byte-order mark (UTF-8, UTF-16 LE or BE) decides the encoding; without
// one, valid UTF-8 is read as UTF-8 (a file saved by a Linux editor) and
// anything else as code page 932. Lines end at CR LF, LF or CR; a final line
// break adds no empty line.
QString DecodeTextFile(const QByteArray& bytes);
QStringList SplitTextLines(const QString& text);

// The lines of a file; a missing file gives none. Raises std::runtime_error
// when the file exists but cannot be read.
QStringList LoadTextLines(const QString& path);
