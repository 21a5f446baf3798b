// The receipt keys of section "print" in Tazunadeck.ini, read anew for every
// receipt so that a change on the settings screen counts at once.
#pragma once

#include <QString>

struct ReceiptSettings {
    bool printReceipt = false;
    QString stationNo = QStringLiteral("000");
    int charsPerRow = 42; // receipt width in single-byte columns
};

ReceiptSettings ReadReceiptSettings(const QString& programFolder);

// The width a receipt is printed at for the text of "charsPerRow": its
// integer, or 42 when it is none or wider than any receipt.
int ReceiptWidthOf(const QString& charsPerRow);
