// Starting another program and leaving it to run on its own.
//
// The program gets its arguments as a list and is never started through a
// shell, so nothing in an argument can turn into a command.
#pragma once

#include <QString>
#include <QStringList>

namespace platform::Shell {

// The file to run for `program`. A Windows-style name ending in ".exe" stands
// for our own sibling program: the suffix is dropped, and a bare name is
// looked for in the running executable's folder ("Tazuna.exe" ->
// "<folder>/Tazuna", "/opt/x/Tazuna.exe" -> "/opt/x/Tazuna"). Any other name is
// used as it is (a bare one is then found along PATH).
QString ProgramPath(const QString& program);

// Starts `program` (mapped by ProgramPath) detached, with `arguments`, in
// `workingDir` (the current folder when empty). True when the program was
// started; false when it is missing or could not be executed. `pid`, when
// given, receives the started program's process id.
bool Start(const QString& program, const QStringList& arguments = {}, const QString& workingDir = {},
    qint64* pid = nullptr);

} // namespace platform::Shell
