// The retry dialog and the amount-difference question: the retry layout that
// follows the notice's length, the buttons per showing, the close command
// they refuse until a button was chosen, and what each choice leaves behind.
#include "ConfirmDiff.h"
#include "ConfirmRetry.h"
#include "ControlAccess.h"
#include "CustomerDisplay.h"
#include "SubDialogFixture.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using RetryTest = SubDialogFixture;

TfrmConfirmRetry& Retry(TfrmVelumo& payment)
{
    // The payment dialog's own sub-dialog, so every call returns the same instance and its state
    // carries between showings.
    return *payment.RetryDialog;
}

QString Lines(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("行%1").arg(i + 1);
    return lines.join(QLatin1Char('\n'));
}

struct Measured {
    int memoHeight, warningTop, buttonTop, clientHeight;
};

// Shows the dialog with `text` in its memo and reads the layout while it is up.
Measured ShowWith(TfrmConfirmRetry& retry, const QString& text)
{
    // Set before exec, so the layout made for the showing sees this text.
    retry.Memo1->setPlainText(text);
    Measured m{};
    ModalDriver driver;
    // Geometry is read while the dialog is up; the back button then closes it so RunModal returns.
    driver.On(QStringLiteral("frmConfirmRetry"), [&](QWidget* w) {
        m = {retry.Memo1->height(), retry.BlinkLabel1->y(), retry.plButton1->y(), w->height()};
        ui::Click(w, QStringLiteral("plButton1"));
    });
    RunModal(retry, driver);
    return m;
}

TEST_F(RetryTest, LayoutFollowsTheNoticeLength)
{
    // Up to 16 lines the memo grows by 20 per line (0→0, 1→20, 16→320), with the warning 64, the
    // buttons 106 and the client area 244 below its top share; from 17 lines on the memo stays at
    // 280. For example 15 lines give 300, 364, 406, 544.
    const struct {
        int lines;
        Measured expected;
    } cases[] = {
        {0, {0, 64, 106, 244}},      {1, {20, 84, 126, 264}},     {15, {300, 364, 406, 544}},
        {16, {320, 384, 426, 564}},  {17, {280, 344, 386, 524}},  {40, {280, 344, 386, 524}},
    };
    for (const auto& c : cases) {
        // All cases use one dialog, so each showing has to lay out again from the new text instead
        // of keeping the last one's sizes.
        const Measured m = ShowWith(Retry(Payment()), Lines(c.lines));
        EXPECT_EQ(m.memoHeight, c.expected.memoHeight) << c.lines << " lines";
        EXPECT_EQ(m.warningTop, c.expected.warningTop) << c.lines << " lines";
        EXPECT_EQ(m.buttonTop, c.expected.buttonTop) << c.lines << " lines";
        EXPECT_EQ(m.clientHeight, c.expected.clientHeight) << c.lines << " lines";
    }
}

TEST_F(RetryTest, WrappedLinesCountAsTheMemoShowsThem)
{
    TfrmConfirmRetry& retry = Retry(Payment());
    // One paragraph far wider than the memo, and a final line feed that adds no line.
    const Measured m = ShowWith(retry, QString(120, QChar(u'確')) + QLatin1Char('\n'));
    // Counted after wrapping, as the memo shows it; the final line feed must not add a line.
    const int shown = retry.MemoLineCount();
    EXPECT_GT(shown, 1);
    // The memo height is 20 per line the memo shows.
    EXPECT_EQ(m.memoHeight, 20 * shown);
}

