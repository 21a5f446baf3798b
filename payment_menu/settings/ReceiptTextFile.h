// receipt_header.txt and receipt_footer.txt: the shop's own lines above and
// below every receipt, edited on the settings screen.
#pragma once

#include "platform/Text.h"

#include <QString>
#include <QStringList>

#include <optional>

struct ReceiptText {
    QStringList lines;
    // How the file is written back: as it was read (its byte-order mark
    // decides); code page 932 for a new file or one of plain ASCII.
    platform::Text::FileEncoding encoding = platform::Text::FileEncoding::Cp932;
};

inline const QString kReceiptHeaderFile = QStringLiteral("receipt_header.txt");
inline const QString kReceiptFooterFile = QStringLiteral("receipt_footer.txt");

// Nothing when the file is missing or cannot be read.
std::optional<ReceiptText> LoadReceiptText(const QString& path);

// Writes each line followed by CR LF in `encoding`, replacing the file whole:
// a file read and written unchanged stays byte for byte the same when its
// lines end with CR LF (others get CR LF in place of their line ends).
// False, with the old file untouched, when it could not be written.
bool SaveReceiptText(const QString& path, const QStringList& lines, platform::Text::FileEncoding encoding);
