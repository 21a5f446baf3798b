// What the cashier is told about settled refunds that the history could not
// take: at the refund itself, and at each opening of the history screen for
// refunds still waiting in the journal without a row of their own.
#pragma once

#include "store/JournalEntry.h"
#include "store/SettlementJournal.h"

#include <QString>

#include <cstdint>
#include <vector>

// The notice of a settled refund whose row could not be marked; `place` is
// where the journal kept it. Kept nowhere, the row will be offered again
// after a restart, and the notice says so.
QString UnrecordedRefundNotice(JournalPlace place, const StoredSettlement& refunded, std::int64_t refundedYen);

// The notice of refunds waiting in the journal whose row is not in the
// history, with their amount, id and day, and of journal lines that could not
// be read; empty when there are none.
QString UnmatchedRefundsNotice(const std::vector<JournalEntry>& unmatched, int unreadableLines);
