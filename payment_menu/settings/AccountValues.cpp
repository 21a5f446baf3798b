#include "settings/AccountValues.h"

#include "platform/AtomicWrite.h"
#include "platform/Elevation.h"
#include "platform/Registry.h"

#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

bool InGroup(const platform::Elevation::Requester& requester, gid_t group)
{
    const std::vector<gid_t> groups = platform::Elevation::GroupsOf(requester);
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

} // namespace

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

bool KeepStoreFromRequester(const QString& storePath, const platform::Elevation::Requester& requester)
{
    const int fd = ::open(QFile::encodeName(storePath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        mode_t mode = st.st_mode & 07777 & ~mode_t(0007);
        if (st.st_uid == requester.uid) {
            ok = ::fchown(fd, 0, requester.gid) == 0;
            mode = 0640;
        } else if ((mode & 0020) && InGroup(requester, st.st_gid)) {
            mode &= ~mode_t(0020);
        }
        ok = ok && ::fchmod(fd, mode) == 0;
    }
    ::close(fd);
    return ok;
}
