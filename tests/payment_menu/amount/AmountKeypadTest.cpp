// The amount entry's keypad and keyboard rules, on the real form.
#include "fixtures/MenuFixture.h"

namespace {

struct KeypadCase {
    const char* keys; // space separated: "b<caption>" clicks a keypad button, "k<char>" types a
                      // character, "kBS" / "kDel" press Backspace / Delete
    const char* digits;
    int sign;
    const char* view;
};

class AmountKeypadTest : public MenuFixture, public ::testing::WithParamInterface<KeypadCase> {
protected:
    // Backspace and Delete are matched as whole tokens before the prefix is read, so "kBS" is
    // never typed as the letter B; every other token is a prefix letter plus the rest, e.g. "b00"
    // clicks BtnNum00 and "bC" clicks BtnNumC.
    void Press(const QString& token)
    {
        if (token == QLatin1String("kBS"))
            return Key(Entry(), Qt::Key_Backspace);
        if (token == QLatin1String("kDel"))
            return Key(Entry(), Qt::Key_Delete);
        const QString rest = token.mid(1);
        if (token.startsWith(u'b')) {
            const QString name = rest == QLatin1String("C") ? QStringLiteral("BtnNumC") : QStringLiteral("BtnNum") + rest;
            return Click(Entry(), name.toLatin1().constData());
        }
        // Characters other than digits, minus and plus go out as Qt::Key_X carrying their own
        // text, so "kx" and "k*" both arrive as Key_X; the table expects the entry to ignore them.
        const QChar c = rest.at(0);
        // Qt's digit keys are consecutive, so '7' gives Qt::Key_0 + 7, which is Qt::Key_7.
        const int key = c.isDigit() ? Qt::Key_0 + (c.unicode() - u'0')
            : c == u'-'             ? Qt::Key_Minus
            : c == u'+'             ? Qt::Key_Plus
                                    : Qt::Key_X;
        Key(Entry(), key, rest);
    }
};

// Each table row starts a fresh entry and replays its keys; e.g. "k- b1 b2 bC" ends at "0" with
// sign 1, so clearing also drops the minus, and a tenth digit after nine is dropped.
TEST_P(AmountKeypadTest, KeysGiveDigitsSignAndView)
{
    StartMenu();
    Entry()->StartEntry(QStringLiteral("wechatpay"));
    const KeypadCase& c = GetParam();
    // SkipEmptyParts keeps doubled spaces from producing an empty token, which Press could not
    // read a first character from.
    for (const QString& token : QString::fromUtf8(c.keys).split(u' ', Qt::SkipEmptyParts))
        Press(token);

    EXPECT_EQ(Entry()->KeyedDigits(), QString::fromUtf8(c.digits));
    EXPECT_EQ(Entry()->AmountSign(), c.sign);
    // The view shows the yen sign, any minus, thousands separated by commas, and an ideographic
    // space at the end.
    EXPECT_EQ(Find<QLineEdit>(Entry(), "numView")->text(), QString::fromUtf8(c.view));
}

// U+3000 ends every view.
INSTANTIATE_TEST_SUITE_P(Table, AmountKeypadTest,
    ::testing::Values(KeypadCase{"b1 b2 b3", "123", 1, "￥123　"},
        KeypadCase{"b0", "0", 1, "￥0　"},
        KeypadCase{"k0", "0", 1, "￥0　"},
        KeypadCase{"b5", "5", 1, "￥5　"},
        KeypadCase{"b1 b00", "100", 1, "￥100　"},
        KeypadCase{"b00", "0", 1, "￥0　"},
        KeypadCase{"b1 b2 b3 b4 b5 b6 b7", "1234567", 1, "￥1,234,567　"},
        KeypadCase{"b1 b2 b3 b4 b5 b6 b7 b8 b9 b1", "123456789", 1, "￥123,456,789　"},
        KeypadCase{"b1 b2 b3 b4 b5 b6 b7 b8 b9 k1", "123456789", 1, "￥123,456,789　"},
        KeypadCase{"b1 b2 b3 b4 b5 b6 b7 b8 b9 b0", "123456789", 1, "￥123,456,789　"},
        KeypadCase{"b1 b2 b3 b4 b5 b6 b7 b8 b00", "123456780", 1, "￥123,456,780　"},
        KeypadCase{"k- b1 b5 b0 b0", "1500", -1, "￥-1,500　"},
        KeypadCase{"k- k1 k5 k0 k0", "1500", -1, "￥-1,500　"},
        KeypadCase{"k- b5 k+", "5", 1, "￥5　"},
        KeypadCase{"k- b1 b2 bC", "0", 1, "￥0　"},
        KeypadCase{"k- b1 b2 kBS", "0", 1, "￥0　"},
        KeypadCase{"k- b1 b2 kDel", "0", 1, "￥0　"},
        KeypadCase{"b4 kx k*", "4", 1, "￥4　"}));

class AmountEntryTest : public MenuFixture {};

// StartEntry resets the digits to "0", the sign to 1 and the memo to the amount prompt, but leaves
// the staff field's text as it was.
TEST_F(AmountEntryTest, NewEntryStartsAtZeroAndKeepsTheStaffName)
{
    StartMenu();
    Entry()->StartEntry(QStringLiteral("alipay"));
    // Amount() is sign times digits here: "-25" gives -25.
    KeyAmount(QStringLiteral("-25"));
    Find<QLineEdit>(Entry(), "EditStaff")->setText(QStringLiteral("佐藤"));
    EXPECT_EQ(Entry()->Amount(), -25);

    Entry()->StartEntry(QStringLiteral("wechatpay"));
    EXPECT_EQ(Entry()->PaymentMethod(), QStringLiteral("wechatpay"));
    EXPECT_EQ(Entry()->KeyedDigits(), QStringLiteral("0"));
    EXPECT_EQ(Entry()->AmountSign(), 1);
    EXPECT_EQ(MemoText(), QStringLiteral("決済する金額を入力してください。"));
    EXPECT_EQ(Find<QLineEdit>(Entry(), "EditStaff")->text(), QStringLiteral("佐藤"));
}

// Keys sent to the staff field stay there: its minus and Backspace change neither the amount's
// digits nor its sign.
TEST_F(AmountEntryTest, StaffFieldKeepsTheKeysTypedIntoIt)
{
    StartMenu();
    Entry()->StartEntry(QStringLiteral("wechatpay"));
    KeyAmount(QStringLiteral("7"));
    auto* staff = Find<QLineEdit>(Entry(), "EditStaff");
    Key(staff, Qt::Key_5, QStringLiteral("5"));
    Key(staff, Qt::Key_Minus, QStringLiteral("-"));
    Key(staff, Qt::Key_Backspace);
    EXPECT_EQ(staff->text(), QStringLiteral("5"));
    EXPECT_EQ(Entry()->KeyedDigits(), QStringLiteral("7"));
    EXPECT_EQ(Entry()->AmountSign(), 1);
}

} // namespace
