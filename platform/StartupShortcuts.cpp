/*
 * Builds XDG autostart entries that stand for startup shortcuts. Folder picks the autostart
 * directory, EntryPath maps a shortcut name to a ".desktop" file in it, and CreateShortcut writes
 * the entry text atomically. The Exec value is escaped in two layers: ExecWord quotes each word
 * for the launcher, then EntryValue escapes the whole value as entry syntax.
 */
#include "platform/StartupShortcuts.h"

#include "platform/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace platform::StartupShortcuts {

namespace {

// One word of the Exec line: quoted when it holds anything the launcher
// would read as syntax, '%' doubled since it introduces a field code.
QString ExecWord(const QString& word)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty word is quoted so it still counts as one argument ("").
    bool quote = word.isEmpty();
    for (const QChar c : word)
        quote = quote || reserved.contains(c);
    QString out;
    for (const QChar c : word) {
        // Inside quotes only these four characters take a backslash; an unquoted word holds none
        // of them, since each is in `reserved`.
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\';
        out += c;
        if (c == u'%')
            out += u'%';
    }
    // Example: "a b%" becomes "\"a b%%\"", which is quoted for the blank, with the '%' doubled.
    return quote ? u'"' + out + u'"' : out;
}

// Desktop-entry values take a backslash as an escape of their own, on top of
// the Exec quoting; a line break would end the value.
QString EntryValue(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QString Folder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored just like an unset one.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir(config).filePath(QStringLiteral("autostart"));
}

QString EntryPath(const QString& shortcutName)
{
    QString name = shortcutName;
    // Case-insensitive, so "Tazuna.LNK" also gives "Tazuna".
    if (name.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive))
        name.chop(4);
    return QDir(Folder()).filePath(name + QStringLiteral(".desktop"));
}

QString ExecLine(const QString& target, const QString& arguments)
{
    QStringList words{ExecWord(target)};
    // Double quotes in `arguments` group words, and each word is then re-quoted on its own.
    for (const QString& argument : QProcess::splitCommand(arguments))
        words << ExecWord(argument);
    return words.join(u' ');
}

bool CreateShortcut(const QString& target, const QString& entryPath, const QString& description,
    const QString& arguments)
{
    const QFileInfo targetInfo(target);
    // The entry's file name without ".desktop" becomes its Name, so "/x/Tazuna.desktop" gives
    // "Tazuna".
    const QString name = QFileInfo(entryPath).completeBaseName();
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.0\n");
    text += QStringLiteral("Name=") + EntryValue(name) + u'\n';
    if (!description.isEmpty())
        text += QStringLiteral("Comment=") + EntryValue(description) + u'\n';
    // A backslash in a quoted path becomes "\\" from ExecWord, then "\\\\" from EntryValue.
    text += QStringLiteral("Exec=") + EntryValue(ExecLine(target, arguments)) + u'\n';
    text += QStringLiteral("Path=") + EntryValue(targetInfo.absolutePath()) + u'\n';
    text += QStringLiteral("Icon=") + EntryValue(targetInfo.absoluteFilePath()) + u'\n';
    text += QStringLiteral("Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n");
    AtomicWriteOptions options;
    options.createFolder = true;
    options.newFileMode = 0644;
    return WriteFileAtomically(entryPath, text.toUtf8(), options);
}

bool RemoveShortcut(const QString& entryPath)
{
    QFile entry(entryPath);
    // An absent entry counts as removed.
    return !entry.exists() || entry.remove();
}

} // namespace platform::StartupShortcuts
