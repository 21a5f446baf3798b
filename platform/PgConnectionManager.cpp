/*
 * Keeps the process's named connection parameters in a map guarded by one mutex: FindDefinition
 * reads an ini section on the first look-up of its name and answers later look-ups from the map.
 * Naming another file or calling Close empties the map, so the next look-up reads the file again.
 */
#include "platform/PgConnectionManager.h"

#include "platform/IniFile.h"

#include <algorithm>

namespace platform {

namespace {

constexpr int kDefaultLoginTimeout = 5;

PgConnectionParams ReadDefinition(const IniFile& ini, const QString& section)
{
    PgConnectionParams p;
    p.host = ini.ReadString(section, QStringLiteral("Server"), QString()).trimmed();
    // A negative port becomes 0, which PgConnectionParams takes as libpq's default.
    p.port = std::max(0, ini.ReadInteger(section, QStringLiteral("Port"), 0));
    p.database = ini.ReadString(section, QStringLiteral("Database"), QString());
    p.user = ini.ReadString(section, QStringLiteral("User_Name"), QString());
    p.password = ini.ReadString(section, QStringLiteral("Password"), QString());
    // A missing LoginTimeout gives 5; any other value is held to 2..60, so 0 becomes 2 and 300
    // becomes 60.
    p.connectTimeoutSeconds =
        std::clamp(ini.ReadInteger(section, QStringLiteral("LoginTimeout"), kDefaultLoginTimeout), 2, 60);
    return p;
}

} // namespace

PgConnectionManager& PgConnectionManager::Instance()
{
    static PgConnectionManager manager;
    return manager;
}

void PgConnectionManager::SetDefinitionsFile(const QString& path)
{
    std::lock_guard lock(mutex_);
    if (path == file_)
        return;
    file_ = path;
    definitions_.clear();
}

QString PgConnectionManager::DefinitionsFile() const
{
    std::lock_guard lock(mutex_);
    return file_;
}

std::optional<PgConnectionParams> PgConnectionManager::FindDefinition(const QString& name)
{
    std::lock_guard lock(mutex_);
    const QString key = name.toUpper();
    if (auto it = definitions_.find(key); it != definitions_.end())
        return it->second;
    // Misses are not stored, so a section added to the file later is found by the next look-up.
    if (file_.isEmpty() || name.isEmpty())
        return std::nullopt;
    const IniFile ini(file_);
    if (!ini.SectionExists(name))
        return std::nullopt;
    PgConnectionParams p = ReadDefinition(ini, name);
    definitions_.emplace(key, p);
    return p;
}

void PgConnectionManager::Close()
{
    std::lock_guard lock(mutex_);
    definitions_.clear();
}

bool PgConnectionManager::Active() const
{
    std::lock_guard lock(mutex_);
    return !definitions_.empty();
}

} // namespace platform
