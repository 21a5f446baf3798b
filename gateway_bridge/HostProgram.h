// The program that loaded the library. Its file name tells whether the host
// is the POS program, which gets settlement rows in its database.
#pragma once

#include <QString>

// Full path of the running executable.
QString HostProgramPath();
// Tests stand in another host; an empty path restores the real one.
void SetHostProgramPathForTesting(const QString& path);

// True when the file-name part of `path`, upper-cased, contains "MVTOUCH".
bool IsPosHostProgram(const QString& path);
