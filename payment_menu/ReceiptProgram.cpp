#include "ReceiptProgram.h"

#include <QDir>
#include <QProcess>

bool StartReceiptProgram(const QString& programFolder, const QString& argument)
{
    // Started directly with an argument list, never through a shell: the
    // argument holds a trailing blank the program expects as it is.
    const QString program = QDir(programFolder).filePath(QStringLiteral("Prentova"));
    return QProcess::startDetached(program, {argument});
}
