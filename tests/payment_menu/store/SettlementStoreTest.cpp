#include "fixtures/ProgramFolderFixture.h"
#include "store/JournalFile.h"
#include "store/Td_settlement.h"

#include "Unprivileged.h"

#include "platform/SqliteDatabase.h"
#include "platform/Thread.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <thread>

namespace {

const char kVersionSql[] = "CREATE TABLE version (version text)";
const char kSettlementSql[] =
    "CREATE TABLE settlement (seq_no INTEGER PRIMARY KEY AUTOINCREMENT,settlement_type INTEGER,"
    "settlement_date TEXT,tracking_id TEXT,amount_yen TEXT,amount_base TEXT, currency_rate TEXT,"
    "status INTEGER,staff TEXT,remarks TEXT,coordinated BOOL)";

SettlementRow Row(int type, const QString& date, const QString& staff = QString())
{
    SettlementRow row;
    row.type = type;
    row.date = date;
    row.tracking = type == stAlipay ? QStringLiteral("202211241234") : QString();
    row.yen = QStringLiteral("1200");
    row.status = ssPaid;
    row.staff = staff;
    return row;
}

class SettlementStoreTest : public ProgramFolderFixture {
protected:
    // What is in the file, read over a connection of its own.
    QStringList Query(const QString& sql, const char* column)
    {
        platform::SqliteDatabase db;
        db.Open(File("settlement.db"));
        auto q = db.Prepare(sql);
        QStringList values;
        while (q.Next())
            values << q.Text(column);
        return values;
    }
    QStringList Schema()
    {
        return Query(QStringLiteral("select sql from sqlite_master where type='table' and name<>'sqlite_sequence' order by name"),
            "sql");
    }
};

} // namespace

TEST_F(SettlementStoreTest, FreshFileGetsBothTablesAndTheVersionRow)
{
    {
        Td_settlement store(folder_);
        store.EnsureSchema();
        EXPECT_EQ(store.DatabasePath(), File("settlement.db"));
    }
    EXPECT_EQ(Schema(), (QStringList{kSettlementSql, kVersionSql}));
    EXPECT_EQ(Query(QStringLiteral("select version from version"), "version"), QStringList{"1.0.0"});
}

TEST_F(SettlementStoreTest, ExistingFileIsUsedAsItIs)
{
    {
        Td_settlement first(folder_);
        first.EnsureSchema();
        ASSERT_EQ(first.InsertSettlement(Row(stAlipay, QStringLiteral("2022/11/24 12:34:56"))), 0);
    }
    Td_settlement second(folder_);
    second.EnsureSchema();
    EXPECT_EQ(Query(QStringLiteral("select version from version"), "version"), QStringList{"1.0.0"});
    EXPECT_EQ(second.SelectHistory(0, QString()).size(), 1u);
}

TEST_F(SettlementStoreTest, MissingHistoryTableIsCreatedBesideAReadableVersion)
{
    {
        platform::SqliteDatabase db;
        db.Open(File("settlement.db"));
        db.Execute(QStringLiteral("create table version (version text); insert into version values ('0.9');"));
    }
    Td_settlement store(folder_);
    store.EnsureSchema();
    EXPECT_EQ(Query(QStringLiteral("select version from version"), "version"), QStringList{"0.9"});
    EXPECT_EQ(store.InsertSettlement(Row(stWeChatPay, QStringLiteral("2022/11/24 12:34:56"))), 0);
}

TEST_F(SettlementStoreTest, DamagedFileIsReportedAndNeverReplaced)
{
    const QByteArray garbage(8192, 'x');
    WriteFile("settlement.db", garbage);
    Td_settlement store(folder_);
    EXPECT_THROW(store.EnsureSchema(), platform::SqliteError);
    EXPECT_EQ(store.InsertSettlement(Row(stAlipay, QStringLiteral("2022/11/24 12:34:56"))), -1);
    EXPECT_FALSE(store.LastError().isEmpty());
    EXPECT_EQ(ReadFile(File("settlement.db")), garbage);
}

