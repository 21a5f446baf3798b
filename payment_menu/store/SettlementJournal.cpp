#include "store/SettlementJournal.h"

#include "platform/AtomicWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>
#include <utility>

namespace {

QString HomeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    const passwd* user = ::getpwuid(::geteuid());
    return user && user->pw_dir ? QFile::decodeName(user->pw_dir) : QString();
}

} // namespace

SettlementJournal::SettlementJournal(QString programFolderFile, QString stateFolderFile)
    : files_{File{std::move(programFolderFile), JournalPlace::ProgramFolder, {}, false},
        File{std::move(stateFolderFile), JournalPlace::StateFolder, {}, false}}
{
}

QString SettlementJournal::StateFolderFile(const QString& programFolder)
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        const QString home = HomeFolder();
        if (home.isEmpty())
            return QString();
        state = QDir(home).filePath(QStringLiteral(".local/state"));
    }
    // One file per program folder: two installs under one account keep their
    // own histories, and an entry must only ever reach its own.
    const QFileInfo folder(programFolder);
    const QString canonical = folder.canonicalFilePath().isEmpty() ? folder.absoluteFilePath() : folder.canonicalFilePath();
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(state).filePath(QStringLiteral("tazunadeck/settlement-") + QString::fromLatin1(key)
        + QStringLiteral(".refunds"));
}

void SettlementJournal::Load()
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                       [](const Held& held) { return held.place != JournalPlace::Nowhere; }),
        entries_.end());
    for (File& file : files_)
        LoadFile(file);
}

void SettlementJournal::LoadFile(File& file)
{
    file.lines.clear();
    file.unreadable = false;
    if (file.path.isEmpty())
        return;
    QFile in(file.path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (in.exists()) {
            file.unreadable = true;
            qWarning("settlement journal %s not readable: %s", qPrintable(file.path), qPrintable(in.errorString()));
        }
        return;
    }
    const QList<QByteArray> lines = in.readAll().split('\n');
    for (const QByteArray& bytes : lines) {
        if (bytes.isEmpty() || bytes == "\r")
            continue;
        const std::optional<JournalEntry> entry = ParseJournalLine(bytes);
        if (!entry) {
            qWarning("settlement journal %s: line not understood, kept as it is: %s", qPrintable(file.path),
                bytes.toHex().constData());
            file.lines.push_back(Line{bytes, 0});
            continue;
        }
        const std::uint64_t id = nextId_++;
        file.lines.push_back(Line{bytes, id});
        entries_.push_back(Held{id, *entry, file.place});
    }
}

JournalPlace SettlementJournal::Add(const JournalEntry& entry)
{
    // What another run (or a hand edit) put there since is kept.
    Load();
    const std::uint64_t id = nextId_++;
    for (File& file : files_) {
        if (TryWrite(file, entry, id)) {
            entries_.push_back(Held{id, entry, file.place});
            return file.place;
        }
    }
    entries_.push_back(Held{id, entry, JournalPlace::Nowhere});
    return JournalPlace::Nowhere;
}

bool SettlementJournal::TryWrite(File& file, const JournalEntry& entry, std::uint64_t id)
{
    if (file.path.isEmpty() || file.unreadable)
        return false;
    file.lines.push_back(Line{JournalLine(entry), id});
    if (Save(file))
        return true;
    file.lines.pop_back();
    qWarning("settlement journal %s not written", qPrintable(file.path));
    return false;
}

bool SettlementJournal::Remove(std::uint64_t id)
{
    const auto held = std::find_if(entries_.begin(), entries_.end(), [id](const Held& h) { return h.id == id; });
    if (held == entries_.end())
        return true;
    const JournalPlace place = held->place;
    entries_.erase(held);
    if (place == JournalPlace::Nowhere)
        return true;
    File& file = files_[place == JournalPlace::ProgramFolder ? 0 : 1];
    file.lines.erase(std::remove_if(file.lines.begin(), file.lines.end(), [id](const Line& l) { return l.entryId == id; }),
        file.lines.end());
    if (Save(file))
        return true;
    qWarning("settlement journal %s not rewritten; its written entries stay in it", qPrintable(file.path));
    return false;
}

void SettlementJournal::WriteHeldInMemory()
{
    for (Held& held : entries_) {
        if (held.place != JournalPlace::Nowhere)
            continue;
        for (File& file : files_) {
            if (TryWrite(file, held.entry, held.id)) {
                held.place = file.place;
                break;
            }
        }
    }
}

bool SettlementJournal::Save(const File& file) const
{
    QByteArray text;
    for (const Line& line : file.lines)
        text += line.bytes + '\n';
    if (text.isEmpty()) {
        if (!QFile::exists(file.path) || QFile::remove(file.path))
            return true;
        // An empty file says the same as none.
        return platform::WriteFileAtomically(file.path, QByteArray());
    }
    platform::AtomicWriteOptions options;
    // The state folder may not exist yet; the program folder always does.
    options.createFolder = file.place == JournalPlace::StateFolder;
    return platform::WriteFileAtomically(file.path, text, options);
}

int SettlementJournal::UnreadableLineCount() const
{
    int count = 0;
    for (const File& file : files_)
        count += static_cast<int>(std::count_if(file.lines.begin(), file.lines.end(), [](const Line& l) { return l.entryId == 0; }));
    return count;
}

QStringList SettlementJournal::Paths() const
{
    return {files_[0].path, files_[1].path};
}
