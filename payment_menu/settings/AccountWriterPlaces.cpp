/*
 * Gives the launcher, policy folder and writer paths as fixed when the program was built.
 */
#include "settings/AccountWriterPlaces.h"

#ifdef TAZUNADECK_STAND_INS
#include <QtGlobal>

namespace {

QString StandInOr(const char* variable, const QString& installed)
{
    const QString standIn = qEnvironmentVariable(variable);
    return standIn.isEmpty() ? installed : standIn;
}

} // namespace
#endif

AccountWriterPlaces FindAccountWriterPlaces()
{
    const AccountWriterPlaces installed{QStringLiteral("/usr/bin/pkexec"), QStringLiteral(POLKIT_ACTIONS_FOLDER),
        QStringLiteral(TAZUNADECK_ACCOUNT_WRITER)};
#ifdef TAZUNADECK_STAND_INS
    // When built with TAZUNADECK_STAND_INS, each path comes from its environment variable if that
    // is set and not empty, and otherwise from the built-in path.
    return AccountWriterPlaces{StandInOr("TAZUNADECK_PKEXEC", installed.launcher),
        StandInOr("TAZUNADECK_POLKIT_ACTIONS", installed.policyFolder),
        StandInOr("TAZUNADECK_ACCOUNT_WRITER", installed.writer)};
#else
    return installed;
#endif
}
