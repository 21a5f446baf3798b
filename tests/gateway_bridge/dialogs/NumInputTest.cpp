// The keypad dialog: the amount rules against the call's amount, its keys and
// on-screen pad, the digit limits, the masked refund password, and the
// communication-test box.
#include "dialog/AmountFormat.h"
#include "dialogs/NumInput.h"
#include "dialog/NumPadKeyboard.h"
#include "dialogs/ServiceCheck.h"
#include "fixtures/SubDialogFixture.h"
#include "controls/ControlBeep.h"
#include "controls/NumEdit.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Title of the message box the driver waits for when the dialog refuses an entry.
const QString kNotice = QStringLiteral("Notice");

// Replaces the beep with a counter for each test and restores the previous handler afterwards, so
// beeps can be counted without sound.
class NumInputTest : public SubDialogFixture {
protected:
    void SetUp() override
    {
        SubDialogFixture::SetUp();
        // SetBeepForTesting returns the handler it replaces, which TearDown puts back.
        previousBeep_ = controls::SetBeepForTesting([this] { ++beeps_; });
    }
    void TearDown() override
    {
        controls::SetBeepForTesting(previousBeep_);
        SubDialogFixture::TearDown();
    }

    // Sets both the call's original amount, which the rules check against, and Amount, where a
    // confirmed entry is written back.
    void StartCall(int32_t amount)
    {
        Payment().OriginalAmount = amount;
        Payment().Amount = amount;
    }

    int beeps_ = 0;

private:
    std::function<void()> previousBeep_;
};

// Clicks one key of the on-screen pad, found by its object name. An ASSERT failure here returns
// only from this helper.
void PressPad(QWidget* window, int key)
{
    auto* pad = window->findChild<NumPadKeyboard*>(QStringLiteral("TouchKeyboard1"));
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(pad->KeyButton(key), nullptr);
    pad->KeyButton(key)->click();
}

TfrmNumInput* Input(QWidget* window)
{
    // The driver hands over the shown dialog itself, so the cast reaches its controls.
    return static_cast<TfrmNumInput*>(window);
}

// Payments accept 1 up to the original amount and refunds -1 down to it. Each refusal is shown in
// the notice box, and the typed value stays.
TEST_F(NumInputTest, AmountRulesAgainstTheCallsAmount)
{
    const struct {
        int32_t original;
        const char* typed;
        const char* refusal; // empty: accepted
    } cases[] = {
        {5000, "5000", ""},
        {5000, "1", ""},
        {5000, "5001", "支払金額を超える額を指定できません。"},
        {5000, "-100", "支払はプラスの金額を入力してください。"},
        {5000, "0", "0円は指定できません。"},
        {-5000, "-5000", ""},
        {-5000, "-1", ""},
        {-5000, "-5001", "返金額を超える額を指定できません。"},
        {-5000, "100", "返金はマイナスの金額を入力してください。"},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        const QString refusal = QString::fromUtf8(c.refusal);
        // Traces as, for example, "5001 from 5000".
        SCOPED_TRACE(QStringLiteral("%1 from %2").arg(typed).arg(c.original).toStdString());
        StartCall(c.original);
        TfrmNumInput input(&Payment());
        input.InputMode = TfrmNumInput::AmountMode;
        ModalDriver driver;
        driver.On(QStringLiteral("frmNumInput"), [&](QWidget*) {
            ui::Type(typed);
            ui::Key(Qt::Key_Return);
        });
        // For a refusal, the driver must see the notice with exactly that text and answer it, then
        // the dialog again, which F1 leaves without confirming.
        if (!refusal.isEmpty()) {
            driver.On(kNotice, [](QWidget* box) { ui::AnswerMessageBox(box, true); }, refusal)
                .On(QStringLiteral("frmNumInput"), [&](QWidget* w) {
                    // Still open with what was typed, and nothing written back.
                    EXPECT_EQ(Input(w)->NumEdit1->ValueText(), typed);
                    EXPECT_EQ(Payment().Amount, c.original);
                    ui::Key(Qt::Key_F1);
                });
        }
        RunModal(input, driver);
        // Accepted: the typed value, so "1" gives 1. Refused: the untouched original, for example
        // 5000.
        const int32_t expected = refusal.isEmpty() ? typed.toInt() : c.original;
        EXPECT_EQ(Payment().Amount, expected);
        if (refusal.isEmpty()) {
            // The payment dialog's label shows the accepted amount with a yen sign, formatted by
            // FormatThousands.
            EXPECT_EQ(Payment().Label1->text(), QStringLiteral("¥") + FormatThousands(expected));
        }
    }
}

