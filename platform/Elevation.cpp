#include "platform/Elevation.h"

#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtGlobal>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform::Elevation {

bool IsAdministrator()
{
    return geteuid() == 0;
}

bool IsElevatedCopy()
{
    return geteuid() == 0 && qEnvironmentVariableIsSet("PKEXEC_UID");
}

std::optional<Requester> ElevatedRequester()
{
    if (!IsElevatedCopy())
        return std::nullopt;
    bool parsed = false;
    const uint uid = qEnvironmentVariable("PKEXEC_UID").toUInt(&parsed);
    if (!parsed || uid == 0)
        return std::nullopt;
    const passwd* entry = ::getpwuid(uid_t(uid));
    if (!entry)
        return std::nullopt;
    return Requester{entry->pw_uid, entry->pw_gid, QString::fromLocal8Bit(entry->pw_name)};
}

namespace {

std::vector<gid_t> CurrentGroups()
{
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(count > 0 ? count : 0));
    if (count > 0 && ::getgroups(count, groups.data()) != count)
        groups.clear();
    return groups;
}

// True when a policy file in `folder` lets pkexec run `path` with the display
// kept (its exec.path and allow_gui annotations).
bool PolicyKeepsDisplayFor(const QString& folder, const QString& path)
{
    const QString execPath = QStringLiteral("\"org.freedesktop.policykit.exec.path\">") + path.toHtmlEscaped()
        + QStringLiteral("</annotate>");
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.policy")}, QDir::Files | QDir::Readable)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20)
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        if (text.contains(execPath)
            && text.contains(QLatin1String("\"org.freedesktop.policykit.exec.allow_gui\">true</annotate>")))
            return true;
    }
    return false;
}

QString AbsoluteProgram(const QString& program)
{
    return QFileInfo(Shell::ProgramPath(program)).absoluteFilePath();
}

} // namespace

std::vector<gid_t> GroupsOf(const Requester& requester)
{
    const QByteArray name = requester.name.toLocal8Bit();
    int count = 32;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(name.constData(), requester.gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (::getgrouplist(name.constData(), requester.gid, groups.data(), &count) < 0)
            return {requester.gid};
    }
    groups.resize(size_t(count));
    return groups;
}

bool RunAsRequester(const Requester& requester, const std::function<bool()>& work)
{
    if (::geteuid() != 0)
        return false;
    const std::vector<gid_t> saved = CurrentGroups();
    const gid_t savedGid = ::getegid();
    const std::vector<gid_t> groups = GroupsOf(requester);
    const auto restore = [&] {
        // Back to root before the groups: only root may set them.
        const bool back = ::seteuid(0) == 0 && ::setegid(savedGid) == 0
            && ::setgroups(saved.size(), saved.data()) == 0;
        if (!back) // the process goes on with fewer rights, never more
            qWarning("administrator ids could not be restored");
    };
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setegid(requester.gid) != 0
        || ::seteuid(requester.uid) != 0) {
        restore();
        return false;
    }
    bool ok = false;
    try {
        ok = work();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return ok;
}

QString LauncherPath()
{
    if (!IsElevatedCopy()) {
        const QString standIn = qEnvironmentVariable("TAZUNADECK_PKEXEC");
        if (!standIn.isEmpty())
            return QFileInfo(standIn).isExecutable() ? standIn : QString();
    }
    return QStandardPaths::findExecutable(QStringLiteral("pkexec"));
}

QString PolicyFolder()
{
    if (!IsElevatedCopy()) {
        const QString folder = qEnvironmentVariable("TAZUNADECK_POLKIT_ACTIONS");
        if (!folder.isEmpty())
            return folder;
    }
    return kPolicyFolder;
}

RestartCheck CheckRestart(const QString& program, const QString& launcher, const QString& policyFolder)
{
    if (launcher.isEmpty() || !QFileInfo(launcher).isExecutable())
        return RestartCheck::NoLauncher;
    // Without a policy pkexec would clear the display and the restarted copy
    // could show nothing; handing the display on through env would also let
    // the caller's environment into a root process.
    if (!PolicyKeepsDisplayFor(policyFolder, AbsoluteProgram(program)))
        return RestartCheck::NoPolicy;
    return RestartCheck::Ready;
}

QStringList RestartCommand(const QString& program, const QStringList& arguments)
{
    return QStringList{AbsoluteProgram(program)} + arguments;
}

QProcess* StartElevated(const QString& program, const QStringList& arguments, QObject* parent,
    const QString& launcher)
{
    if (launcher.isEmpty())
        return nullptr;
    auto* process = new QProcess(parent);
    process->setProgram(launcher);
    process->setArguments(RestartCommand(program, arguments));
    // The authorisation prompt and the restarted copy talk to the cashier,
    // not through our pipes.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->start();
    if (!process->waitForStarted(10000)) {
        delete process;
        return nullptr;
    }
    return process;
}

} // namespace platform::Elevation
