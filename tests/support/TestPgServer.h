// Finds the throwaway PostgreSQL server of the database tests. ctest starts
// one before the first database test (fixture "pg_server", scripts/pg-throwaway
// fixture-start) and describes it in a file of the build folder; a shell that
// already exports PGHOST and VELUMO_TEST_PG=1 names its own server instead.
#pragma once

#include <QString>

namespace testsupport {

// The file the ctest fixture writes: KEY=VALUE lines.
QString PgServerEnvFile();

// Puts the server's PGHOST, PGPORT, PGUSER and PGDATABASE into this process's
// environment. Returns why there is no server to use, or an empty text when
// there is one.
QString UseTestPgServer();

} // namespace testsupport
