// What follows a settled payment, whichever path took it: the history row and
// its receipt. The money is taken either way, so a row that cannot be written
// is kept in the settlement journal until the history takes it, the cashier
// is told with the amount and the payment's id (and, when not even the
// journal could keep it, that the sale is recorded nowhere), and the customer
// still gets the receipt.
#pragma once

class QWidget;
class Td_settlement;
struct SettlementRow;

struct RecordedSettlement {
    bool rowWritten = false;
    // The receipt could not be written (the cashier is to hear of it).
    bool receiptFailed = false;
};

// Writes the row (which prints its receipt); on failure keeps it in the
// journal, shows the cashier a notice over `parent` and prints the receipt
// anyway. UI thread only.
RecordedSettlement RecordSettlementOrTell(QWidget* parent, Td_settlement& store, const SettlementRow& row);
