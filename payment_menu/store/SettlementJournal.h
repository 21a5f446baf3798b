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
// the journal is. Each file is always replaced whole (atomically); a line that
// cannot be read is kept byte for byte, in its place.
#pragma once

#include "store/JournalEntry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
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
        std::uint64_t id;
        JournalEntry entry;
        JournalPlace place;
    };

    // Reads both files anew; entries held in memory only stay.
    void Load();
    const std::vector<Held>& Entries() const { return entries_; }

    // Writes the entry to the first file that takes it; Nowhere when neither
    // did (it is then held for this run only).
    JournalPlace Add(const JournalEntry& entry);
    // Drops an entry whose row is written. False when its file could not be
    // rewritten: the entry comes back with the next Load, which is harmless,
    // since an entry already written is recognised as such.
    bool Remove(std::uint64_t id);
    // Writes entries held in memory only to a file that takes them now.
    void WriteHeldInMemory();

    // Lines of either file that hold no entry.
    int UnreadableLineCount() const;
    QStringList Paths() const;

private:
    struct Line {
        QByteArray bytes;          // as in the file, without its line break
        std::uint64_t entryId = 0; // 0: a line that could not be read
    };
    struct File {
        QString path;
        JournalPlace place;
        std::vector<Line> lines;
        // The file is there but could not be read: it is never written, so
        // that what it holds is not overwritten.
        bool unreadable = false;
    };

    void LoadFile(File& file);
    bool TryWrite(File& file, const JournalEntry& entry, std::uint64_t id);
    bool Save(const File& file) const;

    std::array<File, 2> files_;
    std::vector<Held> entries_;
    std::uint64_t nextId_ = 1;
};
