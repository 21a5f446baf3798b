#include "receipts/ReceiptLayout.h"

#include "platform/DateFormat.h"
#include "platform/Text.h"
#include "shared/PaymentResult.h"

#include <algorithm>

namespace {

bool IsCp932LeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Label columns on the left keep these widths whatever the receipt width.
constexpr int kLabelWidth = 20;
constexpr int kKindWidth = 15;

// The longest text each right-hand field is given, in CP932 bytes.
// "局番：" and a station number of three characters (as many as the
// settings screen takes), double-byte at worst.
constexpr int kWidestStation = 6 + 3 * 2;
constexpr int kWidestTracking = PAYMENT_RESULT_TRANS_ID_MAX;
// A 32-bit amount as the store keeps it ("-2147483648"), or the test
// receipt's "999,999,999".
constexpr int kWidestAmount = 11;
// "支払" or "返金".
constexpr int kWidestCategory = 4;

} // namespace

QByteArray FitCp932(const QByteArray& cp932, int width, bool padAtEnd)
{
    if (width <= 0)
        return QByteArray();

    // Walk character by character: a trail byte may look like a lead byte, so
    // the bytes cannot be judged one at a time.
    qsizetype kept = 0;
    while (kept < cp932.size()) {
        const bool doubleByte = IsCp932LeadByte(static_cast<unsigned char>(cp932[kept])) && kept + 1 < cp932.size();
        const qsizetype next = kept + (doubleByte ? 2 : 1);
        if (next > width)
            break;
        kept = next;
    }

    QByteArray fitted = cp932.left(kept);
    const QByteArray pad(width - fitted.size(), ' ');
    return padAtEnd ? fitted + pad : pad + fitted;
}

QString FitText(const QString& text, int width, bool padAtEnd)
{
    return platform::Text::FromCp932(FitCp932(platform::Text::ToCp932(text), width, padAtEnd));
}

QString FitLeft(const QString& text, int width)
{
    return FitText(text, width, true);
}

QString FitRight(const QString& text, int width)
{
    return FitText(text, width, false);
}

QByteArray FitLeftCp932(const QString& text, int width)
{
    return FitCp932(platform::Text::ToCp932(text), width, true);
}

QByteArray FitRightCp932(const QString& text, int width)
{
    return FitCp932(platform::Text::ToCp932(text), width, false);
}

QStringList AppendLine(QStringList lines, const QString& text)
{
    lines.append(text);
    return lines;
}

QList<QByteArray> BuildReceiptBody(const SettlementRow& row, const QString& stationNo, int width, const QDateTime& now)
{
    const QString rule = QString::fromLatin1(kReceiptRuleLine);
    QList<QByteArray> lines;
    lines << FitLeftCp932(platform::FormatDateTime(QStringLiteral("yyyy/mm/dd(ddd) hh:nn:ss"), now), kLabelWidth)
                 + FitRightCp932(QStringLiteral("局番：") + stationNo, width - kLabelWidth);
    lines << FitLeftCp932(rule, width);
    const QString kind = SettlementTypeReceiptText(row.type);
    if (!kind.isEmpty())
        lines << FitLeftCp932(kind, kKindWidth) + FitRightCp932(row.tracking, width - kKindWidth);
    lines << FitLeftCp932(QStringLiteral("金額(Amount JPY):"), kLabelWidth) + FitRightCp932(row.yen, width - kLabelWidth);
    lines << FitLeftCp932(QStringLiteral("区分(CATEGORY):"), kLabelWidth)
            + FitRightCp932(SettlementStatusReceiptCategory(row.status), width - kLabelWidth);
    lines << FitLeftCp932(rule, width);
    lines << QByteArray();
    return lines;
}

int NarrowestReceiptWidth()
{
    return std::max({kLabelWidth + kWidestStation, kKindWidth + kWidestTracking, kLabelWidth + kWidestAmount,
        kLabelWidth + kWidestCategory});
}
