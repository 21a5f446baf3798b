// What the cashier is told about refunds: settled ones that the history could
// not take, at the refund itself and at each opening of the history screen
// for those still waiting in the journal without a row of their own; and
// refunds whose outcome the payment library could not learn.
#pragma once

#include "store/JournalEntry.h"
#include "store/SettlementJournal.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The notice of a settled refund whose row could not be marked; `place` is
// where the journal kept it. Kept nowhere, the row will be offered again
// after a restart, and the notice says so.
QString UnrecordedRefundNotice(JournalPlace place, const StoredSettlement& refunded, std::int64_t refundedYen);

// The notice of refunds waiting in the journal whose row is not in the
// history, with their amount, id and day (the first kMaxListedRefunds; how
// many more there are), and of journal lines that could not be read; empty
// when there are none.
inline constexpr int kMaxListedRefunds = 10;
QString UnmatchedRefundsNotice(const std::vector<JournalEntry>& unmatched, int unreadableLines);

// `notice` followed by the notice of journal files too large to be read
// (whatever they hold was not written into the history), when there are any.
QString WithTooLargeJournals(const QString& notice, const QStringList& tooLargeFiles);

// The popup after a refund whose outcome the library could not learn.
inline const QString kRefundUnknownMessage =
    QStringLiteral("返金の結果を確認できませんでした。管理画面で返金されたか確認してください。");
// Asked before a refund of a row so marked, with the answers the management
// screen can give: refunded there (recorded as a refund, nothing sent), not
// refunded (refund as usual), or back (nothing; the default and Esc).
inline const QString kRefundUnknownQuestion =
    QStringLiteral("この決済は返金済みの可能性があります。管理画面で返金の状況を確認してください。");
inline const QString kRefundUnknownDoneAnswer = QStringLiteral("返金済み");
inline const QString kRefundUnknownRefundAnswer = QStringLiteral("返金する");
inline const QString kRefundUnknownBackAnswer = QStringLiteral("戻る");
// The remarks of a row recorded as refunded on the management screen's word,
// before the time in the pattern "yyyy/mm/dd hh:nn:ss", as "返金日：" is before
// a refund's; and the popup then.
inline const QString kRefundConfirmedRemarks = QStringLiteral("管理画面で返金確認：");
inline const QString kRefundConfirmedMessage = QStringLiteral("返金済みとして記録しました");
// The popup when a refund of a so marked row is not settled: the gateway
// refuses a second refund of money it gave back with the first.
inline const QString kMarkedRefundFailedMessage =
    QStringLiteral("返金できませんでした。既に返金されている可能性があります。管理画面で確認してください。");

// The popup when "返金" finds the row refunded meanwhile (by another menu on
// the same program folder): it is not refunded again.
inline const QString kRefundedMeanwhileMessage = QStringLiteral("この決済は既に返金されています。");