TEST_F(SettlementStoreTest, RowsAreStoredExactlyAsGiven)
{
    Td_settlement store(folder_);
    store.EnsureSchema();
    SettlementRow bitcoin = Row(stBitcoin, QStringLiteral("2022/11/24 12:34:56"), QStringLiteral("山田\u3000太郎"));
    bitcoin.tracking = QStringLiteral("pay_'x'");
    bitcoin.base = QStringLiteral("0.00012345");
    bitcoin.rate = QStringLiteral("2,900,000");
    const SettlementRow rows[] = {
        Row(stAlipay, QStringLiteral("2022/11/24 12:34:56"), QStringLiteral("O'Neil")),
        Row(stWeChatPay, QStringLiteral("2022/11/24 12:34:56"), QStringLiteral("'); drop table settlement; --")),
        bitcoin,
    };
    for (const SettlementRow& row : rows)
        ASSERT_EQ(store.InsertSettlement(row), 0) << store.LastError().toStdString();

    const std::vector<StoredSettlement> stored = store.SelectHistory(0, QString());
    ASSERT_EQ(stored.size(), 3u);
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].seqNo, static_cast<std::int64_t>(i + 1)) << "same second, consecutive numbers";
        EXPECT_EQ(stored[i].row, rows[i]);
    }
    EXPECT_EQ(Query(QStringLiteral("select coordinated from settlement"), "coordinated"), (QStringList{"0", "0", "0"}));
}

TEST_F(SettlementStoreTest, UnwritableRowIsReportedToTheCaller)
{
    Td_settlement store(folder_); // no schema: the table is missing
    EXPECT_EQ(store.InsertSettlement(Row(stAlipay, QStringLiteral("2022/11/24 12:34:56"))), -1);
    EXPECT_TRUE(store.LastError().contains(QStringLiteral("settlement"))) << store.LastError().toStdString();
    EXPECT_EQ(store.UpdateSettlementStatus(1, ssRefunded, QStringLiteral("x")), -1);
}

TEST_F(SettlementStoreTest, RefundChangesOnlyStatusAndRemarksOfItsRow)
{
    Td_settlement store(folder_);
    store.EnsureSchema();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(store.InsertSettlement(Row(stAlipay, QStringLiteral("2022/11/24 10:00:0%1").arg(i))), 0);
    const std::vector<StoredSettlement> before = store.SelectHistory(0, QString());

    WritePrintSettings(true);
    SetClock(kThursday.addSecs(60));
    const QString remarks = QStringLiteral("返金日：2022/11/24 12:35:56");
    ASSERT_EQ(store.UpdateSettlementStatus(2, ssRefunded, remarks), 0) << store.LastError().toStdString();

    const std::vector<StoredSettlement> after = store.SelectHistory(0, QString());
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    StoredSettlement expected = before[1];
    expected.row.status = ssRefunded;
    expected.row.remarks = remarks;
    EXPECT_EQ(after[1], expected);

    const QByteArray refundReceipt = ReadFile(File("tmp/Receipt20221124123556.txt"));
    EXPECT_TRUE(refundReceipt.contains("\x95\xD4\x8B\xE0\r\n")) << "category 返金";
    EXPECT_TRUE(refundReceipt.contains("202211241234\r\n"));
}

TEST_F(SettlementStoreTest, StatusChangeWithoutRefundPrintsNothing)
{
    Td_settlement store(folder_);
    store.EnsureSchema();
    ASSERT_EQ(store.InsertSettlement(Row(stWeChatPay, QStringLiteral("2022/11/24 12:34:56"))), 0);
    WritePrintSettings(true);
    EXPECT_EQ(store.UpdateSettlementStatus(1, ssCancelled, QString()), 0);
    EXPECT_EQ(store.SelectSettlement(1)->row.status, ssCancelled);
    EXPECT_TRUE(ReceiptFiles().isEmpty());
}

