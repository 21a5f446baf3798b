/*
 * Drives TNumEdit through real key, mouse and focus events and checks what it shows, what value it
 * holds, where the caret sits and when it beeps. Most key behaviour sits in one table: each
 * KeyCase configures a fresh edit, types a key string through Type, and compares text, ValueText,
 * caret, text colour and the count from a BeepCounter that replaces the beep while it lives.
 * Setters that warn are checked with a MessageBoxAnswerer closing the modal box. Focus, Enter,
 * Escape, colour and click behaviour need a shown, active window, which the NumEditInWindow
 * fixture provides with a plain QLineEdit as the next focus target.
 */
#include "ControlTestSupport.h"

#include "controls/NumEdit.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

using controls_test::BeepCounter;
using controls_test::MessageBoxAnswerer;

namespace {

// Keys: digits and "-" are typed; B Backspace, D Delete, H Home, L Left,
// R Right, E End, A select all.
void Type(TNumEdit& edit, const char* keys)
{
    // Capital letters are commands, so a table key string types only digits, "-", lowercase
    // letters and punctuation literally; "A" calls selectAll() directly instead of sending a key.
    for (const char* k = keys; *k; ++k) {
        switch (*k) {
        case 'B': QTest::keyClick(&edit, Qt::Key_Backspace); break;
        case 'D': QTest::keyClick(&edit, Qt::Key_Delete); break;
        case 'H': QTest::keyClick(&edit, Qt::Key_Home); break;
        case 'L': QTest::keyClick(&edit, Qt::Key_Left); break;
        case 'R': QTest::keyClick(&edit, Qt::Key_Right); break;
        case 'E': QTest::keyClick(&edit, Qt::Key_End); break;
        case 'A': edit.selectAll(); break;
        default: QTest::keyClick(&edit, *k); break;
        }
    }
}

// text is what the edit shows, value what ValueText() returns, caret the cursor position after the
// keys, minusColour whether the text must be red, and beeps how many times the beep ran.
struct KeyCase {
    const char* name;
    std::function<void(TNumEdit&)> setup;
    const char* keys;
    const char* text;
    const char* value;
    int caret;
    bool minusColour;
    int beeps;
};

// Lets gtest print a failing case by its name rather than its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

void Defaults(TNumEdit&) {}

class NumEditKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NumEditKeys, TextValueCaretAndColourAfterKeys)
{
    const KeyCase& c = GetParam();
    BeepCounter beeps;
    TNumEdit edit;
    // The normal text colour is taken before any setup, as the reference for cases that must not
    // be red.
    const QColor plus = edit.palette().color(QPalette::Text);
    c.setup(edit);
    Type(edit, c.keys);

    EXPECT_EQ(edit.text(), QString::fromUtf8(c.text));
    EXPECT_EQ(edit.ValueText(), QString::fromLatin1(c.value));
    EXPECT_EQ(edit.cursorPosition(), c.caret);
    EXPECT_EQ(edit.palette().color(QPalette::Text), c.minusColour ? QColor(255, 0, 0) : plus);
    EXPECT_EQ(beeps.count, c.beeps);
}

const auto Comma = [](TNumEdit& e) { e.SetCommaFormat(true); };
// Zero display is switched on before the value 0 is set, so the edit starts by showing its zero.
const auto ZeroShown = [](TNumEdit& e) {
    e.SetZeroDisplay(true);
    e.SetValue(0);
};

