// Where the sales program is installed, for the start-up entries.
#pragma once

#include <QString>

namespace platform {
class Registry;
}

inline const QString kSalesInstallKey = QStringLiteral("SOFTWARE\\MORVANE\\TAZUNA");

// Used when the registry store names no install folder.
inline const QString kSalesInstallFallback = QStringLiteral("/opt/tazuna");

// A 32-bit program on a 64-bit system reads a redirected key; there is no
// such redirection here, so this is always false.
bool IsWow64();

// INSTALLDIR of the sales program's key; the fallback folder when the key or
// the value is missing, empty or unreadable. Never empty.
QString GetSalesInstallDir(platform::Registry& registry);
