// One file of the settlement journal as the disk holds it. Several menus may
// share one program folder (two accounts, two sessions), so every change of
// the file is a read-modify-write under an exclusive lock held across both,
// and the file is never reached through a link: someone else who can write
// the folder could point a link at a file of theirs or of the till's.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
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
    // Refused for its size: larger than any journal could grow, so not
    // read at all (memory, and the time the menu takes to start).
    bool tooLarge = false;
};

// Years of entries take a small part of this.
constexpr qint64 kMaxJournalBytes = 16 * 1024 * 1024;

// One cashier action (a refund, a payment, an opening of the history): while
// it lives on a thread, the journal locks taken there share one wait of 2 s
// in all, however many changes the action makes. Nested ones join the
// outermost. Outside any, each lock waits on its own.
class ActionWait {
public:
    ActionWait();
    ~ActionWait();
    ActionWait(const ActionWait&) = delete;
    ActionWait& operator=(const ActionWait&) = delete;

private:
    std::chrono::steady_clock::duration left_{};
    bool outermost_ = false;
};

// Tells the log once per run that the file at `path` is left alone, and why.
void WarnOnce(const QString& path, const QString& why);

// Reads the file without following a link at its path, never more than
// kMaxJournalBytes of it. Needs no lock: the file is only ever replaced whole.
Content Read(const QString& path);

// Reads the file under its lock, lets `edit` change the lines, and writes
// them back before the lock is given up, so that nothing another menu wrote
// meanwhile is lost. `edit` returns false when it changed nothing (nothing is
// written then). False when the lock could not be had in time (see
// ActionWait), the file is refused or could not be written; the file is then
// as it was.
// createFolder: the file's folder may not exist yet (the state folder).
bool Modify(const QString& path, bool createFolder, const std::function<bool(QList<QByteArray>& lines)>& edit,
    Content* after = nullptr);

} // namespace journal_file
