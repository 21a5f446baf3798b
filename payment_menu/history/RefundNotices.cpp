/*
 * Builds the cashier's notice texts from journal data. Each function only assembles strings. The
 * unrecorded-refund notice chooses its wording by where the journal kept the refund. The
 * unmatched-refund notice lists at most `kMaxListedRefunds` entries and counts the rest.
 * `WithTooLargeJournals` appends the too-large files to any earlier notice.
 */
#include "history/RefundNotices.h"

#include <algorithm>

namespace {

QString TrackingText(const QString& tracking)
{
    // An empty tracking id is shown as a fixed word for none, so the line never ends blank.
    return tracking.isEmpty() ? QStringLiteral("なし") : tracking;
}

} // namespace

QString UnrecordedRefundNotice(JournalPlace place, const StoredSettlement& refunded, std::int64_t refundedYen)
{
    // The facts block starts after a blank line, then gives amount, transaction ID and date on
    // separate lines; both wordings share it.
    const QString facts = QStringLiteral("\n\n返金金額:") + QString::number(refundedYen) + QStringLiteral("\n取引ID:")
        + TrackingText(refunded.row.tracking) + QStringLiteral("\n決済日時:") + refunded.row.date;
    // Only `Nowhere` gets the warning that the row becomes refundable again after a restart. Every
    // other place gets the text saying it will not.
    if (place == JournalPlace::Nowhere)
        return QStringLiteral("返金は完了しましたが、どこにも記録できませんでした。\n"
                              "プログラムを再起動すると、この決済は再び返金できる状態で表示されます。"
                              "二重に返金しないでください。\n"
                              "返金金額と取引IDを控えてください。")
            + facts;
    return QStringLiteral("返金は完了しましたが、決済履歴を更新できませんでした。\n"
                          "返金は記録を待っており、この決済が再び返金の対象になることはありません。\n"
                          "返金金額と取引IDを控えてください。")
        + facts;
}

QString UnmatchedRefundsNotice(const std::vector<JournalEntry>& unmatched, int unreadableLines)
{
    if (unmatched.empty() && unreadableLines == 0)
        return QString();
    // With no unmatched refunds, only unreadable lines can be the reason, so the headline becomes
    // a plain support request.
    QString text = unmatched.empty()
        ? QStringLiteral("決済履歴に書き込めなかった決済・返金の記録に、読み取れない行があります。\n"
                         "サポートに連絡してください。")
        : QStringLiteral("決済履歴に該当する決済が見つからない返金の記録があります。\n"
                         "返金は完了しています。サポートに連絡してください。");
    // A journal that grew large must not make a box too tall to answer, nor
    // hold up every opening of the screen.
    const size_t listed = std::min(unmatched.size(), size_t(kMaxListedRefunds));
    for (size_t i = 0; i < listed; ++i) {
        const JournalEntry& entry = unmatched[i];
        text += QStringLiteral("\n\n");
        // Entries recorded with only a seq_no show the number and a note that amount and ID were
        // not kept.
        if (entry.seqNoOnly)
            text += QStringLiteral("番号:") + QString::number(entry.seqNo)
                + QStringLiteral("（金額と取引IDの記録なし）");
        else
            text += QStringLiteral("返金金額:") + entry.row.yen + QStringLiteral("\n取引ID:")
                + TrackingText(entry.row.tracking) + QStringLiteral("\n決済日時:") + entry.row.date;
        // The remarks line is added for each entry, including entries whose remarks are empty.
        text += u'\n' + entry.row.remarks;
    }
    if (unmatched.size() > listed)
        text += QStringLiteral("\n\nほかに") + QString::number(unmatched.size() - listed)
            + QStringLiteral("件の返金の記録があります。");
    // The count of unreadable lines comes after the list.
    if (unreadableLines > 0)
        text += QStringLiteral("\n\n読み取れない記録:") + QString::number(unreadableLines) + QStringLiteral("行");
    return text;
}

QString WithTooLargeJournals(const QString& notice, const QStringList& tooLargeFiles)
{
    if (tooLargeFiles.isEmpty())
        return notice;
    // The blank-line separator is added only when there is a notice before it.
    QString text = notice.isEmpty() ? QString() : notice + QStringLiteral("\n\n");
    text += QStringLiteral("決済履歴に書き込めなかった決済・返金の記録ファイルが大きすぎるため、読み込みませんでした。\n"
                           "ファイルはそのまま残してあります。サポートに連絡してください。");
    // Each too-large file path goes on its own line.
    for (const QString& path : tooLargeFiles)
        text += u'\n' + path;
    return text;
}
