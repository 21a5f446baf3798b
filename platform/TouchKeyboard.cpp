#include "platform/TouchKeyboard.h"

#include "platform/Shell.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform::TouchKeyboard {

QString ResolveCommand(const QString& configured)
{
    const QString trimmed = configured.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    const QString fallback = QString::fromLatin1(kDefaultProgram);
    return QStandardPaths::findExecutable(fallback).isEmpty() ? QString() : fallback;
}

bool Show(const QString& configured)
{
    QStringList words = QProcess::splitCommand(ResolveCommand(configured));
    if (words.isEmpty())
        return false;
    const QString program = words.takeFirst();
    return Shell::Start(program, words);
}

} // namespace platform::TouchKeyboard