TEST_F(SettlementStoreTest, RefundOfAMissingRowFailsAndPrintsNothing)
{
    WritePrintSettings(true);
    Td_settlement store(folder_);
    store.EnsureSchema();
    EXPECT_EQ(store.UpdateSettlementStatus(42, ssRefunded, QStringLiteral("返金日：")), -1);
    EXPECT_FALSE(store.LastError().isEmpty());
    EXPECT_TRUE(ReceiptFiles().isEmpty());
}

TEST_F(SettlementStoreTest, ReceiptTroubleDoesNotUnwriteTheRow)
{
    WritePrintSettings(true);
    WriteFile("tmp", "a file where the folder should be");
    Td_settlement store(folder_);
    store.EnsureSchema();
    EXPECT_EQ(store.InsertSettlement(Row(stAlipay, QStringLiteral("2022/11/24 12:34:56"))), 0);
    EXPECT_TRUE(store.SelectSettlement(1).has_value());
}

TEST_F(SettlementStoreTest, HistoryFiltersByKindAndDay)
{
    Td_settlement store(folder_);
    store.EnsureSchema();
    const SettlementRow rows[] = {
        Row(stAlipay, QStringLiteral("2022/11/23 23:59:59")),
        Row(stWeChatPay, QStringLiteral("2022/11/24 00:00:00")),
        Row(stAlipay, QStringLiteral("2022/11/24 12:00:00")),
        Row(stBitcoin, QStringLiteral("2022/11/24 13:00:00")),
    };
    for (const SettlementRow& row : rows)
        ASSERT_EQ(store.InsertSettlement(row), 0);

    struct Case {
        int type;
        QString day;
        std::vector<std::int64_t> seqNos;
    };
    const Case cases[] = {
        {0, QString(), {1, 2, 3, 4}},
        {-1, QStringLiteral("2022/11/24"), {2, 3, 4}},
        {stAlipay, QString(), {1, 3}},
        {stAlipay, QStringLiteral("2022/11/24"), {3}},
        {stBitcoin, QStringLiteral("2022/11/23"), {}},
        // Wildcards typed into the day match only themselves.
        {0, QStringLiteral("%"), {}},
        {0, QStringLiteral("2022/11/2_"), {}},
        {0, QStringLiteral("' or 1=1 --"), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> found;
        for (const StoredSettlement& s : store.SelectHistory(c.type, c.day))
            found.push_back(s.seqNo);
        EXPECT_EQ(found, c.seqNos) << "type " << c.type << " day " << c.day.toStdString();
    }
    EXPECT_FALSE(store.SelectSettlement(99).has_value());
}

TEST_F(SettlementStoreTest, InsertFromAWorkerIsHandedToTheWaitingUiThread)
{
    Td_settlement store(folder_);
    store.EnsureSchema();
    std::atomic<bool> done{false};
    std::atomic<int> result{1};
    std::thread worker([&] {
        result = store.InsertSettlement(Row(stBitcoin, QStringLiteral("2022/11/24 12:34:56")));
        done = true;
    });
    // Bounded, so that a hand-over that never happens fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    platform::WaitServingSynchronize([&] { return done.load() || std::chrono::steady_clock::now() > deadline; });
    ASSERT_TRUE(done.load()) << "the worker's insertion was never served";
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(store.SelectHistory(stBitcoin, QString()).size(), 1u);
}

// Row numbers beyond 32 bits: an imported row with a high seq_no moves every
// later row there. The status change reaches exactly the row named, never the
// row its number would be cut down to.
TEST_F(SettlementStoreTest, RefundOfARowNumberedBeyond32BitsChangesThatRowOnly)
{
    Td_settlement store(folder_);
    store.EnsureSchema();
    ASSERT_EQ(store.InsertSettlement(Row(stAlipay, QStringLiteral("2022/11/24 09:00:00"))), 0);
    ASSERT_EQ(store.InsertSettlement(Row(stAlipay, QStringLiteral("2022/11/24 09:00:01"))), 0);
    store.FDConn().Execute(QStringLiteral(
        "insert into settlement (seq_no,settlement_type,settlement_date,tracking_id,amount_yen,amount_base,"
        "currency_rate,status,staff,remarks,coordinated) values (4294967297,2,'2022/11/24 10:00:00','','800','','',0,'','',0)"));
    ASSERT_EQ(store.InsertSettlement(Row(stWeChatPay, QStringLiteral("2022/11/24 10:00:01"))), 0);
    const std::vector<StoredSettlement> before = store.SelectHistory(0, QString());
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(before[3].seqNo, 4294967298);

    ASSERT_EQ(store.UpdateSettlementStatus(4294967298, ssRefunded, QStringLiteral("返金日：x")), 0)
        << store.LastError().toStdString();

    const std::vector<StoredSettlement> after = store.SelectHistory(0, QString());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(after[3].row.status, ssRefunded);
    EXPECT_EQ(after[3].row.remarks, QStringLiteral("返金日：x"));
}

// Another program holding the file for a moment: the refund waits for it.
TEST_F(SettlementStoreTest, RefundWaitsForAFileHeldBriefly)
{
    Td_settlement store(folder_);
    store.EnsureSchema();
    ASSERT_EQ(store.InsertSettlement(Row(stWeChatPay, QStringLiteral("2022/11/24 10:00:00"))), 0);

    std::atomic<bool> held{false};
    std::thread holder([&] {
        platform::SqliteDatabase other;
        other.Open(File("settlement.db"));
        other.Execute(QStringLiteral("begin immediate"));
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.Execute(QStringLiteral("commit"));
    });
    while (!held)
        std::this_thread::yield();
    const int result = store.UpdateSettlementStatus(1, ssRefunded, QStringLiteral("返金日：x"));
    holder.join();
    ASSERT_EQ(result, 0) << store.LastError().toStdString();
    EXPECT_EQ(store.SelectSettlement(1)->row.status, ssRefunded);
}

// A refund whose row cannot be written waits in the journal beside the file;
// it is written (without a second receipt) once the row can be, also by the
// next program run, and nothing else is touched.
TEST_F(SettlementStoreTest, JournalledRefundIsWrittenWhenTheRowCanBe)
{
    const QString remarks = QStringLiteral("返金日：2022/11/24 12:34:56");
    {
        Td_settlement store(folder_);
        store.EnsureSchema();
        ASSERT_EQ(store.InsertSettlement(Row(stWeChatPay, QStringLiteral("2022/11/24 10:00:00"))), 0);
        ASSERT_EQ(store.InsertSettlement(Row(stWeChatPay, QStringLiteral("2022/11/24 10:00:01"))), 0);
        WritePrintSettings(true);
        store.FDConn().Execute(QStringLiteral(
            "create trigger read_only before update on settlement begin select raise(abort, 'read-only'); end"));
        ASSERT_EQ(store.UpdateSettlementStatus(2, ssRefunded, remarks), -1);
        ASSERT_EQ(store.JournalRefund(*store.SelectSettlement(2), remarks), JournalPlace::ProgramFolder);
        EXPECT_TRUE(store.IsRefundPending(*store.SelectSettlement(2)));
        EXPECT_FALSE(store.IsRefundPending(*store.SelectSettlement(1)));
        store.ApplyJournal(); // still refused: kept
        EXPECT_TRUE(QFile::exists(File("settlement.refunds")));
    }

    // The next run, still unable to write: the row stays closed.
    {
        Td_settlement store(folder_);
        EXPECT_TRUE(store.IsRefundPending(*store.SelectSettlement(2)));
        EXPECT_TRUE(store.ApplyJournal().unmatched.empty());
        EXPECT_TRUE(store.IsRefundPending(*store.SelectSettlement(2)));
        EXPECT_EQ(store.SelectSettlement(2)->row.status, ssPaid);
        store.FDConn().Execute(QStringLiteral("drop trigger read_only"));
    }
    {
        Td_settlement store(folder_);
        store.ApplyJournal();
        const StoredSettlement refunded = *store.SelectSettlement(2);
        EXPECT_FALSE(store.IsRefundPending(refunded));
        EXPECT_FALSE(QFile::exists(File("settlement.refunds")));
        EXPECT_EQ(refunded.row.status, ssRefunded);
        EXPECT_EQ(refunded.row.remarks, remarks);
        EXPECT_EQ(store.SelectSettlement(1)->row.status, ssPaid);
    }
    // Its receipt was printed with the refund, not again with the row.
    EXPECT_TRUE(ReceiptFiles().isEmpty());
}

// What a journal file may hold: lines of this version, lines of earlier
// versions (seq_no, tab, remarks; perhaps written by hand with CR LF), and
// lines nobody can read. Readable refunds reach only the row they name;
// everything else stays in the file byte for byte, in its place.
TEST_F(SettlementStoreTest, JournalLinesAreReadSensiblyAndTheRestKeptAsTheyAre)
{
    Td_settlement store(folder_);
    store.EnsureSchema();
    for (const char* date : {"2022/11/24 10:00:00", "2022/11/24 13:00:00", "2022/11/24 10:00:02", "2022/11/24 10:00:03"})
        ASSERT_EQ(store.InsertSettlement(Row(stWeChatPay, QString::fromLatin1(date))), 0);
    struct Line {
        QByteArray bytes;
        qint64 refundsRow; // 0: applied to no row
        bool stays;
    };
    const Line lines[] = {
        // An earlier version's line, hand-written with CR LF.
        {"1\t返金日：2022/11/24 12:34:56\r", 1, false},
        // An earlier line whose row was settled after the refund it names:
        // another row that took the number since.
        {"2\t返金日：2022/11/24 12:34:56", 0, true},
        // This version's line naming row 3 as it stands.
        {JournalLine(JournalEntry::Refund(*store.SelectSettlement(3), QStringLiteral("返金日：2022/11/24 12:35:00"))), 3, false},
        // This version's line naming row 4 with another amount.
        {R"({"kind":"refund","seq_no":4,"type":2,"date":"2022/11/24 10:00:03","tracking":"","yen":"900","remarks":"x"})", 0, true},
        {"garbage line", 0, true},
        {"3\t\xFF\xFE not UTF-8", 0, true},
        {R"({"kind":"refund","seq_no":"4","type":2})", 0, true},
        {R"({"kind":"refund","seq_no":18446744073709551615,"type":2,"date":"","tracking":"","yen":"1","remarks":""})", 0, true},
    };
    QByteArray file;
    QByteArray kept;
    for (const Line& line : lines) {
        file += line.bytes + '\n';
        if (line.stays)
            kept += line.bytes + '\n';
    }
    WriteFile("settlement.refunds", file);

    const Td_settlement::JournalReport report = store.ApplyJournal();

    for (qint64 seqNo = 1; seqNo <= 4; ++seqNo) {
        const bool refunded = std::any_of(std::begin(lines), std::end(lines), [&](const Line& l) { return l.refundsRow == seqNo; });
        EXPECT_EQ(store.SelectSettlement(seqNo)->row.status, refunded ? ssRefunded : ssPaid) << seqNo;
    }
    EXPECT_EQ(store.SelectSettlement(1)->row.remarks, QStringLiteral("返金日：2022/11/24 12:34:56")) << "no stray CR";
    EXPECT_EQ(ReadFile(File("settlement.refunds")), kept);
    ASSERT_EQ(report.unmatched.size(), 2u);
    EXPECT_EQ(report.unmatched[0].seqNo, 2);
    EXPECT_EQ(report.unmatched[1].row.yen, QStringLiteral("900"));
    EXPECT_EQ(report.unreadableLines, 4);
}

// A payment whose row cannot be added waits in the journal with every value
// of its row, and is added once the file takes it: exactly once, also when its
// line outlived the writing of its row, and without a second receipt.
TEST_F(SettlementStoreTest, JournalledPaymentIsAddedOnceWhenTheFileTakesIt)
{
    Td_settlement store(folder_);
    store.EnsureSchema();
    WritePrintSettings(true);
    store.FDConn().Execute(QStringLiteral(
        "create trigger full before insert on settlement begin select raise(abort, 'disk full'); end"));
    SettlementRow alipay = Row(stAlipay, QStringLiteral("2022/11/24 12:34:56"), QStringLiteral("O'Neil\t山田\r\n"));
    alipay.tracking = QStringLiteral("123456789012345678");
    SettlementRow bitcoin = Row(stBitcoin, QStringLiteral("2022/11/24 12:34:57"));
    bitcoin.base = QStringLiteral("0.00012345");
    bitcoin.rate = QStringLiteral("2,900,000");
    bitcoin.remarks = QStringLiteral("\"quoted\"");
    for (const SettlementRow& row : {alipay, bitcoin}) {
        ASSERT_EQ(store.InsertSettlement(row), -1);
        ASSERT_EQ(store.JournalPayment(row), JournalPlace::ProgramFolder);
    }
    store.ApplyJournal(); // still refused: kept
    EXPECT_TRUE(store.SelectHistory(0, QString()).empty());

    store.FDConn().Execute(QStringLiteral("drop trigger full"));
    // The first row was written once already, but its line was not dropped.
    ASSERT_EQ(store.InsertSettlement(alipay), 0);
    const QStringList receipts = ReceiptFiles();
    {
        Td_settlement next(folder_);
        next.ApplyJournal();
    }
    const std::vector<StoredSettlement> rows = store.SelectHistory(0, QString());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].row, alipay);
    EXPECT_EQ(rows[1].row, bitcoin);
    EXPECT_FALSE(QFile::exists(File("settlement.refunds")));
    EXPECT_EQ(ReceiptFiles(), receipts);
}

