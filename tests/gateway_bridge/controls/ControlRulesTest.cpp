// The numeric rules of the controls, checked without widgets.
#include "ControlTestSupport.h"

#include "controls/BlinkLabel.h"
#include "controls/ButtonLayout.h"
#include "controls/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

using namespace controls;

// The expected colours fit begin + (end − begin) × row / (rows − 1) per channel, truncated toward
// zero: white to silver over 3 rows gives 0xFF − 31 = 0xE0 at row 1, and a one-row button is just
// the begin colour.
TEST(ButtonGradient, RowsStepByTruncatedDivision)
{
    const QColor white(0xFF, 0xFF, 0xFF), silver(0xC0, 0xC0, 0xC0);
    EXPECT_EQ(GradientRow(white, silver, 0, 3), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(GradientRow(white, silver, 1, 3), QColor(0xE0, 0xE0, 0xE0)); // -63 / 2 = -31
    EXPECT_EQ(GradientRow(white, silver, 2, 3), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(GradientRow(white, silver, 0, 1), white);
    // Channels move independently, upwards as well as downwards.
    EXPECT_EQ(GradientRow(QColor(0, 100, 255), QColor(255, 100, 0), 1, 4), QColor(85, 100, 170));
}

// Only the three tops are compared. In the table, topB equals topA plus the second and fourth
// inputs whenever it is pushed below A: 20 + 27 + 4 = 51, 3 + 27 + 4 = 34 and 90 + 19 + 4 = 113.
TEST(ButtonCaptions, TopsOfBothLines)
{
    struct Case {
        const char* name;
        CaptionLayoutInput in;
        CaptionLayout expected;
    };
    const Case cases[] = {
        {"OnlyA", {65, 27, 27, 4, false, true, true, 0}, {20, 51, 20}},
        {"AAndB", {65, 27, 27, 4, false, false, true, 0}, {3, 34, 3}},
        {"OnlyBNoPlusOne", {42, 16, 16, 4, true, false, true, 0}, {3, 13, 13}},
        {"FixedTopBelowA", {119, 19, 19, 4, false, false, false, 90}, {90, 113, 90}},
        {"FixedTopOnlyB", {119, 19, 19, 4, true, false, false, 90}, {90, 90, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = LayOutCaptions(c.in);
        EXPECT_EQ(out.topA, c.expected.topA);
        EXPECT_EQ(out.topB, c.expected.topB);
        EXPECT_EQ(out.captionTop, c.expected.captionTop);
    }
}

// The room left after the items, first argument minus second, is split over one gap fewer than the
// third argument, with the remainder going to the first gaps: 101 − 40 = 61 over 3 gaps is 20 rest
// 1, so 21, 20, 20; a negative 30 − 40 = −10 gives −4, −3, −3; a single item has no gaps.
TEST(ButtonCaptions, EvenSpreadPutsRemainderIntoFirstGaps)
{
    EXPECT_EQ(EvenGaps(101, 40, 4), (std::vector<int>{21, 20, 20}));
    EXPECT_EQ(EvenGaps(30, 40, 4), (std::vector<int>{-4, -3, -3}));
    EXPECT_EQ(EvenGaps(42, 40, 3), (std::vector<int>{1, 1}));
    EXPECT_TRUE(EvenGaps(50, 10, 1).empty());
}

// Everything but digits and a leading minus is dropped: " *-12a3" becomes "-123" because the minus
// still comes before any digit. A minus after a digit, a doubled minus, or nothing left but a sign
// gives "0", and leading zeros are kept, as in "-05".
TEST(NumberText, MakeNumKeepsOnlyANumber)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "0"},        {"-", "0"},        {"1-2", "0"},       {"--5", "0"}, {"-05", "-05"},
        {"1,234", "1234"}, {"\\1,234", "1234"}, {" *-12a3", "-123"}, {"abc", "0"}, {"12-", "0"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(MakeNum(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    // CommaCnt counts the commas, two in "1,234,567".
    EXPECT_EQ(CommaCnt(QStringLiteral("1,234,567")), 2);
}

TEST(NumberText, GroupingByThree)
{
    // An empty string groups as "0"; sixteen nines still get a comma every three digits from the
    // right.
    EXPECT_EQ(GroupDigits(QString()), QStringLiteral("0"));
    EXPECT_EQ(GroupDigits(QStringLiteral("123")), QStringLiteral("123"));
    EXPECT_EQ(GroupDigits(QStringLiteral("1234")), QStringLiteral("1,234"));
    EXPECT_EQ(GroupDigits(QStringLiteral("1234567")), QStringLiteral("1,234,567"));
    EXPECT_EQ(GroupDigits(QStringLiteral("9999999999999999")), QStringLiteral("9,999,999,999,999,999"));
}

TEST(NumberText, DigitsConvertExactlyAndSaturate)
{
    DecimalNumber n;
    // Parsing is exact past 2^53: 9007199254740993 is 2^53 + 1, and the four leading zeros do not
    // count toward the 16 digits.
    ASSERT_TRUE(DecimalNumber::Parse(QStringLiteral("-0009007199254740993"), n));
    EXPECT_EQ(n.ToInt64(), -9007199254740993LL);
    EXPECT_EQ(n.DigitCount(), 16);
    // A minus zero parses as zero without the sign.
    ASSERT_TRUE(DecimalNumber::Parse(QStringLiteral("-0"), n));
    EXPECT_TRUE(n.IsZero());
    EXPECT_FALSE(n.negative);
    // Values beyond the int64 range saturate: 24 digits and 2^63 both give the maximum, while
    // −2^63 fits exactly as the minimum, and FromInt64 writes the minimum back digit for digit.
    ASSERT_TRUE(DecimalNumber::Parse(QStringLiteral("123456789012345678901234"), n));
    EXPECT_EQ(n.ToInt64(), std::numeric_limits<std::int64_t>::max());
    ASSERT_TRUE(DecimalNumber::Parse(QStringLiteral("-9223372036854775808"), n));
    EXPECT_EQ(n.ToInt64(), std::numeric_limits<std::int64_t>::min());
    ASSERT_TRUE(DecimalNumber::Parse(QStringLiteral("9223372036854775808"), n));
    EXPECT_EQ(n.ToInt64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(DecimalNumber::FromInt64(std::numeric_limits<std::int64_t>::min()).ToString(),
              QStringLiteral("-9223372036854775808"));
}

// Zero stays zero, rates from 1 to 99 are raised to 100, and every other value passes through, up
// to 0xFFFFFFFF.
TEST(BlinkRules, RateBecomesAtLeast100UnlessZero)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 0}, {1, 100}, {99, 100}, {100, 100}, {500, 500}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EffectiveBlinkRate(in), out) << in;
}

// The table keeps the shadow offset on an axis only where it points away from the side the text is
// aligned to: left or top alignment keeps positive offsets and zeroes negative ones, right or
// bottom the reverse, and centring halves the offset truncated toward zero, −3 to −1 and 5 to 2.
TEST(BlinkRules, ShadowShiftKeepsTextAndShadowInside)
{
    using A = TAlignment;
    using L = TTextLayout;
    struct Case {
        A a;
        L l;
        int ox, oy;
        QPoint shift;
    };
    const Case cases[] = {
        {A::taLeftJustify, L::tlTop, 2, 2, {2, 2}},    {A::taRightJustify, L::tlTop, 2, 2, {0, 2}},
        {A::taCenter, L::tlTop, 2, 2, {1, 2}},         {A::taLeftJustify, L::tlBottom, 2, 2, {2, 0}},
        {A::taRightJustify, L::tlBottom, -3, -3, {-3, -3}}, {A::taLeftJustify, L::tlTop, -3, -3, {0, 0}},
        {A::taCenter, L::tlCenter, -3, 5, {-1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShadowShift(c.a, c.l, c.ox, c.oy), c.shift) << c.ox << "," << c.oy;
}
