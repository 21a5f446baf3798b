/*
 * Holds the settlement journal in memory as the entries of two files plus those no file took. Load
 * re-reads both files, and Adopt turns one file's lines into Held entries that keep their raw
 * bytes. GatherEntries rebuilds the combined list and the seq_no index after every change. Add and
 * WriteHeldInMemory append through WriteToAFile, which tries the program folder's file before the
 * state folder's. Remove drops lines by their exact bytes.
 */
#include "store/SettlementJournal.h"

#include "store/JournalFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>
#include <utility>

namespace {

// Uses HOME first, then the effective user's home from the password database, and is empty when
// neither gives one.
QString HomeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    const passwd* user = ::getpwuid(::geteuid());
    return user && user->pw_dir ? QFile::decodeName(user->pw_dir) : QString();
}

journal_file::Content ReadJournalFile(const QString& path, bool underLock)
{
    journal_file::Content content;
    // An edit that changes nothing: the file is read under the lock and left
    // as it is. A folder that is not there holds no journal and no lock.
    if (underLock && QFileInfo(QFileInfo(path).absolutePath()).isDir()
        && journal_file::Modify(path, false, [](QList<QByteArray>&) { return false; }, &content))
        return content;
    return journal_file::Read(path);
}

} // namespace

SettlementJournal::SettlementJournal(QString programFolderFile, QString stateFolderFile)
    : files_{File{std::move(programFolderFile), JournalPlace::ProgramFolder, {}, 0, false},
        File{std::move(stateFolderFile), JournalPlace::StateFolder, {}, 0, false}}
{
}

QString SettlementJournal::StateFolderFile(const QString& programFolder)
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME counts as unset. Without a home folder the path is empty, and Load
    // skips an empty path.
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        const QString home = HomeFolder();
        if (home.isEmpty())
            return QString();
        state = QDir(home).filePath(QStringLiteral(".local/state"));
    }
    // One file per program folder: two installs under one account keep their
    // own histories, and an entry must only ever reach its own.
    const QFileInfo folder(programFolder);
    // canonicalFilePath is empty for a folder that does not exist, so the absolute path is used
    // instead. The first 16 hex digits of its SHA-256 name the file.
    const QString canonical = folder.canonicalFilePath().isEmpty() ? folder.absoluteFilePath() : folder.canonicalFilePath();
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(state).filePath(QStringLiteral("tazunadeck/settlement-") + QString::fromLatin1(key)
        + QStringLiteral(".refunds"));
}

void SettlementJournal::Load(bool underLocks)
{
    for (File& file : files_) {
        const journal_file::Content content =
            file.path.isEmpty() ? journal_file::Content{} : ReadJournalFile(file.path, underLocks);
        // A refused file brings no lines, so Adopt empties its part of the journal.
        if (content.state == journal_file::Content::State::Refused)
            journal_file::WarnOnce(file.path, content.why);
        file.tooLarge = content.tooLarge;
        Adopt(file, content.lines);
    }
    GatherEntries();
}

void SettlementJournal::Adopt(File& file, const QList<QByteArray>& lines)
{
    file.held.clear();
    file.unreadableLines = 0;
    for (const QByteArray& line : lines) {
        const std::optional<JournalEntry> entry = ParseJournalLine(line);
        if (!entry) {
            qWarning("settlement journal %s: line not understood, kept as it is: %s", qPrintable(file.path),
                line.toHex().constData());
            ++file.unreadableLines;
            continue;
        }
        // The raw line is kept so that Remove can match it byte for byte.
        file.held.push_back(Held{*entry, file.place, line});
    }
}

void SettlementJournal::GatherEntries()
{
    // refundsBySeqNo_ and the pointers RefundsOf returns point into entries_. After Load, Add,
    // Remove or WriteHeldInMemory, any earlier pointer is stale.
    entries_.clear();
    for (const File& file : files_)
        entries_.insert(entries_.end(), file.held.begin(), file.held.end());
    entries_.insert(entries_.end(), heldInMemory_.begin(), heldInMemory_.end());
    refundsBySeqNo_.clear();
    // Every kind except Payment is indexed, so both settled and unknown refunds are.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].entry.kind != JournalEntry::Kind::Payment)
            refundsBySeqNo_.emplace(entries_[i].entry.seqNo, i);
}

