#include "receipts/ReceiptProgram.h"

#include "platform/Shell.h"

#include <QDir>

bool StartReceiptProgram(const QString& programFolder, const QString& argument)
{
    // An argument list, never a shell: the argument's trailing blank reaches
    // the program as it is.
    return platform::Shell::Start(QDir(programFolder).filePath(QStringLiteral("Prentova.exe")), {argument});
}
