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
    settings.charsPerRow = ReceiptWidthOf(ini.ReadString(section, QStringLiteral("charsPerRow"), QString()));
    return settings;
}

int ReceiptWidthOf(const QString& charsPerRow)
{
    const int standard = ReceiptSettings().charsPerRow;
    int width = standard;
    if (!platform::IniFile::ParseInteger(charsPerRow, width))
        return standard;
    if (width > kWidestReceipt) {
        qWarning("charsPerRow %d is wider than any receipt; using %d", width, standard);
        return standard;
    }
    return width;
}