TEST_F(RetryTest, ControlsAndPicturesOfTheDesign)
{
    TfrmConfirmRetry& retry = Retry(Payment());
    EXPECT_EQ(retry.windowTitle(), QStringLiteral("確認"));
    EXPECT_EQ(retry.Label1->Caption(), QStringLiteral("内容"));
    EXPECT_EQ(retry.Label1->FontColor(), clRed);
    EXPECT_EQ(retry.Label1->Color(), clWhite);
    EXPECT_EQ(retry.BlinkLabel1->Caption(), QStringLiteral("決済が完了していません！"));
    // These design values match the 17-plus-line layout above: memo 280, warning at 344, buttons
    // at 386.
    EXPECT_EQ(retry.BlinkLabel1->geometry(), QRect(0, 344, 585, 24));
    EXPECT_FALSE(retry.BlinkLabel1->AutoSize());
    EXPECT_EQ(retry.BlinkLabel1->Alignment(), TAlignment::taCenter);
    EXPECT_EQ(retry.Memo1->geometry(), QRect(22, 41, 539, 280));
    EXPECT_TRUE(retry.Memo1->isReadOnly());
    EXPECT_EQ(retry.plButton1->geometry(), QRect(22, 386, 177, 119));
    EXPECT_EQ(retry.plButton2->geometry(), QRect(384, 386, 177, 119));
    EXPECT_FALSE(retry.plButton1->HasFocus());
    EXPECT_EQ(ButtonCaption(retry.plButton2), QStringLiteral("もう一度決済"));
    for (TplButton* b : {retry.plButton1, retry.plButton2}) {
        EXPECT_EQ(b->CaptionTop(), 90);
        EXPECT_TRUE(b->Image()->TransParent());
        EXPECT_FALSE(b->Image()->Picture().IsEmpty());
    }
    // The wallet's own picture replaces the design one on "もう一度決済".
    EXPECT_EQ(retry.plButton2->Image()->Picture().Size(), QSize(65, 65));
    EXPECT_EQ(QPoint(retry.plButton2->Image()->Left(), retry.plButton2->Image()->Top()), QPoint(55, 15));
}

TEST_F(RetryTest, ButtonsPerShowing)
{
    // Centred case in numbers: 584 div 2 = 292, 176 div 2 = 88, 292 - 88 = 204.
    const struct {
        bool noRetry;
        bool plainBack;
        bool retryShown;
        int backLeft;
        const char* backCaption;
    } cases[] = {
        {false, false, true, 22, "小計画面に戻る"},
        {false, true, true, 22, "戻る"},
        // Centred: (585 - 1) div 2 - (177 - 1) div 2.
        {true, false, false, 204, "小計画面に戻る"},
    };
    for (const auto& c : cases) {
        // A standalone dialog with no parent, new for each case, so NoRetry and PlainBackCaption
        // start from their defaults.
        TfrmConfirmRetry retry(nullptr, 0);
        retry.NoRetry = c.noRetry;
        retry.PlainBackCaption = c.plainBack;
        ModalDriver driver;
        driver.On(QStringLiteral("frmConfirmRetry"), [&](QWidget* w) {
            EXPECT_EQ(retry.plButton2->isVisible(), c.retryShown) << c.backCaption;
            EXPECT_EQ(retry.plButton1->x(), c.backLeft) << c.backCaption;
            EXPECT_EQ(ButtonCaption(retry.plButton1), QString::fromUtf8(c.backCaption));
            ui::Click(w, QStringLiteral("plButton1"));
        });
        RunModal(retry, driver);
    }
}

TEST_F(RetryTest, HiddenRetryStaysHiddenOnLaterShowings)
{
    TfrmConfirmRetry& retry = Retry(Payment());
    // Hiding the retry button on one showing is kept; resetting NoRetry to false afterwards does
    // not bring it back.
    retry.NoRetry = true;
    ShowWith(retry, QStringLiteral("中止しました"));
    retry.NoRetry = false;
    ModalDriver driver;
    driver.On(QStringLiteral("frmConfirmRetry"), [&](QWidget* w) {
        EXPECT_FALSE(retry.plButton2->isVisible());
        ui::Click(w, QStringLiteral("plButton1"));
    });
    RunModal(retry, driver);
}

