// One entry of the settlement journal: settled money whose history row could
// not be written at the time, or a refund whose outcome the payment library
// could not learn, and the line that holds it in a journal file.
//
// A line is one JSON object (UTF-8):
//   {"kind":"refund","seq_no":N,"type":T,"date":"…","tracking":"…","yen":"…","remarks":"返金日：…"}
//   {"kind":"refund_unknown", the same members: the row, and when it was tried}
//   {"kind":"payment","type":T,"date":"…","tracking":"…","yen":"…","base":"…","rate":"…",
//    "status":S,"staff":"…","remarks":"…","coordinated":false}
// A refund names its row by the row's seq_no together with the values the row
// held when it was refunded, so that it never reaches another row that later
// takes the same number (a history file replaced by a fresh one numbers from 1
// again). Earlier versions wrote "<seq_no>\t<remarks>"; such lines are read too.
#pragma once

#include "store/SettlementRow.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

struct JournalEntry {
    enum class Kind {
        Refund,
        Payment,
        // A refund that may or may not have been done at the gateway: never
        // written to the row (its columns keep their meaning), only a mark
        // that the row reads "返金未確認" until a refund of it is done.
        UnknownRefund,
    };
    Kind kind = Kind::Refund;

    // Refund, UnknownRefund: the row refunded.
    std::int64_t seqNo = 0;
    // Refund, UnknownRefund: the row's type, date, tracking id and amount as
    // they stood, and in remarks what the row is to get ("返金日：…"), or for
    // an unknown refund when it was tried.
    // Payment: every value of the row to add.
    SettlementRow row;
    // A refund line of an earlier version: only seq_no and remarks are known.
    bool seqNoOnly = false;

    static JournalEntry Refund(const StoredSettlement& refunded, const QString& remarks);
    static JournalEntry Payment(const SettlementRow& row);
    static JournalEntry UnknownRefund(const StoredSettlement& row, const QString& triedAt);

    bool operator==(const JournalEntry&) const = default;
};

// The line for an entry, without its line break.
QByteArray JournalLine(const JournalEntry& entry);

// The entry a line holds (a trailing CR is ignored); empty for a line that
// cannot be read: not UTF-8, not an entry, or a value missing or out of range.
std::optional<JournalEntry> ParseJournalLine(const QByteArray& line);

// Whether a refund entry (settled or unknown) names this row: the same seq_no
// and the same type, date, tracking id and amount. An earlier version's line
// names only a seq_no; it is taken to name the row only when that row was
// settled no later than the refund its remarks date, so a row added after the
// refund (to a history file that replaced the one refunded) is never taken
// for it.
bool NamesRow(const JournalEntry& refund, const StoredSettlement& stored);
