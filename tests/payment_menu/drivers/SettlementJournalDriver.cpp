// A menu of its own on a program folder, for tests of several menus sharing
// one settlement journal: it keeps settled payments in the journal or writes
// what the journal holds into the history, as a menu does when the history
// file refuses a row and at every start.
//   settlement_journal_driver <folder> add <tag> <count>
//       journals <count> payments, each of its own (staff "<tag>-<n>");
//       exit status 1 when any of them was kept nowhere but in memory
//   settlement_journal_driver <folder> apply
//       writes the journal into the history once, as a menu does at start
//       (making the history file when there is none)
//   settlement_journal_driver <folder> apply-when <file>
//       says "ready" once it has opened the history, then writes the journal
//       into it once, as soon as <file> exists (so that two menus start on it
//       together)
//   settlement_journal_driver <folder> apply-until <file>
//       does so again and again until <file> exists
//   settlement_journal_driver <folder> refund <seq_no>
//       journals a settled refund of the row, as a menu does whose history
//       row could not be written
//   settlement_journal_driver <folder> mark <seq_no>
//       journals the row's refund as one of unknown outcome
//   settlement_journal_driver <folder> refund-slowly <seq_no> <ms>
//       journals the settled refund while holding the journal's lock <ms>
//       longer: says "locked" once it holds it
//   settlement_journal_driver <folder> refund-row-slowly <seq_no> <ms> <remarks>
//       writes a refund into the paid row itself, as a menu does whose row
//       can be written, holding the history file's write lock <ms> longer
//       before it commits: says "locked" once the change is made
// Exit status 1 when the row is not in the history or the journal could not
// be written; 2 for a wrong command line.
#include "store/JournalFile.h"
#include "store/Td_settlement.h"

#include "platform/DateFormat.h"
#include "platform/SqliteDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

namespace {

SettlementRow Payment(const QString& tag, int n)
{
    SettlementRow row;
    row.type = stWeChatPay;
    row.date = QStringLiteral("2022/11/24 12:34:56");
    row.yen = QString::number(100 + n);
    row.staff = tag + u'-' + QString::number(n);
    return row;
}

QString RefundedNow()
{
    return QStringLiteral("返金日：") + platform::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), platform::Now());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    Td_settlement store(args[1]);
    const QString& command = args[2];
    if (command == QLatin1String("add") && args.size() == 5) {
        int keptNowhere = 0;
        for (int n = 0; n < args[4].toInt(); ++n)
            if (store.JournalPayment(Payment(args[3], n)) == JournalPlace::Nowhere)
                ++keptNowhere;
        std::printf("kept nowhere: %d\n", keptNowhere);
        return keptNowhere == 0 ? 0 : 1;
    }
    if (command == QLatin1String("apply") && args.size() == 3) {
        store.EnsureSchema();
        const Td_settlement::JournalReport report = store.ApplyJournal();
        return report.unmatched.empty() && report.unreadableLines == 0 ? 0 : 1;
    }
    if (command == QLatin1String("apply-when") && args.size() == 4) {
        store.FDConn();
        std::printf("ready\n");
        std::fflush(stdout);
        while (!QFile::exists(args[3]))
            QThread::usleep(200);
        store.ApplyJournal();
        return 0;
    }
    if (command == QLatin1String("apply-until") && args.size() == 4) {
        do
            store.ApplyJournal();
        while (!QFile::exists(args[3]));
        return 0;
    }
    if ((command == QLatin1String("refund") || command == QLatin1String("mark")) && args.size() == 4) {
        const std::optional<StoredSettlement> stored = store.SelectSettlement(args[3].toLongLong());
        if (!stored)
            return 1;
        const JournalPlace place = command == QLatin1String("refund") ? store.JournalRefund(*stored, RefundedNow())
                                                                      : store.MarkRefundUnknown(*stored, RefundedNow());
        return place == JournalPlace::ProgramFolder ? 0 : 1;
    }
    if (command == QLatin1String("refund-slowly") && args.size() == 5) {
        const std::optional<StoredSettlement> stored = store.SelectSettlement(args[3].toLongLong());
        if (!stored)
            return 1;
        const bool written = journal_file::Modify(store.JournalPaths()[0], false, [&](QList<QByteArray>& lines) {
            std::printf("locked\n");
            std::fflush(stdout);
            QThread::msleep(args[4].toULong());
            lines.push_back(JournalLine(JournalEntry::Refund(*stored, RefundedNow())));
            return true;
        });
        return written ? 0 : 1;
    }
    if (command == QLatin1String("refund-row-slowly") && args.size() == 6) {
        platform::SqliteDatabase& db = store.FDConn();
        db.Execute(QStringLiteral("begin immediate"));
        auto update = db.Prepare(QStringLiteral(
            "update settlement set status=:status ,remarks=:remarks where seq_no=:seq_no and status=:paid;"));
        update.BindInt(":status", ssRefunded)
            .BindText(":remarks", args[5])
            .BindInt64(":seq_no", args[3].toLongLong())
            .BindInt(":paid", ssPaid);
        update.Execute();
        if (db.Changes() != 1)
            return 1;
        std::printf("locked\n");
        std::fflush(stdout);
        QThread::msleep(args[4].toULong());
        db.Execute(QStringLiteral("commit"));
        return 0;
    }
    return 2;
}
