// Settled money whose history row could not be written at the time: refunds
// the customer has been paid whose row could not be marked, and payments taken
// whose row could not be added. Each waits here until the store can write it,
// so that no restart offers a refunded row again (a second refund would pay
// out twice) and no sale drops out of the history.
//
// Two files hold the journal: settlement.refunds beside settlement.db, and,
// for when the program folder cannot be written (read-only, disk full), one in
// the till's own state folder ($XDG_STATE_HOME, else ~/.local/state, in
// "tazunadeck", named after the program folder so that two installs never
// share it). An entry goes to the first that takes it; both are read whenever
// the journal is. Any number of menus may share the files: each change is
// made under the file's lock on what the file holds at that moment (see
// JournalFile.h), and the file is replaced whole (atomically). A line that
// cannot be read is kept byte for byte, in its place. A file that cannot be
// read, one larger than any journal, or a link at a file's path, is never
// written.
#pragma once

#include "store/JournalEntry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

enum class JournalPlace {
    ProgramFolder, // settlement.refunds beside settlement.db
    StateFolder,   // the till's own state folder
    Nowhere,       // held for this run only: no file could take it
};

class SettlementJournal {
public:
    // programFolderFile: settlement.refunds beside settlement.db;
    // stateFolderFile: the journal in the state folder (see StateFolderFile).
    SettlementJournal(QString programFolderFile, QString stateFolderFile);

    // The state folder's journal of the program in programFolder.
    static QString StateFolderFile(const QString& programFolder);

    struct Held {
        JournalEntry entry;
        JournalPlace place;
        QByteArray line; // as its file holds it
    };

    // Reads both files anew; entries held in memory only stay. underLocks:
    // each file is read under its lock, so that a change another menu is
    // making at this moment is waited for instead of missed (a decision on a
    // row reads so); a lock not had leaves the file read as it stands.
    void Load(bool underLocks = false);
    const std::vector<Held>& Entries() const { return entries_; }
    // The refund entries (settled or unknown) that name row seqNo: looked up
    // for every row the history lists, so not by going through them all.
    std::vector<const JournalEntry*> RefundsOf(std::int64_t seqNo) const;

    // Writes the entry to the first file that takes it; Nowhere when neither
    // did (it is then held for this run only).
    JournalPlace Add(const JournalEntry& entry);
    // Drops entries (as Entries() listed them) whose rows are written: each
    // file is read again under its lock and loses only these lines, one each,
    // so that what another menu added meanwhile stays. False when a file
    // could not be rewritten: its entries come back with the next Load, which
    // is harmless, since an entry already written is recognised as such.
    bool Remove(const std::vector<Held>& done);
    // Writes entries held in memory only to a file that takes them now.
    void WriteHeldInMemory();

    // Lines of either file that hold no entry.
    int UnreadableLineCount() const;
    // The files the last Load left unread for their size (kept as they are,
    // never written; entries go to the other file).
    QStringList TooLargeFiles() const;
    QStringList Paths() const;

private:
    struct File {
        QString path;
        JournalPlace place;
        std::vector<Held> held;
        // Lines of the file as last read that hold no entry.
        int unreadableLines = 0;
        // Not read at the last Load: larger than any journal.
        bool tooLarge = false;
    };

    // Takes what a file holds now as its part of the journal.
    void Adopt(File& file, const QList<QByteArray>& lines);
    JournalPlace WriteToAFile(const QByteArray& line);
    void GatherEntries();

    std::array<File, 2> files_;
    std::vector<Held> heldInMemory_;
    // Both files' entries in file order, then those held in memory.
    std::vector<Held> entries_;
    // Index into entries_ of the refund entries, by the row they name.
    std::unordered_multimap<std::int64_t, size_t> refundsBySeqNo_;
};