TEST_F(RetryTest, ClosesOnlyThroughItsButtons)
{
    const struct {
        const char* button;
        bool retryRequested;
        const char* logLine;
    } cases[] = {
        {"plButton1", false, "リトライ画面で「小計画面に戻る」を選択しました"},
        {"plButton2", true, "リトライ画面で「もう一度決済」を選択しました"},
    };
    for (const auto& c : cases) {
        TfrmConfirmRetry retry(nullptr, 0);
        ModalDriver driver;
        driver.On(QStringLiteral("frmConfirmRetry"), [&](QWidget* w) {
            // close() and Escape are both tried first; the dialog must stay visible until a button
            // is clicked, and only then is CloseAllowed true.
            w->close();
            ui::Key(Qt::Key_Escape, Qt::NoModifier, w);
            EXPECT_TRUE(w->isVisible()) << "closed before a choice";
            ui::Click(w, QString::fromLatin1(c.button));
        });
        RunModal(retry, driver);
        EXPECT_TRUE(retry.CloseAllowed);
        EXPECT_EQ(retry.RetryRequested, c.retryRequested) << c.button;
        EXPECT_TRUE(folder_.LogMessages().contains(QString::fromUtf8(c.logLine))) << c.logLine;
    }
}

TEST_F(RetryTest, ChoiceWithoutPaymentDialogStillCounts)
{
    TfrmConfirmRetry retry(nullptr, 0);
    // With the global cleared, the choice is still recorded on the retry dialog itself.
    frmVelumo = nullptr;
    ModalDriver driver;
    driver.On(QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton2")); });
    RunModal(retry, driver);
    EXPECT_TRUE(retry.RetryRequested);
}

TEST(RetryRepost, BodyTellsTheDisplayWhetherToOfferItsBackButton)
{
    const struct {
        int32_t flag;
        const char* body;
    } cases[] = {
        {0, "{\"amountYen\":\"￥1,234\", \"btnReturn\":\"false\"}"},
        {1, "{\"amountYen\":\"￥1,234\", \"btnReturn\":\"true\"}"},
        {2, "{\"amountYen\":\"￥1,234\", \"btnReturn\":\"false\"}"},
    };
    // Only flag 1 gives btnReturn true; 0 and 2 give false, and 1234 is shown as ￥1,234 in every
    // case.
    for (const auto& c : cases)
        EXPECT_EQ(DisplayRepostBody(1234, c.flag), QByteArray(c.body)) << c.flag;
}

using DifferenceTest = SubDialogFixture;

TEST_F(DifferenceTest, AnswerIsOneOfTheButtons)
{
    const struct {
        const char* button;
        bool execute;
        const char* logLine;
    } cases[] = {
        {"plButton1", false, "売上金額との相違確認画面で「前画面へ戻る」を選択しました"},
        {"plButton2", true, "売上金額との相違確認画面で「実行」を選択しました"},
    };
    for (const auto& c : cases) {
        TfrmConfirmDiff diff(nullptr);
        EXPECT_EQ(diff.windowTitle(), QStringLiteral("売上金額との相違確認"));
        EXPECT_EQ(diff.Label3->text(), QStringLiteral("売上時の金額と違いますが、\n返金処理をしてもよろしいですか？\n"
                                                      "※実行した場合、売上金額が返金されます。"));
        EXPECT_EQ(diff.plButton1->geometry(), QRect(24, 279, 177, 119));
        EXPECT_EQ(diff.plButton2->geometry(), QRect(326, 279, 177, 119));
        // The two amount fields are filled with different texts before showing.
        diff.edt1->setText(QStringLiteral("\\5,000"));
        diff.edt2->setText(QStringLiteral("\\4,000"));
        ModalDriver driver;
        driver.On(QStringLiteral("frmConfirmDiff"), [&](QWidget* w) {
            // As with the retry dialog, closing and Escape must not end it; only the clicked
            // button sets ExecuteChosen and the log line.
            w->close();
            ui::Key(Qt::Key_Escape, Qt::NoModifier, w);
            EXPECT_TRUE(w->isVisible()) << "closed before a choice";
            ui::Click(w, QString::fromLatin1(c.button));
        });
        RunModal(diff, driver);
        EXPECT_TRUE(diff.CloseAllowed);
        EXPECT_EQ(diff.ExecuteChosen, c.execute) << c.button;
        EXPECT_TRUE(folder_.LogMessages().contains(QString::fromUtf8(c.logLine))) << c.logLine;
    }
}

} // namespace
