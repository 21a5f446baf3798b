#include "store/Td_settlement.h"

#include "store/JournalFile.h"

#include "platform/FolderGroupAccess.h"
#include "platform/Thread.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

const char kCreateSettlement[] =
    "create table if not exists settlement (seq_no INTEGER PRIMARY KEY AUTOINCREMENT,"
    "settlement_type INTEGER,"
    "settlement_date TEXT,"
    "tracking_id TEXT,"
    "amount_yen TEXT,"
    "amount_base TEXT, "
    "currency_rate TEXT,"
    "status INTEGER,"
    "staff TEXT,"
    "remarks TEXT,"
    "coordinated BOOL);";

const char kInsert[] =
    "insert into settlement (settlement_type,settlement_date,tracking_id,amount_yen,amount_base,"
    "currency_rate,status,staff,remarks,coordinated) values (:type,:date,:tracking,:yen,:base,:rate,"
    ":status,:staff,:remarks,:coordinated);";

StoredSettlement ReadStored(const platform::SqliteStatement& q)
{
    StoredSettlement s;
    s.seqNo = q.Int64("seq_no");
    s.row.type = q.Int("settlement_type");
    s.row.date = q.Text("settlement_date");
    s.row.tracking = q.Text("tracking_id");
    s.row.yen = q.Text("amount_yen");
    s.row.base = q.Text("amount_base");
    s.row.rate = q.Text("currency_rate");
    s.row.status = q.Int("status");
    s.row.staff = q.Text("staff");
    s.row.remarks = q.Text("remarks");
    s.row.coordinated = q.Bool("coordinated");
    return s;
}

// A day typed into the filter is matched as a plain prefix: wildcards in it
// must not widen the match.
QString LikePrefix(const QString& day)
{
    QString escaped;
    for (const QChar c : day) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped + u'%';
}

} // namespace

Td_settlement::Td_settlement(const QString& programFolder, QObject* parent)
    : QObject(parent)
    , programFolder_(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
    setObjectName(QStringLiteral("d_settlement"));
}

Td_settlement::~Td_settlement()
{
    platform::ReleaseSynchronizeFor(this);
}

QString Td_settlement::DatabasePath() const
{
    return QDir(programFolder_).filePath(QStringLiteral("settlement.db"));
}

void Td_settlement::FDConnBeforeConnect()
{
    conn_.Open(DatabasePath());
    // SQLite makes a new file 0644 whatever the umask: in a folder several
    // accounts share, the next account must be able to write it too. Its
    // journal files take their mode from it.
    platform::ShareWithFolderGroup(DatabasePath());
}

platform::SqliteDatabase& Td_settlement::FDConn()
{
    if (!conn_.IsOpen())
        FDConnBeforeConnect();
    return conn_;
}

void Td_settlement::EnsureSchema()
{
    platform::SqliteDatabase& db = FDConn();
    // One immediate transaction: a file another program holds fails here as
    // busy instead of being taken for a file without tables.
    platform::SqliteTransaction tx(db);
    auto exists = db.Prepare(QStringLiteral("select count(*) as n from sqlite_master where type='table' and name=:name"));
    exists.BindText(":name", QStringLiteral("version"));
    exists.Next();
    const bool hasVersion = exists.Int64("n") > 0;
    exists.Reset();
    if (!hasVersion) {
        db.Execute(QStringLiteral("create table version (version text);"));
        db.Execute(QStringLiteral("insert into version values ('1.0.0');"));
    }
    db.Execute(QString::fromLatin1(kCreateSettlement));
    tx.Commit();
}

int Td_settlement::InsertSettlement(int type, const QString& date, const QString& tracking, const QString& yen,
    const QString& base, const QString& rate, int status, const QString& staff, const QString& remarks,
    bool coordinated)
{
    return InsertSettlement(SettlementRow{type, date, tracking, yen, base, rate, status, staff, remarks, coordinated});
}

int Td_settlement::InsertSettlement(const SettlementRow& row)
{
    if (platform::IsUiThread())
        return InsertOnUiThread(row);
    int result = -1;
    if (!platform::Synchronize([&] { result = InsertOnUiThread(row); }, this))
        lastError_ = QStringLiteral("the history store was closed before the row could be written");
    return result;
}

