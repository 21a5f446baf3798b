/*
 * Fills in Coinvane.ini's missing keys without changing the values already there.
 */
#include "settings/CoinvaneIni.h"

#include "platform/IniFile.h"

#include <QDir>

bool EnsureCoinvaneIni(const QString& programFolder)
{
    platform::IniFile ini(QDir(programFolder).filePath(kCoinvaneIniFile), platform::IniFile::Mode::InMemory,
        platform::Text::FileEncoding::Cp932);
    const struct {
        QString section;
        QString host;
    } exchanges[] = {
        {QStringLiteral("cc"), kCoinvaneFirstHost},
        {QStringLiteral("cc2"), kCoinvaneSecondHost},
    };
    bool ok = true;
    for (const auto& exchange : exchanges) {
        const auto keep = [&](const QString& key, const QString& defaultValue) {
            // Writing back what was read, with its default, keeps a present value and adds a
            // missing one. The &= lets every key be tried, and any failure skips UpdateFile.
            ok &= ini.WriteString(exchange.section, key, ini.ReadString(exchange.section, key, defaultValue));
        };
        keep(QStringLiteral("Scheme"), kCoinvaneScheme);
        keep(QStringLiteral("Host"), exchange.host);
        keep(QStringLiteral("DemoMode"), kCoinvaneDemoMode);
    }
    return ok && ini.UpdateFile();
}
