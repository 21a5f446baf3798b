// Tazunadeck.ini: the menu's own settings, sections "menu" and "print". The
// settings screen is its only writer; the main menu and the receipt read it.
#pragma once

#include "platform/Text.h"

#include <QString>

struct MenuSettings {
    bool useWechatpay = false;
    bool useBitflyer = false;
    bool useAlipay = false;
    bool useCoincheck = false;
    bool returnMenu = false;
    bool useKeyboard = false;
    bool printReceipt = false;
    QString stationNo = QStringLiteral("000");
    QString charsPerRow = QStringLiteral("42");

    bool operator==(const MenuSettings&) const = default;
};

inline const QString kMenuSettingsFile = QStringLiteral("Tazunadeck.ini");

// Missing keys, and values that are no integer for a switch, take the defaults.
MenuSettings ReadMenuSettings(const QString& path);

// The encoding WriteMenuSettings writes the file in.
platform::Text::FileEncoding MenuSettingsEncoding(const QString& path);

// Rewrites the whole file with the nine keys; other sections and keys stay.
// The file keeps the encoding it had (code page 932 when new or plain
// ASCII). Line breaks are taken out of the two texts: they would start keys
// of their own. False, with the file untouched, when it could not be written.
bool WriteMenuSettings(const QString& path, const MenuSettings& settings);
