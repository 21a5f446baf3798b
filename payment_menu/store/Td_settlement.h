// The settlement history: every payment the menu settles, in settlement.db
// beside the program. This is the record of money taken, so a row that
// cannot be written is reported to the caller (0 / -1 and LastError), never
// dropped in silence, and the caller can keep it in the settlement journal
// until the file takes it.
#pragma once

#include "receipts/ReceiptPrinter.h"
#include "store/SettlementJournal.h"
#include "store/SettlementRow.h"

#include "platform/SqliteDatabase.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Td_settlement : public QObject {
    Q_OBJECT
public:
    // programFolder: where settlement.db, Tazunadeck.ini, the receipt texts
    // and "tmp" live; empty means the folder of the running executable.
    explicit Td_settlement(const QString& programFolder = QString(), QObject* parent = nullptr);
    ~Td_settlement() override;

    const QString& ProgramFolder() const { return programFolder_; }
    QString DatabasePath() const;

    // Creates the tables that are missing; an existing file is used as it is.
    // A busy, damaged or unwritable file raises platform::SqliteError.
    void EnsureSchema();

    // Writes one row, then prints its receipt. 0 when the row was written
    // (whatever became of the receipt: see ReceiptFailed), -1 when it was not:
    // LastError says why.
    // Safe to call from a worker thread: the call is carried out on the UI
    // thread, which owns the connection and the message box of the receipt.
    int InsertSettlement(int type, const QString& date, const QString& tracking, const QString& yen,
        const QString& base, const QString& rate, int status, const QString& staff, const QString& remarks,
        bool coordinated);
    int InsertSettlement(const SettlementRow& row);

    // Sets status and remarks of row seqNo; a refund (status 2) prints its
    // receipt. 0 when the row was changed, -1 when not (no such row, or the
    // file could not be written within the busy wait): LastError says why.
    int UpdateSettlementStatus(std::int64_t seqNo, int status, const QString& remarks);

    // Whether the receipt of the last InsertSettlement or
    // UpdateSettlementStatus could not be written (the row itself was).
    bool ReceiptFailed() const { return receiptFailed_; }

    // Settled money whose row could not be written waits in the settlement
    // journal until ApplyJournal writes it: a refund the customer has been
    // paid (its row is not refundable meanwhile), or a payment taken. Returns
    // where it was kept; Nowhere means for this run only.
    JournalPlace JournalRefund(const StoredSettlement& refunded, const QString& remarks);
    JournalPlace JournalPayment(const SettlementRow& row);
    // Whether a settled refund of this row still waits in the journal.
    bool IsRefundPending(const StoredSettlement& stored);

    // A refund of the row whose outcome the payment library could not learn
    // (the gateway may have given the money back): the journal keeps a mark
    // that the row reads as unconfirmed until a refund of it is done; the
    // history file is not touched. triedAt: "返金日：" and when it was tried.
    JournalPlace MarkRefundUnknown(const StoredSettlement& stored, const QString& triedAt);
    bool IsRefundUnknown(const StoredSettlement& stored);
    // Drops the row's marks once its refund is written to the row: the row
    // reads refunded by itself from then on.
    void DropRefundUnknownMarks(const StoredSettlement& stored);

    // Reads the journal's files again, each under its lock: what another menu
    // journalled since decides a refund, not what the files held earlier.
    void ReadJournalAgain();

    struct JournalReport {
        // Refunds whose row is not in the history (any more): they stay in the
        // journal, and the cashier must hear of them.
        std::vector<JournalEntry> unmatched;
        // Lines of the journal files that hold no entry (kept as they are).
        int unreadableLines = 0;
    };
    // Writes what the journal holds: refunds to their rows (no receipt: it
    // was printed with the refund), payments as new rows (likewise), and
    // keeps what still cannot be written; drops the marks of unknown refunds
    // whose row has been refunded since. Any number of menus may do this at
    // once on one folder: each payment is added once. Never raises.
    JournalReport ApplyJournal();
    // The journal's files: beside settlement.db, and in the state folder.
    QStringList JournalPaths();
    // Journal files larger than any journal could grow, which were not read
    // (kept as they are, never written; entries go to the other file): each
    // is handed out once per run, so that the cashier is told once.
    QStringList TakeUntoldTooLargeJournals();

    // Prints one receipt for the row (see ReceiptPrinter.h). Raises ReceiptError.
    ReceiptOutcome PrintReceipt(const SettlementRow& row);

    QString LastError() const { return lastError_; }

    // The history list: typeFilter <= 0 lists every kind; an empty day lists
    // every day, else the rows whose date starts with it ("yyyy/mm/dd").
    // Oldest first. Raises platform::SqliteError.
    std::vector<StoredSettlement> SelectHistory(int typeFilter, const QString& day);
    // One row by its number. Raises platform::SqliteError.
    std::optional<StoredSettlement> SelectSettlement(std::int64_t seqNo);

    // The connection, opened on first use and kept until the store is destroyed.
    platform::SqliteDatabase& FDConn();

private:
    void FDConnBeforeConnect();
    int InsertOnUiThread(const SettlementRow& row);
    // The insert statement alone. Raises platform::SqliteError.
    void WriteRow(const SettlementRow& row);
    // Whether a row with every value of `row` but status and remarks is
    // there already (a journalled payment written before its line could be
    // dropped). Raises platform::SqliteError.
    bool HasRowLike(const SettlementRow& row);
    // readAnew: read the files again even when they were read before.
    SettlementJournal& Journal(bool readAnew = false);
    bool HasEntryFor(JournalEntry::Kind kind, const StoredSettlement& stored);
    // Each raises platform::SqliteError; true when the entry is written (or
    // was before) and may leave the journal.
    bool ApplyJournalEntry(const JournalEntry& entry, JournalReport& report);
    bool ApplyJournalledPayment(const SettlementRow& row);
    bool ApplyJournalledRefund(const JournalEntry& refund, JournalReport& report);
    bool UnknownRefundSettled(const JournalEntry& mark);
    // The status change itself, tried again while the file is busy; the row
    // as it was before goes to `before`.
    int WriteStatus(std::int64_t seqNo, int status, const QString& remarks, std::optional<StoredSettlement>& before);
    void PrintAfterWrite(const SettlementRow& row);

    QString programFolder_;
    platform::SqliteDatabase conn_;
    QString lastError_;
    bool receiptFailed_ = false;
    // Made and read at first use: a copy of the program that only edits the
    // account values never touches it.
    std::unique_ptr<SettlementJournal> journal_;
    QStringList toldTooLarge_;
};
