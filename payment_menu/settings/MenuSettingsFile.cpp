/*
 * Reads and writes the menu's and the receipt's keys of the settings file through one in-memory
 * platform::IniFile. The file is opened the same way for reading, for writing and for asking its
 * encoding. A write changes the keys in memory and saves the file once at the end.
 */
#include "settings/MenuSettingsFile.h"

#include "platform/IniFile.h"

namespace {

const QString kMenu = QStringLiteral("menu");
const QString kPrint = QStringLiteral("print");

// Drops every CR and LF, so a value such as "00\r\n1" is stored as "001" and cannot spill onto a
// line of its own in the file.
QString OneLine(QString text)
{
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

// A file in code page 932 unless it tells otherwise: the receipt's
// settings live beside the sales program's files.
platform::IniFile OpenMenuSettings(const QString& path)
{
    return platform::IniFile(path, platform::IniFile::Mode::InMemory, platform::Text::FileEncoding::Cp932);
}

} // namespace

MenuSettings ReadMenuSettings(const QString& path)
{
    const platform::IniFile ini = OpenMenuSettings(path);
    const MenuSettings defaults;
    MenuSettings s;
    s.useWechatpay = ini.ReadBool(kMenu, QStringLiteral("useWechatpay"), defaults.useWechatpay);
    s.useBitflyer = ini.ReadBool(kMenu, QStringLiteral("useBitflyer"), defaults.useBitflyer);
    s.useAlipay = ini.ReadBool(kMenu, QStringLiteral("useAlipay"), defaults.useAlipay);
    s.useCoincheck = ini.ReadBool(kMenu, QStringLiteral("useCoincheck"), defaults.useCoincheck);
    s.returnMenu = ini.ReadBool(kMenu, QStringLiteral("returnMenu"), defaults.returnMenu);
    s.useKeyboard = ini.ReadBool(kMenu, QStringLiteral("useKeyboard"), defaults.useKeyboard);
    s.printReceipt = ini.ReadBool(kPrint, QStringLiteral("printReceipt"), defaults.printReceipt);
    s.stationNo = ini.ReadString(kPrint, QStringLiteral("stationNo"), defaults.stationNo);
    // Kept as the text found, not parsed into a number.
    s.charsPerRow = ini.ReadString(kPrint, QStringLiteral("charsPerRow"), defaults.charsPerRow);
    return s;
}

platform::Text::FileEncoding MenuSettingsEncoding(const QString& path)
{
    // The encoding the file was found in, as the IniFile detects it on opening.
    return OpenMenuSettings(path).Encoding();
}

bool WriteMenuSettings(const QString& path, const MenuSettings& s)
{
    platform::IniFile ini = OpenMenuSettings(path);
    bool ok = true;
    ok &= ini.WriteBool(kMenu, QStringLiteral("useWechatpay"), s.useWechatpay);
    ok &= ini.WriteBool(kMenu, QStringLiteral("useBitflyer"), s.useBitflyer);
    ok &= ini.WriteBool(kMenu, QStringLiteral("useAlipay"), s.useAlipay);
    ok &= ini.WriteBool(kMenu, QStringLiteral("useCoincheck"), s.useCoincheck);
    ok &= ini.WriteBool(kMenu, QStringLiteral("returnMenu"), s.returnMenu);
    ok &= ini.WriteBool(kMenu, QStringLiteral("useKeyboard"), s.useKeyboard);
    ok &= ini.WriteBool(kPrint, QStringLiteral("printReceipt"), s.printReceipt);
    ok &= ini.WriteString(kPrint, QStringLiteral("stationNo"), OneLine(s.stationNo));
    ok &= ini.WriteString(kPrint, QStringLiteral("charsPerRow"), OneLine(s.charsPerRow));
    // Every key is tried even after a failed one, and the file is written only when all of them
    // succeeded.
    return ok && ini.UpdateFile();
}
