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
// Asked before a refund of a row so marked.
inline const QString kRefundUnknownQuestion =
    QStringLiteral("この決済は返金済みの可能性があります。\n管理画面で返金されていないことを確認しましたか？");
