// One file of the settlement journal as the disk holds it. Several menus may
// share one program folder (two accounts, two sessions), so every change of
// the file is a read-modify-write under an exclusive lock held across both,
// and the file is never reached through a link: someone else who can write
// the folder could point a link at a file of theirs or of the till's.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace journal_file {

struct Content {
    enum class State {
        Missing, // no file: an empty journal
        Read,    // lines holds what the file says
        Refused, // a link, not a plain file, or not readable: never written
    };
    State state = State::Missing;
    // The file's lines without their line breaks; blank lines left out.
    QList<QByteArray> lines;
    // Why it was refused, for the log.
    QString why;
};

// Reads the file without following a link at its path. Needs no lock: the
// file is only ever replaced whole.
Content Read(const QString& path);

// Reads the file under its lock, lets `edit` change the lines, and writes
// them back before the lock is given up, so that nothing another menu wrote
// meanwhile is lost. `edit` returns false when it changed nothing (nothing is
// written then). False when the lock could not be had, the file is refused or
// could not be written; the file is then as it was.
// createFolder: the file's folder may not exist yet (the state folder).
bool Modify(const QString& path, bool createFolder, const std::function<bool(QList<QByteArray>& lines)>& edit,
    Content* after = nullptr);

} // namespace journal_file
