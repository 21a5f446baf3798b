// The retry dialog's design and a choice made with no payment dialog; the
// amount-difference question's texts, the close command it refuses until a
// button was chosen, and what each choice leaves behind. (The retry layout
// by notice length and its choices are covered in SubDialogsTest.)
#include "dialogs/ConfirmDiff.h"
#include "dialogs/ConfirmRetry.h"
#include "controls/ControlAccess.h"
#include "fixtures/SubDialogFixture.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using RetryTest = SubDialogFixture;

// The retry dialog owned by the payment dialog.
TfrmConfirmRetry& Retry(TfrmVelumo& payment)
{
    return *payment.RetryDialog;
}

TEST_F(RetryTest, ControlsAndPicturesOfTheDesign)
{
    TfrmConfirmRetry& retry = Retry(Payment());
    EXPECT_EQ(retry.windowTitle(), QStringLiteral("確認"));
    EXPECT_EQ(retry.Label1->Caption(), QStringLiteral("内容"));
    EXPECT_EQ(retry.Label1->FontColor(), clRed);
    EXPECT_EQ(retry.Label1->Color(), clWhite);
    EXPECT_EQ(retry.BlinkLabel1->Caption(), QStringLiteral("決済が完了していません！"));
    EXPECT_EQ(retry.BlinkLabel1->geometry(), QRect(0, 344, 585, 37));
    EXPECT_FALSE(retry.BlinkLabel1->AutoSize());
    EXPECT_EQ(retry.BlinkLabel1->Alignment(), TAlignment::taCenter);
    EXPECT_EQ(retry.Memo1->geometry(), QRect(22, 41, 539, 280));
    EXPECT_TRUE(retry.Memo1->isReadOnly());
    EXPECT_EQ(retry.plButton1->geometry(), QRect(22, 386, 177, 119));
    EXPECT_EQ(retry.plButton2->geometry(), QRect(384, 386, 177, 119));
    // plButton1 must not start with the focus.
    EXPECT_FALSE(retry.plButton1->HasFocus());
    EXPECT_EQ(ButtonCaption(retry.plButton2), QStringLiteral("もう一度決済"));
    for (TplButton* b : {retry.plButton1, retry.plButton2}) {
        EXPECT_EQ(b->CaptionTop(), 90);
        EXPECT_TRUE(b->Image()->TransParent());
        EXPECT_FALSE(b->Image()->Picture().IsEmpty());
    }
    // The wallet's own picture replaces the design one on "もう一度決済".
    EXPECT_EQ(retry.plButton2->Image()->Picture().Size(), QSize(65, 65));
    // The wallet picture sits at 55,15 inside the button.
    EXPECT_EQ(QPoint(retry.plButton2->Image()->Left(), retry.plButton2->Image()->Top()), QPoint(55, 15));
}

TEST_F(RetryTest, ChoiceWithoutPaymentDialogStillCounts)
{
    TfrmConfirmRetry retry(nullptr, 0);
    // The global is cleared after construction, and the click must still set RetryRequested.
    frmVelumo = nullptr;
    ModalDriver driver;
    driver.On(QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton2")); });
    RunModal(retry, driver);
    EXPECT_TRUE(retry.RetryRequested);
}

TEST_F(RetryTest, EveryShowingClosesOnlyThroughItsButtons)
{
    // The first showing ends by either button; the later ones must still
    // refuse Escape (sent to whatever has the focus) and the close command.
    for (const char* firstChoice : {"plButton1", "plButton2"}) {
        SCOPED_TRACE(firstChoice);
        TfrmConfirmRetry retry(nullptr, 0);
        ModalDriver driver;
        driver.On(QStringLiteral("frmConfirmRetry"),
                  [&](QWidget* w) { ui::Click(w, QString::fromLatin1(firstChoice)); });
        for (int showing = 2; showing <= 3; ++showing) {
            // showing is captured by value, so each handler reports its own number.
            driver.On(QStringLiteral("frmConfirmRetry"), [showing](QWidget* w) {
                ui::Key(Qt::Key_Escape);
                // Escape is sent twice: first to whatever has the focus, then directly to the
                // window.
                ui::Key(Qt::Key_Escape, Qt::NoModifier, w);
                w->close();
                EXPECT_TRUE(w->isVisible()) << "showing " << showing << " closed without a button";
                ui::Click(w, QStringLiteral("plButton1"));
            });
        }
        for (int showing = 1; showing <= 3; ++showing)
            retry.exec();
        // If not every handler ran, the failure lists the windows the driver did see.
        EXPECT_TRUE(driver.Finished()) << driver.Seen().join(" | ").toStdString();
    }
}

using DifferenceTest = SubDialogFixture;

// For each button, the dialog must refuse close and Escape, then leave CloseAllowed set,
// ExecuteChosen matching the button, and the log line naming the choice.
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
        diff.edt1->setText(QStringLiteral("¥5,000"));
        diff.edt2->setText(QStringLiteral("¥4,000"));
        ModalDriver driver;
        driver.On(QStringLiteral("frmConfirmDiff"), [&](QWidget* w) {
            w->close();
            ui::Key(Qt::Key_Escape, Qt::NoModifier, w);
            EXPECT_TRUE(w->isVisible()) << "closed before a choice";
            ui::Click(w, QString::fromLatin1(c.button));
        });
        RunModal(diff, driver);
        EXPECT_TRUE(diff.CloseAllowed);
        EXPECT_EQ(diff.ExecuteChosen, c.execute) << c.button;
        // folder_ comes from the fixture and gathers the log the dialog writes.
        EXPECT_TRUE(folder_.LogMessages().contains(QString::fromUtf8(c.logLine))) << c.logLine;
    }
}

} // namespace
