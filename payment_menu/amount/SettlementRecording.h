// What follows a settled payment, whichever path took it: the history row and
// its receipt. The money is taken either way, so a row that cannot be written
// is told to the cashier with the amount and the payment's id, and the
// customer still gets the receipt.
#pragma once

class QWidget;
class Td_settlement;
struct SettlementRow;

// Writes the row (which prints its receipt); on failure shows the cashier a
// notice over `parent` and prints the receipt anyway. UI thread only.
// Returns whether the row was written.
bool RecordSettlementOrTell(QWidget* parent, Td_settlement& store, const SettlementRow& row);
