// Where the menu finds what has the account store's writer run as root:
// pkexec, the folder of the policies that name the programs it may start,
// and the writer. The installed program takes all three as they were fixed
// when it was built: nothing the till's account sets (its PATH, its
// environment) chooses the program that asks for an administrator's
// password. Only the tests' build of the menu takes stand-ins for them from
// TAZUNADECK_PKEXEC, TAZUNADECK_POLKIT_ACTIONS and TAZUNADECK_ACCOUNT_WRITER.
#pragma once

#include <QString>

struct AccountWriterPlaces {
    QString launcher;
    QString policyFolder;
    QString writer;
};

AccountWriterPlaces FindAccountWriterPlaces();
