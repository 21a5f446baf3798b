// Administrator rights: the test, and the restart of a program with them.
#pragma once

#include <QString>
#include <QStringList>

namespace platform::Elevation {

// True when the process runs with the effective user id 0.
bool IsAdministrator();

// Starts `program` (mapped by Shell::ProgramPath, then made absolute) again
// with administrator rights through `launcher` (pkexec, which asks for the
// administrator's consent), detached and without a shell. The display the
// caller uses is handed on, since pkexec clears the environment. True when the
// launcher was started; whether the restart was allowed is not known here.
// Where the desktop's authorisation rules for pkexec lie.
inline const QString kPolicyFolder = QStringLiteral("/usr/share/polkit-1/actions");

// What RestartElevated hands to the launcher. When an installed policy in
// `policyFolder` names the program (and keeps the display for it), the
// program's absolute path and `arguments`, so the desktop shows the
// policy's own message; else /usr/bin/env with the display variables ahead
// of them, which works without any policy. Only names of places travel
// here; a process's command line is visible to every user.
QStringList RestartCommand(const QString& program, const QStringList& arguments = {},
    const QString& policyFolder = kPolicyFolder);

bool RestartElevated(const QString& program, const QStringList& arguments = {},
                     const QString& launcher = QStringLiteral("pkexec"));

} // namespace platform::Elevation
