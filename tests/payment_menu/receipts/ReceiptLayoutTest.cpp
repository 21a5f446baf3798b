/*
 * Tests the receipt layout functions against raw code page 932 bytes. FitCp932 cuts or pads a byte
 * string to a width without splitting a double-byte character. FitLeft, FitRight and FitText apply
 * the same fitting to a QString, measured in its CP932 bytes. BuildReceiptBody turns one
 * settlement row, a station text, a width and a time into seven lines: the date and station line,
 * a rule, the kind line, the amount line, the category line, a rule and an empty line. The kind
 * line is left out for an unknown kind. NarrowestReceiptWidth gives the width at which the longest
 * texts still fit whole.
 */
#include "receipts/ReceiptLayout.h"

#include <gtest/gtest.h>

namespace {

// CP932 bytes written out, so the expectations do not lean on the converter.
const QByteArray kKi("\x96\xD8");                        // 木
const QByteArray kStation("\x8B\xC7\x94\xD4\x81\x46");   // 局番：
const QByteArray kAmountLabel = QByteArray("\x8B\xE0\x8A\x7A") + "(Amount JPY):"; // 金額(Amount JPY):
const QByteArray kCategoryLabel = QByteArray("\x8B\xE6\x95\xAA") + "(CATEGORY):"; // 区分(CATEGORY):
const QByteArray kPaid("\x8E\x78\x95\xA5");              // 支払
const QByteArray kRefund("\x95\xD4\x8B\xE0");            // 返金

// Builds the blank runs that stand between a left-hand label and its right-aligned value in the
// expected lines.
QByteArray Blanks(int n)
{
    return QByteArray(n, ' ');
}

// Builds the rule lines. At width 80 the rule stops at 66 hyphens and blanks fill the rest.
QByteArray Hyphens(int n)
{
    return QByteArray(n, '-');
}

// The date line is built from this time, not from the row, so every expectation below is fixed.
// Its day name appears as kKi.
const QDateTime kThursday(QDate(2022, 11, 24), QTime(12, 34, 56));

// A paid row whose 12-digit tracking id and 4-digit amount fit the width-42 fields with room to
// spare. Tests copy it and change one field.
SettlementRow AlipayPayment()
{
    SettlementRow row;
    row.type = stAlipay;
    row.tracking = QStringLiteral("202211241234");
    row.yen = QStringLiteral("1000");
    row.status = ssPaid;
    return row;
}

} // namespace

TEST(FitCp932, KeepsWholeCharactersAndPadsToTheWidth)
{
    struct Case {
        const char* what;
        QByteArray text;
        int width;
        bool padAtEnd;
        QByteArray expected;
    };
    const QByteArray kinGaku("\x8B\xE0\x8A\x7A"); // 金額: the trail byte E0 is also a lead-byte value
    const QByteArray hyou("\x95\x5C");            // 表: the trail byte is an ASCII backslash
    // Worked case: "abcd" plus a two-byte character at width 5 keeps the 4 ASCII bytes. The
    // character would need bytes 5 and 6, so it is dropped whole and one blank fills the gap. With
    // "A" first at width 4, the bytes A, 8B and E0 make 3 whole bytes. FitCp932 has to step
    // through whole characters from the start to know that E0 here ends a character.
    const Case cases[] = {
        {"fits, padded at the end", "abc", 5, true, "abc  "},
        {"fits, padded in front", "abc", 5, false, "  abc"},
        {"exact width", "abcde", 5, true, "abcde"},
        {"too long, cut", "abcdefg", 5, false, "abcde"},
        {"width 0", "abc", 0, true, ""},
        {"negative width", "abc", -3, false, ""},
        {"empty text", "", 3, true, "   "},
        {"double-byte character one byte too wide", QByteArray("abcd") + kinGaku, 5, true, "abcd "},
        {"double-byte character one byte too wide, right-aligned", QByteArray("abcd") + kinGaku, 5, false, " abcd"},
        {"trail byte that looks like a lead byte", QByteArray("A") + kinGaku, 4, true,
            QByteArray("A\x8B\xE0") + " "},
        {"trail byte that looks like ASCII", hyou + hyou, 3, true, hyou + " "},
        {"half-width katakana take one byte", "\xB1\xB2\xB3", 2, true, "\xB1\xB2"},
    };
    // Each case is reported by its label, so one failing case does not hide the others.
    for (const Case& c : cases) {
        const QByteArray fitted = FitCp932(c.text, c.width, c.padAtEnd);
        EXPECT_EQ(fitted, c.expected) << c.what;
    }
}

