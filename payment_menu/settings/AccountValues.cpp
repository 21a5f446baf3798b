#include "settings/AccountValues.h"

#include "platform/AtomicWrite.h"
#include "platform/Elevation.h"
#include "platform/Registry.h"

#include <QFile>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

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
    registry.WriteString(QStringLiteral("fa"), values.fa);
    registry.WriteString(QStringLiteral("fi"), values.fi);
    registry.WriteString(QStringLiteral("ca"), values.ca);
    registry.WriteString(QStringLiteral("cs"), values.cs);
    registry.WriteString(QStringLiteral("am"), values.am);
    QString terminalKey = registry.ReadString(QStringLiteral("ag"));
    // The gateway knows the terminal by this key: it is made once per
    // machine and never replaced while it is there.
    if (terminalKey.isEmpty())
        terminalKey = newTerminalKey();
    registry.WriteString(QStringLiteral("ag"), terminalKey);
    registry.WriteString(QStringLiteral("ap"), values.ap);
    registry.WriteString(QStringLiteral("ac"), values.ac);
    registry.CloseKey();
}

bool MayWriteAccountValues(const QString& storePath)
{
    return platform::Elevation::IsAdministrator() || platform::CanWriteFileAtomically(storePath, true);
}

bool KeepStorePrivate(const QString& storePath)
{
    const QByteArray path = QFile::encodeName(storePath);
    // A store that the restarted copy made as root goes to the user who asked
    // for the restart: the payment library runs as that user and must read it.
    // Its folder stays root's, so changing it still needs the rights.
    bool ok = true;
    struct stat st {};
    const QByteArray requester = qgetenv("PKEXEC_UID");
    if (!requester.isEmpty() && ::geteuid() == 0 && ::stat(path.constData(), &st) == 0 && st.st_uid == 0) {
        bool parsed = false;
        const uint uid = requester.toUInt(&parsed);
        if (parsed && uid != 0)
            ok = ::chown(path.constData(), uid_t(uid), gid_t(-1)) == 0;
    }
    return QFile::setPermissions(storePath, QFile::ReadOwner | QFile::WriteOwner) && ok;
}
