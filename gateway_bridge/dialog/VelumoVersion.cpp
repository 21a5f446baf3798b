/*
 * Stamps the build's version into the file and returns it as text.
 */
#include "dialog/VelumoVersion.h"

#include "platform/Version.h"

VELUMO_DECLARE_FILE_VERSION(VELUMO_VERSION);

const char* VelumoVersionString()
{
    return VELUMO_VERSION;
}