TEST(FitText, MeasuresTextsInCp932Bytes)
{
    // The text is 4 CP932 bytes, so width 5 adds one blank at the end. At width 3 only the first
    // two-byte character fits, and the blank goes in front. The half-width text is 3 single bytes,
    // so width 4 adds one blank.
    EXPECT_EQ(FitLeft(QStringLiteral("局番"), 5), QStringLiteral("局番 "));
    EXPECT_EQ(FitRight(QStringLiteral("局番"), 3), QStringLiteral(" 局"));
    EXPECT_EQ(FitText(QStringLiteral("ｱｲｳ"), 4, true), QStringLiteral("ｱｲｳ "));
    EXPECT_EQ(AppendLine({QStringLiteral("a")}, QStringLiteral("b")), (QStringList{"a", "b"}));
}

TEST(ReceiptBody, WorkedExampleAtWidth42ByteForByte)
{
    // Line one adds up to 42: the date part takes 11 + 2 + 7 = 20 bytes, then 13 blanks, the
    // 6-byte station label and "000". The left labels take 15 bytes (kind) and 20 bytes (amount
    // and category). The values are right-aligned in what is left: 15 + 15 + 12, 20 + 18 + 4 and
    // 20 + 18 + 4.
    const QList<QByteArray> lines = BuildReceiptBody(AlipayPayment(), QStringLiteral("000"), 42, kThursday);
    // The day name takes two bytes, so the seconds fall off the 20-byte date.
    const QList<QByteArray> expected = {
        "2022/11/24(" + kKi + ") 12:34" + Blanks(13) + kStation + "000",
        Hyphens(42),
        "Alipay" + Blanks(9) + Blanks(15) + "202211241234",
        kAmountLabel + Blanks(3) + Blanks(18) + "1000",
        kCategoryLabel + Blanks(5) + Blanks(18) + kPaid,
        Hyphens(42),
        "",
    };
    EXPECT_EQ(lines, expected);
    // Only the first six lines are measured, because the seventh is empty at every width.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lines[i].size(), 42) << "line " << i + 1;
}

TEST(ReceiptBody, OtherWidths)
{
    SettlementRow refund = AlipayPayment();
    refund.status = ssRefunded;

    // At 80 the category line is the 20-byte label, 56 blanks and the 4-byte refund text, which
    // makes 80.
    const QList<QByteArray> wide = BuildReceiptBody(refund, QStringLiteral("000"), 80, kThursday);
    ASSERT_EQ(wide.size(), 7);
    EXPECT_EQ(wide[1], Hyphens(66) + Blanks(14)) << "the rule line is 66 hyphens, padded";
    EXPECT_EQ(wide[4], kCategoryLabel + Blanks(5) + Blanks(56) + kRefund);

    // At 20 the right-hand fields have no room; the kind line keeps 5 bytes.
    const QList<QByteArray> narrow = BuildReceiptBody(refund, QStringLiteral("000"), 20, kThursday);
    // The 20-byte date part alone fills the width, so the station is dropped. The kind label
    // leaves 5 bytes, and the tracking id keeps its first five digits. The amount and category
    // labels leave nothing, so no value is shown.
    const QList<QByteArray> expectedNarrow = {
        "2022/11/24(" + kKi + ") 12:34",
        Hyphens(20),
        "Alipay" + Blanks(9) + "20221",
        kAmountLabel + Blanks(3),
        kCategoryLabel + Blanks(5),
        Hyphens(20),
        "",
    };
    EXPECT_EQ(narrow, expectedNarrow);

    // At 0 only the left-hand labels remain, at their own widths.
    const QList<QByteArray> none = BuildReceiptBody(refund, QStringLiteral("000"), 0, kThursday);
    // Width 0 gives empty rule lines. The labels are not cut, so these lines are longer than the
    // width.
    const QList<QByteArray> expectedNone = {
        "2022/11/24(" + kKi + ") 12:34",
        "",
        "Alipay" + Blanks(9),
        kAmountLabel + Blanks(3),
        kCategoryLabel + Blanks(5),
        "",
        "",
    };
    EXPECT_EQ(none, expectedNone);
}