// A link at the journal's path, wherever it points, is never followed: what
// the file it names holds is not taken for the journal, the entry goes to the
// state folder's journal, and the file the link names, or the place it points
// to, is left as it was.
TEST_F(SettlementStoreTest, LinkAtTheJournalsPathIsNeverFollowed)
{
    const QString elsewhere = stateDir_.path() + QStringLiteral("/elsewhere");
    const StoredSettlement row{1, Row(stWeChatPay, QStringLiteral("2022/11/24 10:00:00"))};
    const QByteArray target = JournalLine(JournalEntry::Refund(row, QStringLiteral("返金日：2022/11/24 11:00:00")))
        + "\n\nsomeone else's file, blank line and all\n";
    struct Case {
        const char* what;
        bool targetExists;
    };
    const Case cases[] = {{"a link to a file", true}, {"a link to nothing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(File("settlement.refunds"));
        QFile::remove(File("settlement.db"));
        QFile::remove(elsewhere);
        QDir(stateDir_.path() + QStringLiteral("/tazunadeck")).removeRecursively();
        if (c.targetExists) {
            QFile out(elsewhere);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(target);
        }
        ASSERT_TRUE(QFile::link(elsewhere, File("settlement.refunds")));

        Td_settlement store(folder_);
        store.EnsureSchema();
        ASSERT_EQ(store.InsertSettlement(row.row), 0);
        ASSERT_EQ(store.SelectSettlement(1), row);
        store.ApplyJournal();
        EXPECT_EQ(store.SelectSettlement(1), row);
        EXPECT_FALSE(store.IsRefundPending(row));

        EXPECT_EQ(store.JournalRefund(row, QStringLiteral("返金日：2022/11/24 12:34:56")), JournalPlace::StateFolder);
        EXPECT_TRUE(store.IsRefundPending(row));

        EXPECT_TRUE(QFileInfo(File("settlement.refunds")).isSymLink());
        EXPECT_EQ(QFileInfo::exists(elsewhere), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(ReadFile(elsewhere), target);
        }
        EXPECT_TRUE(QFile::exists(store.JournalPaths()[1]));
    }
}

// A journal file the menu may write but not read: what it holds is unknown,
// so it is never replaced; the entry goes to the state folder's journal.
TEST_F(SettlementStoreTest, JournalFileThatCannotBeReadIsNeverOverwritten)
{
    const QByteArray held = "{\"kind\":\"refund\",\"seq_no\":7}\n";
    WriteFile("settlement.refunds", held);
    ASSERT_EQ(::chmod(QFile::encodeName(File("settlement.refunds")).constData(), 0222), 0);
    for (const QString& folder : {folder_, stateDir_.path()})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    StoredSettlement row;
    row.seqNo = 1;
    row.row = Row(stWeChatPay, QStringLiteral("2022/11/24 10:00:00"));

    JournalPlace place = JournalPlace::Nowhere;
    {
        UnprivilegedScope nobody;
        if (!nobody.Bites())
            GTEST_SKIP() << "running as root without CAP_SETUID: the file's bits would not bite";
        Td_settlement store(folder_);
        place = store.JournalRefund(row, QStringLiteral("返金日：2022/11/24 12:34:56"));
    }
    EXPECT_EQ(place, JournalPlace::StateFolder);
    EXPECT_EQ(ReadFile(File("settlement.refunds")), held);
    EXPECT_TRUE(QFile::exists(Td_settlement(folder_).JournalPaths()[1]));
}

// A journalled refund whose row was refunded another way since (another
// menu, by hand) changes nothing of that row; its line stays and is told.
TEST_F(SettlementStoreTest, JournalledRefundNeverReachesARowNoLongerPaid)
{
    Td_settlement store(folder_);
    store.EnsureSchema();
    ASSERT_EQ(store.InsertSettlement(Row(stWeChatPay, QStringLiteral("2022/11/24 10:00:00"))), 0);
    ASSERT_EQ(store.JournalRefund(*store.SelectSettlement(1), QStringLiteral("返金日：2022/11/24 12:34:56")),
        JournalPlace::ProgramFolder);
    const QByteArray journal = ReadFile(File("settlement.refunds"));
    platform::SqliteDatabase other;
    other.Open(File("settlement.db"));
    other.Execute(QStringLiteral("update settlement set status=2, remarks='返金日：2022/11/24 12:00:00' where seq_no=1"));

    const Td_settlement::JournalReport report = store.ApplyJournal();

    EXPECT_EQ(store.SelectSettlement(1)->row.remarks, QStringLiteral("返金日：2022/11/24 12:00:00"));
    EXPECT_EQ(ReadFile(File("settlement.refunds")), journal);
    ASSERT_EQ(report.unmatched.size(), 1u);
    EXPECT_EQ(report.unmatched[0].seqNo, 1);
}

namespace {

// One figure of /proc/self/status ("VmSize:", "VmRSS:"), in bytes.
qint64 ProcessFigure(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name))).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

