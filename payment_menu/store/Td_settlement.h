// The settlement history: every payment the menu settles, in settlement.db
// beside the program. This is the record of money taken, so a row that
// cannot be written is reported to the caller (0 / -1 and LastError), never
// dropped in silence.
#pragma once

#include "receipts/ReceiptPrinter.h"
#include "store/RefundJournal.h"
#include "store/SettlementRow.h"

#include "platform/SqliteDatabase.h"

#include <QObject>
#include <QString>

#include <cstdint>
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
    // (whatever became of the receipt), -1 when it was not: LastError says why.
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

    // A refund the customer has been paid whose row could not be marked: it
    // waits in the refund journal beside settlement.db until ApplyRefundJournal
    // writes it, and the row is not refundable meanwhile. False when the
    // journal could not be written either: the row then stays closed for
    // this run only.
    bool JournalRefund(std::int64_t seqNo, const QString& remarks);
    // Whether a settled refund of the row still waits for its row.
    bool IsRefundPending(std::int64_t seqNo) const;
    // Marks the rows of the journal's refunds as refunded (no receipt: it was
    // printed with the refund) and keeps what still cannot be written.
    void ApplyRefundJournal();
    QString RefundJournalPath() const;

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
    // The status change itself, tried again while the file is busy; the row
    // as it was before goes to `before`.
    int WriteStatus(std::int64_t seqNo, int status, const QString& remarks, std::optional<StoredSettlement>& before);
    void PrintAfterWrite(const SettlementRow& row);

    QString programFolder_;
    platform::SqliteDatabase conn_;
    QString lastError_;
    RefundJournal refundJournal_;
};
