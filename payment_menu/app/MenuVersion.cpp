/*
 * Returns the build's version text, which is also declared as the file version.
 */
#include "app/MenuVersion.h"

#include "platform/Version.h"

VELUMO_DECLARE_FILE_VERSION(TAZUNADECK_VERSION);

const char* MenuVersionString()
{
    return TAZUNADECK_VERSION;
}
