// Writes one receipt into the folder "tmp" of the program folder and hands it
// to the receipt program.
#pragma once

#include "store/SettlementRow.h"

#include <QString>

#include <stdexcept>

// The receipt could not be written (folder or file not writable, header not
// readable). Nothing was started.
class ReceiptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ReceiptOutcome {
    NotPrinted, // a status without receipt, or printing switched off
    Started,    // file written, receipt program started (whether it ran is its own affair)
    StillPending, // a receipt of the same second is still waiting in "tmp"; the cashier was told
};

// Reads the print settings and the header and footer anew, writes
// "tmp/Receipt<yyyymmddhhMMss>.txt" in code page 932 with CR LF and starts
// the receipt program with "/tReceipt<stamp> ". Runs on the UI thread (it may
// show a message box). Raises ReceiptError.
ReceiptOutcome PrintReceipt(const QString& programFolder, const SettlementRow& row);

// The text of the message box for a receipt of the same second.
inline const QString kReceiptPendingMessage = QStringLiteral("印刷が完了していません。");

// The line a result popup gets when its receipt could not be written; the
// money part of the message stays as it is.
inline const QString kReceiptNotPrintedLine = QStringLiteral("レシートを印刷できませんでした。");
// `result`, followed by kReceiptNotPrintedLine on a line of its own when
// receiptFailed.
QString WithReceiptNote(const QString& result, bool receiptFailed);
