// The process-wide register of named PostgreSQL connection definitions.
//
// Definitions live in an ini file, one section per definition name:
//
//   [MVPOS]
//   Server=192.168.0.10      host name, address, or an absolute socket folder
//   Port=5432                optional
//   Database=mvpos
//   User_Name=pos
//   Password=secret          optional: without it libpq reads ~/.pgpass or PGPASSFILE
//   LoginTimeout=5           optional, seconds, 2..60
//
// A definition is read from the file at its first look-up and kept until
// Close() or until another file is named.
#pragma once

#include "platform/PgConnection.h"

#include <QString>

#include <map>
#include <mutex>
#include <optional>

namespace platform {

class PgConnectionManager {
public:
    static PgConnectionManager& Instance();

    // Naming another file drops the definitions read from the old one.
    void SetDefinitionsFile(const QString& path);
    QString DefinitionsFile() const;

    // The definition of that name (compared without regard to case), or none
    // when the file or the section is missing.
    std::optional<PgConnectionParams> FindDefinition(const QString& name);

    // Releases the loaded definitions; the next look-up reads the file again.
    void Close();
    bool Active() const; // some definition is loaded

private:
    PgConnectionManager() = default;

    mutable std::mutex mutex_;
    QString file_;
    std::map<QString, PgConnectionParams> definitions_; // keyed by upper-cased name
};

} // namespace platform