// 300 is entered on the pad. The four confirming ways write 300 into Amount, while F1 and 戻る keep
// 5000.
TEST_F(NumInputTest, KeysAndPadConfirmOrGoBack)
{
    const struct {
        const char* how;
        std::function<void(QWidget*)> press;
        bool confirms;
    } cases[] = {
        {"Enter", [](QWidget*) { ui::Key(Qt::Key_Return); }, true},
        {"F10", [](QWidget*) { ui::Key(Qt::Key_F10); }, true},
        {"pad 決定", [](QWidget* w) { PressPad(w, Qt::Key_Enter); }, true},
        {"決定", [](QWidget* w) { ui::Click(w, QStringLiteral("btn2")); }, true},
        {"F1", [](QWidget*) { ui::Key(Qt::Key_F1); }, false},
        {"戻る", [](QWidget* w) { ui::Click(w, QStringLiteral("btn1")); }, false},
    };
    for (const auto& c : cases) {
        StartCall(5000);
        TfrmNumInput input(&Payment());
        input.InputMode = TfrmNumInput::AmountMode;
        ModalDriver driver;
        driver.On(QStringLiteral("frmNumInput"), [&](QWidget* w) {
            // Neither Escape nor the window's close command is a way out.
            ui::Key(Qt::Key_Escape);
            w->close();
            EXPECT_TRUE(w->isVisible()) << c.how;
            // Pad clicks must leave the focus in the edit, or the keys sent afterwards would go
            // elsewhere.
            for (int key : {Qt::Key_3, Qt::Key_0, Qt::Key_0})
                PressPad(w, key);
            EXPECT_TRUE(Input(w)->NumEdit1->hasFocus()) << c.how;
            c.press(w);
        });
        RunModal(input, driver);
        EXPECT_EQ(Payment().Amount, c.confirms ? 300 : 5000) << c.how;
    }
}

// Pad Backspace removes the last character: "123" becomes "12", which Return then confirms as 12.
TEST_F(NumInputTest, PadKeyCDeletesOneCharacter)
{
    StartCall(5000);
    TfrmNumInput input(&Payment());
    ModalDriver driver;
    driver.On(QStringLiteral("frmNumInput"), [](QWidget* w) {
        ui::Type(QStringLiteral("123"));
        PressPad(w, Qt::Key_Backspace);
        EXPECT_EQ(Input(w)->NumEdit1->text().trimmed(), QStringLiteral("12"));
        ui::Key(Qt::Key_Return);
    });
    RunModal(input, driver);
    EXPECT_EQ(Payment().Amount, 12);
}

