// Reads the shop's own text files (receipt header and footer) as lines.
#pragma once

#include <QString>
#include <QStringList>

// Lines end at CR LF, LF or CR; a final line break adds no empty line.
QStringList SplitTextLines(const QString& text);

// The lines of a file, decoded as platform::Text::DecodeFileText says (a
// byte-order mark decides, then UTF-8, then code page 932); a missing file
// gives none. Raises std::runtime_error when the file exists but cannot be read.
QStringList LoadTextLines(const QString& path);
