// Refunds the customer has been paid whose history row could not be marked
// at the time. They wait in a small file beside settlement.db until their row
// is written, so that no restart offers such a row for refund again: a second
// refund would pay the customer twice.
//
// The file is UTF-8 text, one refund a line: the row's seq_no, a tab, the
// remarks the row is to get. It is always replaced whole (atomically), and
// lines it cannot read are kept as they are.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

class RefundJournal {
public:
    explicit RefundJournal(QString path);

    const QString& Path() const { return path_; }

    // Re-reads the file; refunds held only in memory (their file could not
    // be written) stay.
    void Load();

    // The refunds waiting for their row: seq_no to remarks.
    const std::map<std::int64_t, QString>& Pending() const { return pending_; }
    bool Contains(std::int64_t seqNo) const { return pending_.count(seqNo) > 0; }

    // Adds a refund and writes the file. False when the file could not be
    // written: the refund is then held for this run only.
    bool Add(std::int64_t seqNo, const QString& remarks);
    // Drops refunds whose row is written. False when the file could not be
    // rewritten (they stay in it and are applied again, which is harmless).
    bool Remove(std::int64_t seqNo);

private:
    bool Save() const;

    QString path_;
    std::map<std::int64_t, QString> pending_;
    QStringList unreadable_;
};
