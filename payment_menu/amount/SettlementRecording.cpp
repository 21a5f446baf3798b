#include "amount/SettlementRecording.h"

#include "store/SettlementRow.h"
#include "store/Td_settlement.h"

#include "platform/Notice.h"

#include <exception>

bool RecordSettlementOrTell(QWidget* parent, Td_settlement& store, const SettlementRow& row)
{
    if (store.InsertSettlement(row) == 0)
        return true;
    // The history is the record of money taken: the cashier must write it
    // down by hand.
    qWarning("settled payment not recorded: %s", qPrintable(store.LastError()));
    platform::Notice::Show(parent,
        QStringLiteral("決済は完了しましたが、決済履歴に記録できませんでした。\n"
                       "決済金額と取引IDを控えてください。\n\n決済金額:")
            + row.yen + QStringLiteral("\n取引ID:") + (row.tracking.isEmpty() ? QStringLiteral("なし") : row.tracking));
    try {
        store.PrintReceipt(row);
    } catch (const std::exception& e) {
        qWarning("receipt not printed: %s", e.what());
    }
    return false;
}