TEST(ReceiptBody, TrackingIdLongerThanItsFieldKeepsItsHead)
{
    SettlementRow row = AlipayPayment();
    row.tracking = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    const QList<QByteArray> lines = BuildReceiptBody(row, QStringLiteral("000"), 42, kThursday);
    // The 15-byte label leaves 27 bytes, so the 36-character id keeps its first 27 characters: the
    // alphabet and "0".
    EXPECT_EQ(lines[2], "Alipay" + Blanks(9) + "ABCDEFGHIJKLMNOPQRSTUVWXYZ0");
}

TEST(ReceiptBody, TestReceiptAndUnknownKind)
{
    // A test row with placeholder texts. Its status is never set, yet its category line shows the
    // paid text.
    SettlementRow test;
    test.type = stTest;
    test.date = QStringLiteral("yyyy/mm/dd");
    test.tracking = QStringLiteral("nnnnnnnnnnnnn");
    test.yen = QStringLiteral("999,999,999");
    const QList<QByteArray> lines = BuildReceiptBody(test, QStringLiteral("007"), 42, kThursday);
    ASSERT_EQ(lines.size(), 7);
    // A station of "007" ends line one: the 6-byte label plus 3 digits is the last 9 bytes.
    EXPECT_EQ(lines[0].right(9), kStation + "007");
    // "Test" is padded to the same 15-byte label as the other kinds. Then come 14 blanks and the
    // 13 placeholder characters, 42 in all.
    EXPECT_EQ(lines[2], "Test" + Blanks(11) + Blanks(14) + "nnnnnnnnnnnnn");
    // The 11-character amount is taken as given, commas included: 20 + 11 + 11 = 42.
    EXPECT_EQ(lines[3], kAmountLabel + Blanks(3) + Blanks(11) + "999,999,999");
    EXPECT_EQ(lines[4].right(4), kPaid);

    SettlementRow unknown = AlipayPayment();
    // A type with no kind label drops the whole kind line. Six lines are left, and the amount line
    // moves up to index 2.
    unknown.type = 9;
    const QList<QByteArray> withoutKind = BuildReceiptBody(unknown, QStringLiteral("000"), 42, kThursday);
    ASSERT_EQ(withoutKind.size(), 6);
    EXPECT_TRUE(withoutKind[2].startsWith(kAmountLabel));
}

TEST(ReceiptBody, NarrowestWidthPrintsTheLongestTextsOfEveryLineWhole)
{
    SettlementRow row = AlipayPayment();
    row.tracking = QStringLiteral("123456789012345678"); // as long as the payment library's ids get
    row.yen = QStringLiteral("-2147483648");
    row.status = ssRefunded;
    const QByteArray station("\x93\x8C\x8B\x9E\x93\x73"); // 東京都: three characters, double-byte
    // The kind line is the widest here: 15 bytes of label plus 18 digits is 33. Because that line
    // must equal the width exactly, the expectations pin this width at 33.
    const int width = NarrowestReceiptWidth();

    const QList<QByteArray> lines = BuildReceiptBody(row, QStringLiteral("東京都"), width, kThursday);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[0].endsWith(kStation + station)) << lines[0].toStdString();
    EXPECT_EQ(lines[2], "Alipay" + Blanks(9) + "123456789012345678");
    EXPECT_TRUE(lines[3].endsWith("-2147483648")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].endsWith(kRefund));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lines[i].size(), width) << "line " << i + 1;

    // One column less and the transaction id loses its end.
    const QList<QByteArray> narrower = BuildReceiptBody(row, QStringLiteral("東京都"), width - 1, kThursday);
    // At 32 the tracking field has 17 bytes, so only the last digit is lost.
    EXPECT_EQ(narrower[2], "Alipay" + Blanks(9) + "12345678901234567");
}
