/*
 * Locates the PostgreSQL server for the database tests and exports its connection settings once
 * per process. A shell that already exports VELUMO_TEST_PG=1 and a non-empty PGHOST is used as it
 * is. Otherwise the fixture's KEY=VALUE file is read. The file must carry no unavailability note,
 * must name a server, and a socket folder it names must still exist. Its values are then copied
 * into the environment.
 */
#include "TestPgServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace testsupport {

namespace {

// Each line is split at its first '='. Lines without one, or that start with one, are skipped.
// Only the value is trimmed, so "PGPORT=5433\r" gives PGPORT → "5433".
QHash<QString, QString> ReadValues(QFile& file)
{
    QHash<QString, QString> values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)).trimmed());
    }
    return values;
}

bool EnvironmentNamesServer()
{
    return qEnvironmentVariable("VELUMO_TEST_PG") == u"1" && !qEnvironmentVariable("PGHOST").isEmpty();
}

QString FindServer()
{
    if (EnvironmentNamesServer())
        return QString();

    QFile file(PgServerEnvFile());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no PostgreSQL test server: ctest starts one for the database tests (fixture pg_server); "
                              "to run this binary by hand, eval \"$(scripts/pg-throwaway start)\" first");
    const QHash<QString, QString> values = ReadValues(file);
    if (values.contains(QStringLiteral("VELUMO_PG_UNAVAILABLE")))
        return QStringLiteral("the PostgreSQL test server could not be started: ") + values.value(QStringLiteral("VELUMO_PG_UNAVAILABLE"));
    const QString host = values.value(QStringLiteral("PGHOST"));
    if (values.value(QStringLiteral("VELUMO_TEST_PG")) != u"1" || host.isEmpty())
        return QStringLiteral("%1 names no PostgreSQL server").arg(file.fileName());
    // A file left by a run that was killed before its clean-up names a
    // server that is gone.
    if (host.startsWith(u'/') && !QFileInfo(host).isDir())
        return QStringLiteral("the PostgreSQL server named in %1 is gone (%2)").arg(file.fileName(), host);

    // Only non-empty values are exported, and each one replaces what the process already had.
    for (const char* key : {"PGHOST", "PGPORT", "PGUSER", "PGDATABASE", "VELUMO_TEST_PG"}) {
        const QString value = values.value(QLatin1String(key));
        if (!value.isEmpty())
            qputenv(key, value.toLocal8Bit());
    }
    return QString();
}

} // namespace

QString PgServerEnvFile()
{
    return QStringLiteral(TEST_BINARY_DIR "/tests/pg-server.env");
}

// The function-local static runs FindServer only on the first call. Later calls return that same
// result even if the file changes meanwhile.
QString UseTestPgServer()
{
    // Once per process: the environment is then set for every later test.
    static const QString unavailable = FindServer();
    return unavailable;
}

} // namespace testsupport
