// File version information. Our own binaries carry a version stamp (see
// VELUMO_DECLARE_FILE_VERSION); any other file carries none and reads as "".
#pragma once

#include <QString>

namespace platform::Version {

// The "FileVersion" text stamped into the file, or "" when it has none or
// cannot be read.
QString FileVersion(const QString& path);

} // namespace platform::Version

#define VELUMO_FILE_VERSION_MARKER "\x01" "FileVersion="

// Put once into a binary (a .cpp of the executable or library) to stamp it.
#define VELUMO_DECLARE_FILE_VERSION(versionText)                                               \
    extern "C" __attribute__((used, visibility("hidden"))) const char velumo_file_version_stamp[] = \
        VELUMO_FILE_VERSION_MARKER versionText
