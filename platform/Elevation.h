// Administrator rights: the test, the restart of a program with them through
// pkexec, and what the copy started that way may take from its caller.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>
#include <sys/types.h>

class QObject;
class QProcess;

namespace platform::Elevation {

// True when the process runs with the effective user id 0.
bool IsAdministrator();

// True in a copy that pkexec started for another user (root, with
// PKEXEC_UID set). Such a copy takes nothing from its environment that
// steers where it writes.
bool IsElevatedCopy();

// The user who asked pkexec for this copy, as the system's user database
// knows them: never from anything but PKEXEC_UID, which pkexec sets itself.
struct Requester {
    uid_t uid = 0;
    gid_t gid = 0; // the user's primary group
    QString name;
};
std::optional<Requester> ElevatedRequester();
// The requester's groups, their primary group included.
std::vector<gid_t> GroupsOf(const Requester& requester);

// Runs `work` with the requester's user, primary group and groups as the
// effective ids, then takes root's back: files it creates are theirs, and
// a path they could redirect reaches only what they could reach. False when
// the ids could not be switched (then `work` does not run) or `work` failed.
bool RunAsRequester(const Requester& requester, const std::function<bool()>& work);

// Where the desktop's authorisation rules for pkexec lie.
inline const QString kPolicyFolder = QStringLiteral("/usr/share/polkit-1/actions");

// The launcher a restart goes through: $TAZUNADECK_PKEXEC (a stand-in, for
// tests) else pkexec on the PATH; empty when there is none. The policy
// folder: $TAZUNADECK_POLKIT_ACTIONS else kPolicyFolder. An elevated copy
// reads neither.
QString LauncherPath();
QString PolicyFolder();

enum class RestartCheck { Ready, NoLauncher, NoPolicy };

// Whether `program` can be restarted elevated: a launcher exists and an
// installed policy names the program (absolute path) and keeps its display.
RestartCheck CheckRestart(const QString& program, const QString& launcher = LauncherPath(),
    const QString& policyFolder = PolicyFolder());

// What the launcher is given: the program's absolute path (mapped by
// Shell::ProgramPath) and `arguments`, nothing else. Only names of places
// may travel here; a process's command line is visible to every user.
QStringList RestartCommand(const QString& program, const QStringList& arguments = {});

// Starts the launcher as a child of `parent`'s process, which must stay
// alive until the child ends: pkexec refuses a caller whose parent has gone,
// and ends its child when its parent dies. Null when it could not be started;
// else a started process owned by `parent`.
QProcess* StartElevated(const QString& program, const QStringList& arguments, QObject* parent,
    const QString& launcher = LauncherPath());

} // namespace platform::Elevation
