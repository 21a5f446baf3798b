#include "receipts/ReceiptSettings.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QtGlobal>

namespace {

// The settings screen allows two digits; a hand-edited width far beyond any
// printer would only make the receipt (and its padding) absurdly large.
constexpr int kWidestReceipt = 999;

} // namespace

ReceiptSettings ReadReceiptSettings(const QString& programFolder)
{
    const ReceiptSettings defaults;
    const platform::IniFile ini(QDir(programFolder).filePath(QStringLiteral("Tazunadeck.ini")));
    const QString section = QStringLiteral("print");

    ReceiptSettings settings;
    settings.printReceipt = ini.ReadBool(section, QStringLiteral("printReceipt"), defaults.printReceipt);
    settings.stationNo = ini.ReadString(section, QStringLiteral("stationNo"), defaults.stationNo);
    settings.charsPerRow = ini.ReadInteger(section, QStringLiteral("charsPerRow"), defaults.charsPerRow);
    if (settings.charsPerRow > kWidestReceipt) {
        qWarning("charsPerRow %d is wider than any receipt; using %d", settings.charsPerRow, defaults.charsPerRow);
        settings.charsPerRow = defaults.charsPerRow;
    }
    return settings;
}
