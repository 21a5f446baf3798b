#include "settings/SalesInstallDir.h"

#include "platform/Registry.h"

bool IsWow64()
{
    return false;
}

QString GetSalesInstallDir(platform::Registry& registry)
{
    QString folder;
    // Only the plain key: the redirected ones exist for 32-bit programs on
    // 64-bit Windows, and IsWow64 is false here.
    if (registry.OpenKeyReadOnly(kSalesInstallKey)) {
        try {
            folder = registry.ReadString(QStringLiteral("INSTALLDIR"));
        } catch (const platform::RegistryError& e) {
            qWarning("%s", e.what());
        }
        registry.CloseKey();
    }
    return folder.isEmpty() ? kSalesInstallFallback : folder;
}
