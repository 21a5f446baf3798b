/*
 * Turns settlement journal entries into one-line JSON texts and back, and decides whether a refund
 * entry applies to a stored row. JournalLine writes an ordered object whose members depend on the
 * entry's kind. ParseJournalLine drops a trailing CR, checks the bytes are UTF-8, and sends lines
 * not starting with '{' to the tab-separated reader of earlier versions. JSON lines are dispatched
 * on "kind" to ParseRefund or ParsePayment, which need every member present with the right type.
 * NamesRow matches a new-style refund on its copied row values, and an earlier-style one by
 * comparing its remarks time with the row's settlement time.
 */
#include "store/JournalEntry.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <limits>

namespace {

using Json = nlohmann::ordered_json;

// Writer and reader share these constants, so a line JournalLine writes is always recognised by
// ParseJournalLine.
const char kRefund[] = "refund";
const char kPayment[] = "payment";
const char kUnknownRefund[] = "refund_unknown";

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// A remark is one line of our own text: a CR or LF in it came from a hand
// edit or a line end and must not reach the row.
QString OneLine(QString text)
{
    // Both characters are removed rather than replaced, so "a\r\nb" becomes "ab".
    return text.remove(u'\r').remove(u'\n');
}

// The value of `key` when it is a string.
std::optional<QString> TextOf(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// The value of `key` when it is a whole number within [low, high]. Read as
// 64 bits, never narrower: row numbers go beyond 32 bits.
std::optional<std::int64_t> NumberOf(const Json& object, const char* key, std::int64_t low, std::int64_t high)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return std::nullopt;
    // The library stores non-negative numbers as unsigned; 9223372036854775808 would wrap to the
    // int64 minimum when read as signed, and would then pass the int range check for "type".
    if (found->is_number_unsigned()
        && found->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    const std::int64_t value = found->get<std::int64_t>();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
// A seq_no is 1 or more, so 0 and negative numbers are refused.
constexpr std::int64_t kSeqNoMax = std::numeric_limits<std::int64_t>::max();

std::optional<JournalEntry> ParseRefund(const Json& object, JournalEntry::Kind kind)
{
    const auto seqNo = NumberOf(object, "seq_no", 1, kSeqNoMax);
    const auto type = NumberOf(object, "type", kIntMin, kIntMax);
    const auto date = TextOf(object, "date");
    const auto tracking = TextOf(object, "tracking");
    const auto yen = TextOf(object, "yen");
    const auto remarks = TextOf(object, "remarks");
    // One missing or mistyped member refuses the whole line instead of filling a default.
    if (!seqNo || !type || !date || !tracking || !yen || !remarks)
        return std::nullopt;
    JournalEntry entry;
    entry.kind = kind;
    entry.seqNo = *seqNo;
    entry.row.type = static_cast<int>(*type);
    entry.row.date = *date;
    entry.row.tracking = *tracking;
    entry.row.yen = *yen;
    // A refund line carries no status; every refund row reads as refunded.
    entry.row.status = ssRefunded;
    entry.row.remarks = OneLine(*remarks);
    return entry;
}

std::optional<JournalEntry> ParsePayment(const Json& object)
{
    const auto type = NumberOf(object, "type", kIntMin, kIntMax);
    const auto status = NumberOf(object, "status", kIntMin, kIntMax);
    const auto date = TextOf(object, "date");
    const auto tracking = TextOf(object, "tracking");
    const auto yen = TextOf(object, "yen");
    const auto base = TextOf(object, "base");
    const auto rate = TextOf(object, "rate");
    const auto staff = TextOf(object, "staff");
    const auto remarks = TextOf(object, "remarks");
    // Only a JSON true or false is taken here; 0 or 1 refuses the line.
    const auto coordinated = object.find("coordinated");
    if (!type || !status || !date || !tracking || !yen || !base || !rate || !staff || !remarks
        || coordinated == object.end() || !coordinated->is_boolean())
        return std::nullopt;
    return JournalEntry::Payment(SettlementRow{static_cast<int>(*type), *date, *tracking, *yen, *base, *rate,
        static_cast<int>(*status), *staff, *remarks, coordinated->get<bool>()});
}

// "<seq_no>\t<remarks>", as earlier versions wrote refunds.
std::optional<JournalEntry> ParseEarlierLine(const QString& line)
{
    // At most 19 digits keeps the number near int64 width; a 19-digit value above the maximum,
    // such as 9999999999999999999, still fails toLongLong and is refused through ok.
    static const QRegularExpression earlier(QStringLiteral("^([0-9]{1,19})\t(.*)$"));
    const QRegularExpressionMatch match = earlier.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong seqNo = match.captured(1).toLongLong(&ok);
    // Zero is refused, the same lower bound the JSON reader puts on seq_no.
    if (!ok || seqNo <= 0)
        return std::nullopt;
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::Refund;
    entry.seqNo = seqNo;
    entry.row.status = ssRefunded;
    entry.row.remarks = OneLine(match.captured(2));
    // Type, date, tracking and yen stay at their defaults, so NamesRow must judge this entry by
    // the time in its remarks.
    entry.seqNoOnly = true;
    return entry;
}

// The settlement time a date text holds, as a text that sorts by time:
// "yyyy/mm/dd hh:nn:ss" as stored. Empty for anything else.
QString SortableTime(const QString& text)
{
    static const QRegularExpression stamp(QStringLiteral("^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    // Each field is zero-padded and fixed-width, from year down to seconds, so comparing two such
    // texts character by character orders them by time.
    return stamp.match(text).hasMatch() ? text : QString();
}

// Copies the row's identifying values as they stand at refund time, so NamesRow can later require
// them unchanged.
JournalEntry RefundOf(JournalEntry::Kind kind, const StoredSettlement& refunded, const QString& remarks)
{
    JournalEntry entry;
    entry.kind = kind;
    entry.seqNo = refunded.seqNo;
    entry.row.type = refunded.row.type;
    entry.row.date = refunded.row.date;
    entry.row.tracking = refunded.row.tracking;
    entry.row.yen = refunded.row.yen;
    entry.row.status = ssRefunded;
    entry.row.remarks = OneLine(remarks);
    return entry;
}

} // namespace

JournalEntry JournalEntry::Refund(const StoredSettlement& refunded, const QString& remarks)
{
    return RefundOf(Kind::Refund, refunded, remarks);
}

JournalEntry JournalEntry::UnknownRefund(const StoredSettlement& row, const QString& triedAt)
{
    // For an unknown refund the remarks hold when the refund was tried.
    return RefundOf(Kind::UnknownRefund, row, triedAt);
}

JournalEntry JournalEntry::Payment(const SettlementRow& row)
{
    JournalEntry entry;
    entry.kind = Kind::Payment;
    entry.row = row;
    return entry;
}

QByteArray JournalLine(const JournalEntry& entry)
{
    const SettlementRow& row = entry.row;
    Json line;
    // Both refund kinds write the same members and differ only in the "kind" text.
    if (entry.kind != JournalEntry::Kind::Payment) {
        line["kind"] = entry.kind == JournalEntry::Kind::Refund ? kRefund : kUnknownRefund;
        line["seq_no"] = entry.seqNo;
        line["type"] = row.type;
        line["date"] = Utf8(row.date);
        line["tracking"] = Utf8(row.tracking);
        line["yen"] = Utf8(row.yen);
        line["remarks"] = Utf8(OneLine(row.remarks));
    } else {
        line["kind"] = kPayment;
        line["type"] = row.type;
        line["date"] = Utf8(row.date);
        line["tracking"] = Utf8(row.tracking);
        line["yen"] = Utf8(row.yen);
        line["base"] = Utf8(row.base);
        line["rate"] = Utf8(row.rate);
        line["status"] = row.status;
        line["staff"] = Utf8(row.staff);
        line["remarks"] = Utf8(row.remarks);
        line["coordinated"] = row.coordinated;
    }
    // Kept readable for whoever opens the file: no \u escapes for Japanese.
    // Texts from QString are valid UTF-8, and control characters are escaped.
    return QByteArray::fromStdString(line.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<JournalEntry> ParseJournalLine(const QByteArray& line)
{
    QByteArray bytes = line;
    // A CRLF line end leaves this CR once the caller splits on LF.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // The decoded text is only used by the earlier-format reader, but the UTF-8 check covers JSON
    // lines too.
    if (utf8.hasError())
        return std::nullopt;
    // The test is on the raw bytes, so a JSON line preceded by spaces is tried as an
    // earlier-format line.
    if (!bytes.startsWith('{'))
        return ParseEarlierLine(text);

    // With exceptions off, malformed JSON yields a discarded value, which is not an object and so
    // gets refused without throwing.
    const Json object = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    const auto kind = TextOf(object, "kind");
    // A missing or non-string "kind" is nullopt, which matches none of the three kinds and ends in
    // refusal.
    if (kind == QLatin1String(kRefund))
        return ParseRefund(object, JournalEntry::Kind::Refund);
    if (kind == QLatin1String(kUnknownRefund))
        return ParseRefund(object, JournalEntry::Kind::UnknownRefund);
    if (kind == QLatin1String(kPayment))
        return ParsePayment(object);
    return std::nullopt;
}

bool NamesRow(const JournalEntry& refund, const StoredSettlement& stored)
{
    // A payment entry never names a row, and a differing seq_no is never a match.
    if (refund.kind == JournalEntry::Kind::Payment || refund.seqNo != stored.seqNo)
        return false;
    if (!refund.seqNoOnly)
        return refund.row.type == stored.row.type && refund.row.date == stored.row.date
            && refund.row.tracking == stored.row.tracking && refund.row.yen == stored.row.yen;
    static const QString kRefundDay = QStringLiteral("返金日：");
    if (!refund.row.remarks.startsWith(kRefundDay))
        return false;
    const QString refundedAt = SortableTime(refund.row.remarks.mid(kRefundDay.size()));
    const QString settledAt = SortableTime(stored.row.date);
    // If either time is malformed the match fails; a row settled one second after the refund time
    // in the remarks compares greater and is not taken.
    return !refundedAt.isEmpty() && !settledAt.isEmpty() && settledAt <= refundedAt;
}