int Td_settlement::InsertOnUiThread(const SettlementRow& row)
{
    lastError_.clear();
    receiptFailed_ = false;
    try {
        WriteRow(row);
    } catch (const platform::SqliteError& e) {
        lastError_ = QString::fromStdString(e.what());
        return -1;
    }
    PrintAfterWrite(row);
    return 0;
}

void Td_settlement::WriteRow(const SettlementRow& row)
{
    auto insert = FDConn().Prepare(QString::fromLatin1(kInsert));
    insert.BindInt(":type", row.type)
        .BindText(":date", row.date)
        .BindText(":tracking", row.tracking)
        .BindText(":yen", row.yen)
        .BindText(":base", row.base)
        .BindText(":rate", row.rate)
        .BindInt(":status", row.status)
        .BindText(":staff", row.staff)
        .BindText(":remarks", row.remarks)
        // The file has always held -1 for true.
        .BindInt(":coordinated", row.coordinated ? -1 : 0);
    insert.Execute();
}

bool Td_settlement::HasRowLike(const SettlementRow& row)
{
    auto select = FDConn().Prepare(QStringLiteral(
        "select count(*) as n from settlement where settlement_type=:type and settlement_date=:date "
        "and tracking_id=:tracking and amount_yen=:yen and amount_base=:base and currency_rate=:rate and staff=:staff"));
    select.BindInt(":type", row.type)
        .BindText(":date", row.date)
        .BindText(":tracking", row.tracking)
        .BindText(":yen", row.yen)
        .BindText(":base", row.base)
        .BindText(":rate", row.rate)
        .BindText(":staff", row.staff);
    select.Next();
    return select.Int64("n") > 0;
}

int Td_settlement::UpdateSettlementStatus(std::int64_t seqNo, int status, const QString& remarks)
{
    receiptFailed_ = false;
    std::optional<StoredSettlement> stored;
    const int result = WriteStatus(seqNo, status, remarks, stored);
    if (result == 0 && status == ssRefunded) {
        SettlementRow row = stored->row;
        row.status = status;
        row.remarks = remarks;
        PrintAfterWrite(row);
    }
    return result;
}