// A few rows traced: with commas, the fourth digit of "1234" leaves the caret at 5, after "1,234";
// by default a tenth digit beeps and is dropped because the limit is 9; at 16 digits
// 9007199254740993, just above 2^53, is kept exactly and the 17th digit beeps. A minus on an empty
// edit shows "-" in red while the value stays "0". The last lambda names each generated test after
// its case.
INSTANTIATE_TEST_SUITE_P(
    Table, NumEditKeys,
    ::testing::Values(
        KeyCase{"PlainDigits", Defaults, "1234", "1234", "1234", 4, false, 0},
        KeyCase{"ZeroIntoEmptyStaysEmpty", Defaults, "0", "", "0", 0, false, 0},
        KeyCase{"LeadingZeroNeverAppears", Defaults, "007", "7", "7", 1, false, 0},
        KeyCase{"ZeroDisplayDigitReplacesZero", ZeroShown, "5", "5", "5", 1, false, 0},
        KeyCase{"ZeroDisplayShowsZero", ZeroShown, "0", "0", "0", 1, false, 0},
        KeyCase{"CommaFourthDigitJumpsTwo", Comma, "1234", "1,234", "1234", 5, false, 0},
        KeyCase{"CommaSevenDigits", Comma, "1234567", "1,234,567", "1234567", 9, false, 0},
        KeyCase{"CommaInsertAtStartJumpsPastComma", Comma, "123H4", "4,123", "4123", 2, false, 0},
        KeyCase{"CommaBackspaceDropsComma", Comma, "1234B", "123", "123", 3, false, 0},
        KeyCase{"CommaDeleteOfCommaPutBack", Comma, "1234HRD", "1,234", "1234", 1, false, 0},
        KeyCase{"NineDigitsThenBeep", Defaults, "9999999999", "999999999", "999999999", 9, false, 1},
        KeyCase{"TwelveDigitsThenBeep", [](TNumEdit& e) { e.SetMaxDegits(12); }, "1234567890123",
                "123456789012", "123456789012", 12, false, 1},
        KeyCase{"SixteenDigitsExactAbove2To53", [](TNumEdit& e) { e.SetMaxDegits(16); },
                "90071992547409937", "9007199254740993", "9007199254740993", 16, false, 1},
        KeyCase{"MinusOnEmptyShowsSign", Defaults, "-", "-", "0", 1, true, 0},
        KeyCase{"MinusThenDigit", Defaults, "-5", "-5", "-5", 2, true, 0},
        KeyCase{"BackspaceKeepsSignMemory", Defaults, "-5B", "-", "0", 1, true, 0},
        KeyCase{"MinusZeroWithZeroDisplay", ZeroShown, "-", "-0", "0", 2, true, 0},
        KeyCase{"SecondMinusFlipsBack", Defaults, "5--", "5", "5", 1, false, 0},
        KeyCase{"DigitBeforeSignIsNoNumber", Defaults, "-5H3", "-", "0", 1, true, 0},
        KeyCase{"TypingOverSelectionClearsSign", Defaults, "-5A3", "3", "3", 1, false, 0},
        KeyCase{"NegativeWithCommas", Comma, "1234-", "-1,234", "-1234", 6, true, 0},
        KeyCase{"LeadingCharKeepsTypingOrder", [](TNumEdit& e) { e.SetLeadingChar(QStringLiteral("*")); }, "123",
                "*123", "123", 4, false, 0},
        KeyCase{"LeadingCharAfterSign", [](TNumEdit& e) { e.SetLeadingChar(QStringLiteral("*")); }, "1234-",
                "-*1234", "-1234", 6, true, 0},
        KeyCase{"LeadingCharMinusFirstKeepsTypingOrder",
                [](TNumEdit& e) { e.SetLeadingChar(QStringLiteral("*")); }, "-56", "-*56", "-56", 4, true, 0},
        KeyCase{"LeadingCharMinusZeroFirstKeepsTypingOrder",
                [](TNumEdit& e) {
                    // Zero display together with a leading character must still give "-*56" for
                    // "-56", the same as without it.
                    e.SetLeadingChar(QStringLiteral("*"));
                    ZeroShown(e);
                },
                "-56", "-*56", "-56", 4, true, 0},
        KeyCase{"LongNegativeKeepsAllDigits", [](TNumEdit& e) { e.SetMaxDegits(12); }, "-12345678901",
                "-12345678901", "-12345678901", 12, true, 0},
        KeyCase{"NoNegativeBeeps", [](TNumEdit& e) { e.SetCanNegative(false); }, "5-", "5", "5", 1, false, 1},
        KeyCase{"BackspaceAtStartKeepsText", Defaults, "123HB", "123", "123", 1, false, 0},
        KeyCase{"DeleteAtEndKeepsText", Defaults, "12D", "12", "12", 2, false, 0},
        KeyCase{"DeleteInside", Defaults, "123HD", "23", "23", 0, false, 0},
        KeyCase{"InsertInsideWithPartChange", Defaults, "12L3", "132", "132", 2, false, 0},
        KeyCase{"WithoutPartChangeCaretStaysAtEnd", [](TNumEdit& e) { e.SetPartChange(false); }, "12LH3",
                "123", "123", 3, false, 0},
        KeyCase{"LettersAndSeparatorsSwallowed", Defaults, "1a,.+ 2", "12", "12", 2, false, 0},
        KeyCase{"ReadOnlyIgnoresTyping", [](TNumEdit& e) {
                    // The value is set before read-only is switched on, so the typed minus,
                    // Backspace and Delete all meet "7" and leave it, with the caret at 0.
                    e.SetValue(7);
                    e.setReadOnly(true);
                }, "5-BD", "7", "7", 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumEdit, StartsWithBlankZeroAndValueZero)
{
    // A fresh edit shows " 0" with a leading blank, holds 0, allows 9 digits and aligns right.
    TNumEdit edit;
    EXPECT_EQ(edit.text(), QStringLiteral(" 0"));
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_EQ(edit.MaxDegits(), 9);
    EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(NumEdit, SetValueIsExactOverTheWholeRange)
{
    TNumEdit edit;
    // 2^53 + 1 and both int64 extremes must survive SetValue and Value() unchanged, and the text
    // must match QString::number, with no commas by default.
    const std::int64_t values[] = {9007199254740993LL, -9007199254740993LL, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()};
    for (const auto v : values) {
        edit.SetValue(v);
        EXPECT_EQ(edit.Value(), v);
        EXPECT_EQ(edit.text(), QString::number(v));
    }
}

TEST(NumEdit, WrittenTextDoesNotChangeValue)
{
    TNumEdit edit;
    edit.SetValue(12);
    // setText changes only what is shown; Value() still reports 12.
    edit.setText(QStringLiteral("99"));
    EXPECT_EQ(edit.Value(), 12);
}

TEST(NumEdit, OutOfRangeDigitLimitShowsMessageAndKeepsOld)
{
    TNumEdit edit;
    for (int bad : {0, 17, -1}) {
        // A new answerer per value keeps each message box's text separate; 0, 17 and −1 are each
        // refused with the same message and leave the limit at 9, while 16 is accepted.
        MessageBoxAnswerer answerer;
        edit.SetMaxDegits(bad);
        ASSERT_EQ(answerer.texts.size(), 1);
        EXPECT_EQ(answerer.texts.front(), QStringLiteral("MaxDegitsは1～16までです。"));
        EXPECT_EQ(edit.MaxDegits(), 9);
    }
    edit.SetMaxDegits(16);
    EXPECT_EQ(edit.MaxDegits(), 16);
}

// Records the keys that reach the edit's parent.
class KeySink : public QWidget {
public:
    QList<int> keys;

protected:
    // Records the key and does not pass it on.
    void keyPressEvent(QKeyEvent* e) override { keys.append(e->key()); }
};

TEST(NumEdit, KeyDownSeesPassedKeysOnlyAndEnterStaysInTheEdit)
{
    KeySink parent;
    auto* edit = new TNumEdit(&parent);
    QList<int> seen;
    // keyDown is connected before any key is sent, so it sees every key that reaches it.
    QObject::connect(edit, &TNumEdit::keyDown, [&](QKeyEvent* e) { seen.append(e->key()); });
    edit->SetValue(12);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_F10);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Escape);

    // Backspace and Delete are handled inside the edit without being reported through keyDown.
    EXPECT_EQ(seen, (QList<int>{Qt::Key_Return, Qt::Key_F10, Qt::Key_Escape}));
    // Enter and Escape are characters the edit swallows: a dialog around it
    // neither presses its default button nor rejects.
    EXPECT_EQ(parent.keys, QList<int>{Qt::Key_F10});
}

TEST(NumEdit, AcceptedKeyDownConsumesTheKey)
{
    TNumEdit edit;
    // Accepting the event in a keyDown handler consumes the key: of "152" only the 5 is accepted,
    // so the text is "12".
    QObject::connect(&edit, &TNumEdit::keyDown, [](QKeyEvent* e) {
        if (e->key() == Qt::Key_5)
            e->accept();
    });
    Type(edit, "152");
    EXPECT_EQ(edit.text(), QStringLiteral("12"));
}

TEST(NumEdit, PasteAndUndoCannotBypassTheValue)
{
    TNumEdit edit;
    Type(edit, "12");
    QApplication::clipboard()->setText(QStringLiteral("abc999"));
    // Both paste shortcuts and undo are tried with clipboard text that mixes letters and digits,
    // and the text and value must still be "12" and 12. With no context menu, its paste and undo
    // are out of reach too.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("12"));
    EXPECT_EQ(edit.Value(), 12);
    EXPECT_EQ(edit.contextMenuPolicy(), Qt::NoContextMenu);
}

TEST(NumEdit, MaskedModeShowsNoDigit)
{
    TNumEdit edit;
    // Masked mode with a 12-digit limit: text() keeps the digits, while displayText() shows the
    // same number of characters, none of them a digit.
    edit.SetMasked(true);
    edit.SetMaxDegits(12);
    Type(edit, "1234");
    EXPECT_EQ(edit.text(), QStringLiteral("1234"));
    EXPECT_EQ(edit.displayText().size(), 4);
    for (QChar c : edit.displayText())
        EXPECT_FALSE(c.isDigit());
}

class NumEditInWindow : public ::testing::Test {
protected:
    // The edit sits first and the plain line edit second, so Enter can move focus forward to it.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new TNumEdit(&window);
        next = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(next);
        window.show();
        window.activateWindow();
        // Focus calls only take effect in an active window, so SetUp stops the test here if the
        // window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    TNumEdit* edit = nullptr;
    QLineEdit* next = nullptr;
};

TEST_F(NumEditInWindow, FocusSelectsAllSoFirstDigitReplaces)
{
    edit->SetValue(123);
    // Focus is moved away first so the tab focus below is a real focus-in, which selects all the
    // text.
    next->setFocus(Qt::OtherFocusReason);
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("123"));
    Type(*edit, "7");
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
}

