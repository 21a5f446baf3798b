// Starting the outside receipt program. It takes the receipt by its stamp and
// does the printing (and any clean-up) on its own; nobody waits for it.
#pragma once

#include <QString>

// Starts the receipt program from the program folder with one argument.
// False when it could not be started.
bool StartReceiptProgram(const QString& programFolder, const QString& argument);
