// Coinvane.ini: the settings file the crypto library's callers read beside
// the program. The account panel makes sure it holds every key.
#pragma once

#include <QString>

inline const QString kCoinvaneIniFile = QStringLiteral("Coinvane.ini");

// Sections "cc" (first exchange) and "cc2" (second exchange), each with
// Scheme, Host and DemoMode: present values stay, missing keys get their
// defaults, a missing file is created. False when the file could not be written.
bool EnsureCoinvaneIni(const QString& programFolder);

// The defaults of the two sections.
inline const QString kCoinvaneScheme = QStringLiteral("https");
inline const QString kCoinvaneFirstHost = QStringLiteral("api.exchange-one.example");
inline const QString kCoinvaneSecondHost = QStringLiteral("api.exchange-two.example");
inline const QString kCoinvaneDemoMode = QStringLiteral("NO");