int Td_settlement::WriteStatus(
    std::int64_t seqNo, int status, const QString& remarks, std::optional<StoredSettlement>& before)
{
    lastError_.clear();
    // The connection waits out another program's lock by itself; SQLite can
    // still give up early (a lock it cannot wait for), so the statement is
    // tried again until the same wait has passed.
    const auto giveUp = std::chrono::steady_clock::now() + conn_.BusyTimeout();
    for (;;) {
        try {
            before = SelectSettlement(seqNo);
            if (!before) {
                lastError_ = QStringLiteral("no settlement with seq_no %1").arg(seqNo);
                return -1;
            }
            auto update = FDConn().Prepare(
                QStringLiteral("update settlement set status=:status ,remarks=:remarks where seq_no=:seq_no;"));
            update.BindInt(":status", status).BindText(":remarks", remarks).BindInt64(":seq_no", seqNo);
            update.Execute();
            if (FDConn().Changes() != 1) {
                lastError_ = QStringLiteral("settlement %1 not changed").arg(seqNo);
                return -1;
            }
            return 0;
        } catch (const platform::SqliteError& e) {
            lastError_ = QString::fromStdString(e.what());
            if (!e.IsBusy() || std::chrono::steady_clock::now() >= giveUp)
                return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

SettlementJournal& Td_settlement::Journal(bool readAnew)
{
    if (!journal_) {
        journal_ = std::make_unique<SettlementJournal>(
            QDir(programFolder_).filePath(QStringLiteral("settlement.refunds")),
            SettlementJournal::StateFolderFile(programFolder_));
        journal_->Load();
    } else if (readAnew) {
        journal_->Load();
    }
    return *journal_;
}

QStringList Td_settlement::TakeUntoldTooLargeJournals()
{
    QStringList untold;
    for (const QString& path : Journal().TooLargeFiles())
        if (!toldTooLarge_.contains(path)) {
            toldTooLarge_ << path;
            untold << path;
        }
    return untold;
}

QStringList Td_settlement::JournalPaths()
{
    return Journal().Paths();
}

JournalPlace Td_settlement::JournalRefund(const StoredSettlement& refunded, const QString& remarks)
{
    const journal_file::ActionWait action;
    return Journal().Add(JournalEntry::Refund(refunded, remarks));
}

JournalPlace Td_settlement::JournalPayment(const SettlementRow& row)
{
    const journal_file::ActionWait action;
    return Journal().Add(JournalEntry::Payment(row));
}

bool Td_settlement::HasEntryFor(JournalEntry::Kind kind, const StoredSettlement& stored)
{
    const std::vector<const JournalEntry*> naming = Journal().RefundsOf(stored.seqNo);
    return std::any_of(naming.begin(), naming.end(),
        [&](const JournalEntry* entry) { return entry->kind == kind && NamesRow(*entry, stored); });
}

bool Td_settlement::IsRefundPending(const StoredSettlement& stored)
{
    return HasEntryFor(JournalEntry::Kind::Refund, stored);
}

JournalPlace Td_settlement::MarkRefundUnknown(const StoredSettlement& stored, const QString& triedAt)
{
    const journal_file::ActionWait action;
    return Journal().Add(JournalEntry::UnknownRefund(stored, triedAt));
}

bool Td_settlement::IsRefundUnknown(const StoredSettlement& stored)
{
    return HasEntryFor(JournalEntry::Kind::UnknownRefund, stored);
}

void Td_settlement::DropRefundUnknownMarks(const StoredSettlement& stored)
{
    SettlementJournal& journal = Journal();
    std::vector<SettlementJournal::Held> marks;
    for (const SettlementJournal::Held& held : journal.Entries())
        if (held.entry.kind == JournalEntry::Kind::UnknownRefund && NamesRow(held.entry, stored))
            marks.push_back(held);
    // A mark that stays (its file not rewritten) is dropped at the next
    // opening of the history, as its row reads refunded by then.
    journal.Remove(marks);
}

void Td_settlement::ReadJournalAgain()
{
    Journal().Load(true);
}

Td_settlement::JournalReport Td_settlement::ApplyJournal()
{
    const journal_file::ActionWait action;
    JournalReport report;
    SettlementJournal& journal = Journal(true);
    std::vector<SettlementJournal::Held> entries = journal.Entries();
    // Marks of unknown refunds last: a refund of the same row written just
    // before settles its mark in the same pass.
    std::stable_partition(entries.begin(), entries.end(),
        [](const SettlementJournal::Held& held) { return held.entry.kind != JournalEntry::Kind::UnknownRefund; });
    std::vector<SettlementJournal::Held> written;
    int notRecorded = 0;
    QString firstReason;
    for (const SettlementJournal::Held& held : entries) {
        lastError_.clear();
        bool done = false;
        try {
            done = ApplyJournalEntry(held.entry, report);
        } catch (const std::exception& e) {
            lastError_ = QString::fromUtf8(e.what());
        }
        if (done)
            written.push_back(held);
        else if (!lastError_.isEmpty() && notRecorded++ == 0)
            firstReason = lastError_;
    }
    // One line however many wait: a journal grown large must not flood the log.
    if (notRecorded > 0)
        qWarning("%d settled payments or refunds of the journal still not recorded; the first: %s", notRecorded,
            qPrintable(firstReason));
    journal.Remove(written);
    // Held in memory since no file took it: a file may take it now.
    journal.WriteHeldInMemory();
    report.unreadableLines = journal.UnreadableLineCount();
    return report;
}

bool Td_settlement::ApplyJournalEntry(const JournalEntry& entry, JournalReport& report)
{
    switch (entry.kind) {
    case JournalEntry::Kind::Payment: return ApplyJournalledPayment(entry.row);
    case JournalEntry::Kind::Refund: return ApplyJournalledRefund(entry, report);
    case JournalEntry::Kind::UnknownRefund: return UnknownRefundSettled(entry);
    }
    return false;
}

bool Td_settlement::ApplyJournalledPayment(const SettlementRow& row)
{
    // Look and insert in one immediate transaction: another menu applying
    // the same journal cannot insert between them, so the row is written
    // once, also when the line outlived its row's writing.
    platform::SqliteTransaction tx(FDConn());
    if (!HasRowLike(row))
        WriteRow(row);
    tx.Commit();
    return true;
}

bool Td_settlement::ApplyJournalledRefund(const JournalEntry& refund, JournalReport& report)
{
    const std::optional<StoredSettlement> stored = SelectSettlement(refund.seqNo);
    if (stored && NamesRow(refund, *stored)) {
        if (stored->row.status == ssPaid) {
            // Only while the row is still paid, in the statement itself:
            // another menu may refund it between the look and the change.
            auto update = FDConn().Prepare(QStringLiteral(
                "update settlement set status=:status ,remarks=:remarks where seq_no=:seq_no and status=:paid;"));
            update.BindInt(":status", ssRefunded)
                .BindText(":remarks", refund.row.remarks)
                .BindInt64(":seq_no", refund.seqNo)
                .BindInt(":paid", ssPaid);
            update.Execute();
            // A change the file ignored (a trigger) is no change: the refund stays.
            if (FDConn().Changes() != 1) {
                lastError_ = QStringLiteral("settlement %1 not changed").arg(refund.seqNo);
                return false;
            }
            return true;
        }
        // Marked already by this very refund (its line could not be dropped then).
        if (stored->row.status == ssRefunded && stored->row.remarks == refund.row.remarks)
            return true;
    }
    // Its row is not in this history (replaced by a fresh file, or changed by
    // hand), or no longer paid (refunded another way meanwhile): the entry
    // must not reach any other row nor change that one, and stays for the
    // cashier and support to see.
    lastError_ = QStringLiteral("no paid row %1 of that refund in the history").arg(refund.seqNo);
    report.unmatched.push_back(refund);
    return false;
}

bool Td_settlement::UnknownRefundSettled(const JournalEntry& mark)
{
    // Its row refunded since (here or by another menu): the mark has done
    // its work. A row not in this history keeps it, in case the file that
    // holds the row comes back.
    const std::optional<StoredSettlement> stored = SelectSettlement(mark.seqNo);
    return stored && NamesRow(mark, *stored) && stored->row.status == ssRefunded;
}

void Td_settlement::PrintAfterWrite(const SettlementRow& row)
{
    // The row is written; a receipt that fails must not make it look unwritten.
    try {
        PrintReceipt(row);
    } catch (const std::exception& e) {
        qWarning("receipt not printed: %s", e.what());
        receiptFailed_ = true;
    }
}

ReceiptOutcome Td_settlement::PrintReceipt(const SettlementRow& row)
{
    return ::PrintReceipt(programFolder_, row);
}

std::vector<StoredSettlement> Td_settlement::SelectHistory(int typeFilter, const QString& day)
{
    QString sql = QStringLiteral("select * from settlement where 1=1");
    if (typeFilter > 0)
        sql += QStringLiteral(" and settlement_type = :type");
    if (!day.isEmpty())
        sql += QStringLiteral(" and settlement_date like :day escape '\\'");
    sql += QStringLiteral(" order by seq_no asc");

    auto select = FDConn().Prepare(sql);
    if (typeFilter > 0)
        select.BindInt(":type", typeFilter);
    if (!day.isEmpty())
        select.BindText(":day", LikePrefix(day));
    std::vector<StoredSettlement> rows;
    while (select.Next())
        rows.push_back(ReadStored(select));
    return rows;
}

std::optional<StoredSettlement> Td_settlement::SelectSettlement(std::int64_t seqNo)
{
    auto select = FDConn().Prepare(QStringLiteral("select * from settlement where seq_no=:seq_no"));
    select.BindInt64(":seq_no", seqNo);
    if (!select.Next())
        return std::nullopt;
    return ReadStored(select);
}