// Per mode: the caption, panel, starting text, masking and digit limit. Each case types one digit
// more than is kept and expects one beep, except mode 7, whose two digits stay under the limit.
TEST_F(NumInputTest, ModesSetTextsLimitsAndMasking)
{
    const struct {
        int32_t mode;
        const char* caption;
        const char* panel;
        const char* startText;
        bool masked;
        const char* typed;
        const char* kept;
        int beeps;
    } cases[] = {
        {0, "金額変更", "金額", "0", false, "1234567890", "123456789", 1},
        {1, "返金パスワード入力", "返金PW", "", true, "1234567890123", "123456789012", 1},
        // Any other mode keeps the design texts.
        {7, "金額変更", "金額", "0", false, "12", "12", 0},
    };
    // Every case leaves with F1, so the refund amount and the stored password must be unchanged at
    // the end.
    const QString passCode = Payment().RefundPassCode;
    for (const auto& c : cases) {
        StartCall(-5000);
        beeps_ = 0;
        TfrmNumInput input(&Payment());
        input.InputMode = c.mode;
        ModalDriver driver;
        driver.On(QStringLiteral("frmNumInput"), [&](QWidget* w) {
            TfrmNumInput* in = Input(w);
            EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption)) << c.mode;
            EXPECT_EQ(in->pnl1->text(), QString::fromUtf8(c.panel)) << c.mode;
            EXPECT_EQ(in->NumEdit1->text(), QString::fromLatin1(c.startText)) << c.mode;
            EXPECT_EQ(in->NumEdit1->Value(), 0) << c.mode;
            EXPECT_EQ(in->NumEdit1->Masked(), c.masked) << c.mode;
            EXPECT_TRUE(in->NumEdit1->hasFocus()) << c.mode;
            ui::Type(QString::fromLatin1(c.typed));
            EXPECT_EQ(in->NumEdit1->ValueText(), QString::fromLatin1(c.kept)) << c.mode;
            ui::Key(Qt::Key_F1);
        });
        RunModal(input, driver);
        EXPECT_EQ(beeps_, c.beeps) << c.mode;
    }
    EXPECT_EQ(Payment().Amount, -5000);
    EXPECT_EQ(Payment().RefundPassCode, passCode);
}

// Return on an empty password brings the notice. After it is answered, the password is entered and
// confirmed.
TEST_F(NumInputTest, PasswordIsStoredAsDisplayed)
{
    const struct {
        const char* how;
        std::function<void(QWidget*)> enter;
        const char* stored;
    } cases[] = {
        // A leading 0 never appears; the pad's minus leaves the number as it is.
        {"pad minus", [](QWidget* w) { ui::Type(QStringLiteral("01234")); PressPad(w, Qt::Key_Minus); }, "1234"},
        {"main minus", [](QWidget*) { ui::Type(QStringLiteral("1234-")); }, "-1234"},
    };
    for (const auto& c : cases) {
        StartCall(-5000);
        Payment().RefundPassCode.clear();
        TfrmNumInput input(&Payment());
        input.InputMode = TfrmNumInput::PasswordMode;
        ModalDriver driver;
        driver.On(QStringLiteral("frmNumInput"), [](QWidget*) { ui::Key(Qt::Key_Return); })
            .On(kNotice, [](QWidget* box) { ui::AnswerMessageBox(box, true); },
                QStringLiteral("返品パスワードを入力してください。"))
            .On(QStringLiteral("frmNumInput"), [&](QWidget* w) {
                c.enter(w);
                ui::Key(Qt::Key_Return);
            });
        RunModal(input, driver);
        // "01234" with the pad's minus is stored as "1234". A minus typed on the main keys is kept
        // as "-1234".
        EXPECT_EQ(Payment().RefundPassCode, QString::fromLatin1(c.stored)) << c.how;
        // Password mode never writes the amount.
        EXPECT_EQ(Payment().Amount, -5000) << c.how;
    }
}

// The same box is run twice. Escape and close are ignored each time, and both the operator's click
// and a direct Button1Click end exec.
TEST(ServiceCheckBox, ShowsTwoLinesAndEndsOnlyThroughStop)
{
    TfrmServiceCheckNow box(nullptr);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("通信テスト"));
    EXPECT_EQ(box.Label1->text(), QStringLiteral("通信テスト中です\n暫くお待ちください"));
    EXPECT_EQ(box.Button1->text(), QStringLiteral("中止"));

    // The operator's "中止", and the result handling's press once the test has ended.
    for (bool byOperator : {true, false}) {
        ModalDriver driver;
        driver.On(QStringLiteral("frmServiceCheckNow"), [&](QWidget* w) {
            ui::Key(Qt::Key_Escape, Qt::NoModifier, w);
            w->close();
            EXPECT_TRUE(w->isVisible());
            if (byOperator)
                ui::Click(w, QStringLiteral("Button1"));
            else
                box.Button1Click();
        });
        box.exec();
        // Finished shows that the driver's handler actually ran during exec.
        EXPECT_TRUE(driver.Finished());
        EXPECT_FALSE(box.isVisible());
    }
}

} // namespace