TEST_F(NumEditInWindow, NegativeNumberTypedIntoFocusedEditKeepsItsOrder)
{
    edit->SetLeadingChar(QStringLiteral("*"));
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // The key events go to whatever widget has focus rather than straight to the edit: "-" as
    // Key_Minus and each digit with its own character code; the result must be "-*567" with value
    // −567.
    for (const QChar key : QStringLiteral("-567")) {
        QKeyEvent press(QEvent::KeyPress, key == u'-' ? int(Qt::Key_Minus) : int(key.unicode()), Qt::NoModifier,
                        QString(key));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    EXPECT_EQ(edit->text(), QStringLiteral("-*567"));
    EXPECT_EQ(edit->Value(), -567);
}

TEST_F(NumEditInWindow, WithoutAutoSelectFocusKeepsCaret)
{
    edit->SetAutoSelect(false);
    edit->SetValue(123);
    // With auto-select off, the caret set at 1 must survive leaving and re-entering the edit, with
    // nothing selected.
    edit->setCursorPosition(1);
    next->setFocus(Qt::OtherFocusReason);
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), 1);
}

TEST_F(NumEditInWindow, EnterMovesFocusOnlyWhenAsked)
{
    edit->setFocus();
    // Return leaves focus in the edit until SetEnterFocusMove(true); after that it moves focus to
    // the next widget.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->hasFocus());
    edit->SetEnterFocusMove(true);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(NumEditInWindow, EscapeStaysInTheEditBeforeWindowShortcuts)
{
    int fired = 0;
    QShortcut escape(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(&escape, &QShortcut::activated, [&] { ++fired; });
    edit->setFocus();
    // Escape pressed in the edit must not fire the window's Escape shortcut; the same key in the
    // plain line edit fires it once.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(fired, 0);
    next->setFocus();
    QTest::keyClick(next, Qt::Key_Escape);
    EXPECT_EQ(fired, 1);
}

TEST_F(NumEditInWindow, ChangeColorFollowsFocus)
{
    // With change colour on, the base turns cyan (0, 255, 255) while the edit has focus and
    // returns to the application palette's base after focus leaves.
    edit->SetChangeColor(true);
    next->setFocus();
    edit->setFocus();
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0, 255, 255));
    next->setFocus();
    EXPECT_EQ(edit->palette().color(QPalette::Base), QApplication::palette(edit).color(QPalette::Base));
}

TEST_F(NumEditInWindow, ClickInsideFocusedEditDoesNotMoveCaret)
{
    edit->SetAutoSelect(false);
    edit->SetValue(123456);
    next->setFocus();
    // The first click focuses and places the caret like any edit.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus());
    // The caret is set to 2 after the focusing click; a second click at the right end of the
    // already focused edit must keep it at 2 without selecting text.
    edit->setCursorPosition(2);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_FALSE(edit->hasSelectedText());
}

} // namespace
