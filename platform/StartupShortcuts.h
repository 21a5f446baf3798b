// Programs started with the user's desktop session: on this platform an XDG
// autostart entry ("<name>.desktop" in $XDG_CONFIG_HOME/autostart, else
// ~/.config/autostart) stands for a shortcut in the Startup folder.
#pragma once

#include <QString>

namespace platform::StartupShortcuts {

// The user's autostart folder (it may not exist yet).
QString Folder();

// The entry file in Folder() for a shortcut named the Windows way:
// "Tazuna.lnk" -> "<folder>/Tazuna.desktop".
QString EntryPath(const QString& shortcutName);

// Writes an autostart entry at `entryPath` that starts `target` with
// `arguments` (one text, split at blanks as a command line would be) in the
// target's folder. The folder is created when missing and the file replaced
// whole. False when it could not be written.
bool CreateShortcut(const QString& target, const QString& entryPath, const QString& description,
    const QString& arguments);

// Removes an entry; a missing one is no error. False only when a present
// entry could not be removed.
bool RemoveShortcut(const QString& entryPath);

// The Exec value of an entry for `target` and `arguments`, quoted and
// escaped as the desktop-entry rules ask, so that blanks, quotes or '%' in a
// path start exactly that file.
QString ExecLine(const QString& target, const QString& arguments);

} // namespace platform::StartupShortcuts
