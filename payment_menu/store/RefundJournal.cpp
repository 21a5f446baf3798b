/*
 * Keeps the refund journal as a map from seq_no to remarks, plus the lines it could not parse, and
 * mirrors it to one UTF-8 file. Add re-reads the file before changing it. Every change rewrites
 * the whole file through Save: parsed entries first in seq_no order, then the unparsed lines as
 * they were.
 */
#include "store/RefundJournal.h"

#include "platform/AtomicWrite.h"

#include <QFile>

#include <utility>

namespace {

const QChar kSeparator = u'\t';

} // namespace

RefundJournal::RefundJournal(QString path) : path_(std::move(path)) {}

void RefundJournal::Load()
{
    QFile file(path_);
    // A missing file leaves memory as it is, and so does an unreadable one, which is also logged.
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists())
            qWarning("refund journal %s not readable: %s", qPrintable(path_), qPrintable(file.errorString()));
        return;
    }
    unreadable_.clear();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf(kSeparator);
        bool ok = false;
        // tab > 0 needs a number before the tab. "42\tpaid back" gives 42 with remarks "paid
        // back"; a line with no tab, or one that starts with a tab, stays unreadable.
        const qint64 seqNo = tab > 0 ? line.left(tab).toLongLong(&ok) : 0;
        if (!ok) {
            qWarning("refund journal line not understood, kept as it is: %s", qPrintable(line));
            unreadable_ << line;
            continue;
        }
        // A later line with the same seq_no replaces the earlier one.
        pending_[seqNo] = line.mid(tab + 1);
    }
}

bool RefundJournal::Add(std::int64_t seqNo, const QString& remarks)
{
    Load();
    // A tab or line break would split the line; the remarks are our own
    // text, so this only guards against a change elsewhere.
    QString clean = remarks;
    clean.replace(kSeparator, u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    pending_[seqNo] = clean;
    return Save();
}

bool RefundJournal::Remove(std::int64_t seqNo)
{
    if (!pending_.erase(seqNo))
        return true;
    return Save();
}

bool RefundJournal::Save() const
{
    if (pending_.empty() && unreadable_.isEmpty()) {
        if (!QFile::exists(path_) || QFile::remove(path_))
            return true;
        // An empty file says the same as none.
        return platform::WriteFileAtomically(path_, QByteArray());
    }
    QString text;
    for (const auto& [seqNo, remarks] : pending_)
        text += QString::number(seqNo) + kSeparator + remarks + u'\n';
    for (const QString& line : unreadable_)
        text += line + u'\n';
    if (platform::WriteFileAtomically(path_, text.toUtf8()))
        return true;
    qWarning("refund journal %s not written", qPrintable(path_));
    return false;
}
