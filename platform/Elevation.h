// Administrator rights: the test, and a program started with them through
// pkexec for a caller that itself stays as it is.
#pragma once

#include <QString>

class QObject;
class QProcess;

namespace platform::Elevation {

// True when the process runs with the effective user id 0.
bool IsAdministrator();

enum class LaunchCheck { Ready, NoLauncher, NoPolicy, NoProgram };

// Whether `program` (an absolute path) can be started with administrator
// rights: the launcher (pkexec) is there, a policy in `policyFolder` (where
// the desktop's authorisation rules for pkexec lie) names the program, and
// the program is there.
LaunchCheck CheckLaunch(const QString& program, const QString& launcher, const QString& policyFolder);

// Starts the launcher for `program` and no argument, as a child of
// `parent`'s process, with standard input, output and error as pipes to the
// caller (an administrator's prompt is the desktop's own window). Null when
// it could not be started; else a started process owned by `parent`.
QProcess* StartElevated(const QString& program, QObject* parent, const QString& launcher);

} // namespace platform::Elevation
