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

// Writes the lines joined by CR LF in `encoding`, replacing the file whole.
// False, with the old file untouched, when it could not be written.
bool SaveReceiptText(const QString& path, const QStringList& lines, platform::Text::FileEncoding encoding);
