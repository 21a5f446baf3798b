// Where the library's log files go.
#pragma once

#include <QString>

// The POS install folder: INSTALLDIR under HKLM SOFTWARE\MORVANE\MVPOS.
// "." when the registry cannot be read; empty when the value is missing.
QString ReadInstallDir();

// A name with a folder part is used as it is. A bare name goes to the "LOG"
// folder of the POS install folder, created when missing, or to the current
// directory when that folder cannot be created.
QString ResolveLogPath(const QString& fileName);
