#pragma once

// The version of this build of the library, as its file version.
const char* VelumoVersionString();
