#include "settings/AccountValues.h"

#include "platform/AtomicWrite.h"
#include "platform/Elevation.h"
#include "platform/Registry.h"

#include <QUuid>

bool ReadAccountValues(platform::Registry& registry, AccountValues& values)
{
    if (!registry.OpenKeyReadOnly(kAccountKey))
        return false;
    AccountValues read;
    read.fa = registry.ReadString(QStringLiteral("fa"));
    read.fi = registry.ReadString(QStringLiteral("fi"));
    read.ca = registry.ReadString(QStringLiteral("ca"));
    read.cs = registry.ReadString(QStringLiteral("cs"));
    read.am = registry.ReadString(QStringLiteral("am"));
    read.ap = registry.ReadString(QStringLiteral("ap"));
    read.ac = registry.ReadString(QStringLiteral("ac"));
    registry.CloseKey();
    values = read;
    return true;
}

QString NewTerminalKey()
{
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        return QString();
    return id.toString(QUuid::WithoutBraces).toUpper();
}

void WriteAccountValues(platform::Registry& registry, const AccountValues& values,
    const std::function<QString()>& newTerminalKey)
{
    // A key that does not open makes the first write raise, so the
    // cashier hears of it through the same path as any other failure.
    registry.OpenKey(kAccountKey, true);
    QString terminalKey = registry.ReadString(QStringLiteral("ag"));
    // The gateway knows the terminal by this key: it is made once per
    // machine and never replaced while it is there.
    if (terminalKey.isEmpty())
        terminalKey = newTerminalKey();
    registry.WriteStrings({{QStringLiteral("fa"), values.fa}, {QStringLiteral("fi"), values.fi},
        {QStringLiteral("ca"), values.ca}, {QStringLiteral("cs"), values.cs}, {QStringLiteral("am"), values.am},
        {QStringLiteral("ag"), terminalKey}, {QStringLiteral("ap"), values.ap}, {QStringLiteral("ac"), values.ac}});
    registry.CloseKey();
}

bool MayWriteAccountValues(const QString& storePath)
{
    return platform::Elevation::IsAdministrator() || platform::CanWriteFileAtomically(storePath, true);
}

QByteArray AccountWriterInput(const AccountValues& values)
{
    QByteArray input;
    const auto line = [&](const char* name, const QString& value) {
        input += QByteArray(name) + '=' + value.toUtf8() + '\n';
    };
    line("fa", values.fa);
    line("fi", values.fi);
    line("ca", values.ca);
    line("cs", values.cs);
    line("am", values.am);
    line("ap", values.ap);
    line("ac", values.ac);
    return input;
}

bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return true;
    }
    return false;
}