QByteArray Digest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

} // namespace

// A journal larger than any journal could grow (another account's doing, or
// a fault) is not read at all, so the menu starts as quickly as ever and in
// the memory it always takes: it is told once, kept as it is and never
// written; entries go to the state folder's journal. Checked in a child
// process whose address space allows little more than the menu takes, so
// that reading the file whole would fail there.
TEST_F(SettlementStoreTest, JournalLargerThanAnyIsNeitherReadNorWritten)
{
    struct Case {
        const char* what;
        qint64 size;
        bool sparse;
    };
    const Case cases[] = {
        {"just over the limit", 17 * 1024 * 1024, false},
        {"a quarter of a gigabyte on one line", 256 * 1024 * 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString journal = File("settlement.refunds");
        QFile::remove(journal);
        QDir(stateDir_.path() + QStringLiteral("/tazunadeck")).removeRecursively();
        {
            QFile out(journal);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            if (c.sparse) {
                ASSERT_TRUE(out.resize(c.size));
            } else {
                const QByteArray line = JournalLine(JournalEntry::Refund(StoredSettlement{9, Row(stWeChatPay,
                    QStringLiteral("2022/11/20 10:00:00"))}, QStringLiteral("返金日：2022/11/21 10:00:00"))) + '\n';
                while (out.size() < c.size)
                    out.write(line);
            }
        }
        const qint64 size = QFileInfo(journal).size();
        ASSERT_GE(size, c.size);
        const QByteArray before = Digest(journal);
        const StoredSettlement row{1, Row(stWeChatPay, QStringLiteral("2022/11/24 10:00:00"))};

        const qint64 residentBefore = ProcessFigure("VmRSS:");
        ASSERT_GT(residentBefore, 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A child stuck for want of memory must not hold the test up.
            ::alarm(60);
#if !defined(__SANITIZE_ADDRESS__)
            // (AddressSanitizer reserves terabytes up front: no limit then.)
            const qint64 now = ProcessFigure("VmSize:");
            const rlimit limit{rlim_t(now + 96 * 1024 * 1024), rlim_t(now + 96 * 1024 * 1024)};
            if (now < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(4);
#endif
            Td_settlement store(folder_);
            store.EnsureSchema();
            store.ApplyJournal();
            const bool toState = store.JournalRefund(row, QStringLiteral("返金日：2022/11/24 12:34:56"))
                == JournalPlace::StateFolder;
            ::_exit(toState && store.IsRefundPending(row) ? 0 : 3);
        }
        int status = 0;
        rusage used{};
        ASSERT_EQ(::wait4(child, &status, 0, &used), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // The child's own peak, so that the bound holds under AddressSanitizer
        // too, where no address-space limit can be set.
        EXPECT_LT(qint64(used.ru_maxrss) * 1024 - residentBefore, 96 * 1024 * 1024);

        EXPECT_EQ(QFileInfo(journal).size(), size);
        EXPECT_EQ(Digest(journal), before);
        Td_settlement store(folder_);
        EXPECT_TRUE(store.IsRefundPending(row)) << "journalled in the state folder";
        store.ApplyJournal();
        store.ApplyJournal();
        EXPECT_EQ(store.TakeUntoldTooLargeJournals(), QStringList{journal});
        EXPECT_EQ(store.TakeUntoldTooLargeJournals(), QStringList()) << "told once";
    }
}

// Another account's process holds the journal's lock and does not give it
// up (read access to the lock suffices for that): what the cashier does
// still completes, and each entry goes to the state folder's journal.
TEST_F(SettlementStoreTest, JournalLockHeldElsewhereSendsEntriesToTheOtherJournal)
{
    Td_settlement store(folder_);
    store.EnsureSchema();
    ASSERT_EQ(store.InsertSettlement(Row(stWeChatPay, QStringLiteral("2022/11/24 10:00:00"))), 0);
    ASSERT_EQ(store.JournalRefund(*store.SelectSettlement(1), QStringLiteral("返金日：2022/11/24 11:00:00")),
        JournalPlace::ProgramFolder);
    const QByteArray journal = ReadFile(File("settlement.refunds"));

    const int held = ::open(QFile::encodeName(File("settlement.refunds.lock")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const StoredSettlement other{2, Row(stAlipay, QStringLiteral("2022/11/24 10:30:00"))};
    EXPECT_EQ(store.JournalPayment(other.row), JournalPlace::StateFolder);
    {
        // Several changes in one action share the wait.
        const journal_file::ActionWait action;
        EXPECT_EQ(store.MarkRefundUnknown(other, QStringLiteral("返金日：2022/11/24 12:00:00")), JournalPlace::StateFolder);
        EXPECT_EQ(store.JournalPayment(Row(stWeChatPay, QStringLiteral("2022/11/24 12:30:00"))), JournalPlace::StateFolder);
    }
    // Written into the history; its line stays until the lock is had.
    store.ApplyJournal();
    EXPECT_EQ(store.SelectSettlement(1)->row.status, ssRefunded);
    EXPECT_EQ(ReadFile(File("settlement.refunds")), journal);
    ::close(held);

    store.ApplyJournal();
    EXPECT_FALSE(QFile::exists(File("settlement.refunds")));
    EXPECT_EQ(store.SelectHistory(0, QString()).size(), 3u);
}

