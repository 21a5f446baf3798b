/*
 * Records one settled payment. A successful InsertSettlement ends the work and passes on the
 * store's own receipt result. Otherwise the row goes to the journal, the cashier gets a notice
 * whose wording depends on where the journal put it, and the receipt is printed here, with any
 * exception it throws turned into receiptFailed.
 */
#include "amount/SettlementRecording.h"

#include "store/SettlementRow.h"
#include "store/Td_settlement.h"

#include "platform/Notice.h"

#include <exception>

namespace {

QString NoticeText(JournalPlace place, const SettlementRow& row)
{
    // An empty tracking id is shown as a fixed word rather than as a blank line, so the cashier
    // still sees the line.
    const QString facts = QStringLiteral("\n\n決済金額:") + row.yen + QStringLiteral("\n取引ID:")
        + (row.tracking.isEmpty() ? QStringLiteral("なし") : row.tracking) + QStringLiteral("\n決済日時:") + row.date;
    if (place == JournalPlace::Nowhere)
        return QStringLiteral("決済は完了しましたが、どこにも記録できませんでした。\n"
                              "この決済は決済履歴に残らず、メニューから返金できません。\n"
                              "決済金額と取引IDを控えてください。")
            + facts;
    return QStringLiteral("決済は完了しましたが、決済履歴に記録できませんでした。\n"
                          "記録は保留され、決済履歴に書き込めるようになったときに追加されます。\n"
                          "決済金額と取引IDを控えてください。")
        + facts;
}

} // namespace

RecordedSettlement RecordSettlementOrTell(QWidget* parent, Td_settlement& store, const SettlementRow& row)
{
    RecordedSettlement recorded;
    // Zero from InsertSettlement means the row is written; rowWritten stays false on every other
    // path, including when the journal kept it.
    if (store.InsertSettlement(row) == 0) {
        recorded.rowWritten = true;
        recorded.receiptFailed = store.ReceiptFailed();
        return recorded;
    }
    qWarning("settled payment not recorded: %s", qPrintable(store.LastError()));
    const JournalPlace place = store.JournalPayment(row);
    if (place == JournalPlace::Nowhere)
        qWarning("settled payment kept nowhere: %s yen, id %s, %s", qPrintable(row.yen), qPrintable(row.tracking),
            qPrintable(row.date));
    platform::Notice::Show(parent, NoticeText(place, row));
    try {
        store.PrintReceipt(row);
    } catch (const std::exception& e) {
        qWarning("receipt not printed: %s", e.what());
        recorded.receiptFailed = true;
    }
    return recorded;
}