std::vector<const JournalEntry*> SettlementJournal::RefundsOf(std::int64_t seqNo) const
{
    std::vector<const JournalEntry*> naming;
    const auto [first, last] = refundsBySeqNo_.equal_range(seqNo);
    for (auto it = first; it != last; ++it)
        naming.push_back(&entries_[it->second].entry);
    return naming;
}

JournalPlace SettlementJournal::Add(const JournalEntry& entry)
{
    const QByteArray line = JournalLine(entry);
    const JournalPlace place = WriteToAFile(line);
    if (place == JournalPlace::Nowhere)
        heldInMemory_.push_back(Held{entry, place, line});
    GatherEntries();
    return place;
}

JournalPlace SettlementJournal::WriteToAFile(const QByteArray& line)
{
    for (File& file : files_) {
        journal_file::Content after;
        const bool written = journal_file::Modify(file.path, file.place == JournalPlace::StateFolder,
            [&](QList<QByteArray>& lines) {
                lines.push_back(line);
                return true;
            },
            &after);
        if (written) {
            // The file's lines as written, including what other menus added meanwhile, become its
            // held entries. The first file that takes the line ends the loop.
            Adopt(file, after.lines);
            return file.place;
        }
    }
    return JournalPlace::Nowhere;
}

bool SettlementJournal::Remove(const std::vector<Held>& done)
{
    if (done.empty())
        return true;
    bool allRemoved = true;
    for (const Held& held : done) {
        // Each listed entry removes at most one memory-held entry with equal bytes.
        if (held.place != JournalPlace::Nowhere)
            continue;
        const auto found = std::find_if(heldInMemory_.begin(), heldInMemory_.end(),
            [&](const Held& h) { return h.line == held.line; });
        if (found != heldInMemory_.end())
            heldInMemory_.erase(found);
    }
    for (File& file : files_) {
        // How many of each line go: two equal lines are two entries.
        QHash<QByteArray, int> leaving;
        for (const Held& held : done)
            if (held.place == file.place)
                ++leaving[held.line];
        if (leaving.isEmpty())
            continue;
        journal_file::Content after;
        const bool rewritten = journal_file::Modify(file.path, false,
            [&](QList<QByteArray>& lines) {
                const qsizetype before = lines.size();
                // Each match uses up one count. With line A twice in the file and once in done,
                // leaving[A] is 1, so the first A goes and the second stays.
                lines.removeIf([&](const QByteArray& line) {
                    const auto count = leaving.find(line);
                    if (count == leaving.end() || *count == 0)
                        return false;
                    --*count;
                    return true;
                });
                // When no line was removed, nothing is written.
                return lines.size() != before;
            },
            &after);
        if (rewritten) {
            Adopt(file, after.lines);
        } else {
            qWarning("settlement journal %s not rewritten; its written entries stay in it", qPrintable(file.path));
            allRemoved = false;
        }
    }
    GatherEntries();
    return allRemoved;
}

void SettlementJournal::WriteHeldInMemory()
{
    if (heldInMemory_.empty())
        return;
    // WriteToAFile has already adopted each entry a file takes, so that entry leaves memory.
    heldInMemory_.erase(std::remove_if(heldInMemory_.begin(), heldInMemory_.end(),
                            [this](const Held& held) { return WriteToAFile(held.line) != JournalPlace::Nowhere; }),
        heldInMemory_.end());
    GatherEntries();
}

int SettlementJournal::UnreadableLineCount() const
{
    return files_[0].unreadableLines + files_[1].unreadableLines;
}

QStringList SettlementJournal::TooLargeFiles() const
{
    QStringList paths;
    for (const File& file : files_)
        if (file.tooLarge)
            paths << file.path;
    return paths;
}

QStringList SettlementJournal::Paths() const
{
    return {files_[0].path, files_[1].path};
}
