// The small dialogs around the payment dialog, and what goes to the display.
#include "dialogs/ConfirmDiff.h"
#include "dialogs/ConfirmRetry.h"
#include "controls/ControlAccess.h"
#include "display/CustomerDisplay.h"
#include "ModalDriver.h"
#include "dialogs/NumInput.h"
#include "fixtures/PaymentDialogFixture.h"
#include "wallets/WalletGrid.h"
#include "controls/BlinkLabel.h"
#include "controls/NumEdit.h"
#include "controls/plButton.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <array>
#include <utility>

TEST(RetryDialog, HeightFollowsTheNoticeLines)
{
    // Memo, warning line, buttons and dialog height: the design's for a memo
    // of 280 pixels, all moved by what the memo is shorter or taller.
    const auto designFor = [](int memo) {
        // d is how much smaller the memo is than 280. A memo of 200 gives d 80, so the warning
        // line sits at 264, the buttons at 306, and the dialog is 444 high.
        const int d = 280 - memo;
        return std::array{memo, 344 - d, 386 - d, 524 - d};
    };
    // Shows the dialog with n numbered lines and reads the memo height, warning y, button y and
    // dialog height.
    const auto shown = [](int lines) {
        TfrmConfirmRetry retry(nullptr, 0);
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("決済が完了していません %1").arg(i);
        if (!text.isEmpty())
            retry.Memo1->setPlainText(text.join('\n') + '\n'); // a final empty line does not count
        retry.show();
        const std::array layout{retry.Memo1->height(), retry.BlinkLabel1->y(), retry.plButton1->y(), retry.height()};
        EXPECT_EQ(retry.plButton2->y(), layout[2]);
        // Without CloseAllowed, close would leave the dialog open.
        retry.CloseAllowed = true;
        retry.close();
        return layout;
    };
    // Lines as tall as this desktop's font sets them (and a pixel kept free
    // below the last); the memo grows up to the designed 16 lines of 20
    // pixels and keeps its designed height beyond.
    const int one = shown(1)[0];
    const int pitch = shown(2)[0] - one;
    EXPECT_GE(pitch, 20);
    // The number of lines that fit in 320 pixels. With one at 21 and pitch 20, that is (320 - 21)
    // / 20 + 1 = 15 lines, 301 pixels high.
    const int fitting = (320 - one) / pitch + 1;
    const auto tall = [&](int lines) { return one + (lines - 1) * pitch; };
    // No text gives an empty memo of 0 pixels. One line more than fits, or 40 lines, falls back to
    // the designed 280.
    const std::pair<int, int> cases[] = {
        {0, 0}, {1, one}, {fitting, tall(fitting)}, {fitting + 1, 280}, {40, 280},
    };
    for (const auto& [lines, memo] : cases) {
        SCOPED_TRACE(lines);
        EXPECT_EQ(shown(lines), designFor(memo));
    }
}

TEST(RetryDialog, LongLinesCountAsTheyWrap)
{
    TfrmConfirmRetry retry(nullptr, 0);
    retry.Memo1->setPlainText(QStringLiteral("決"));
    const int oneLine = retry.MemoTextHeight();
    retry.Memo1->setPlainText(QString(200, QChar(u'決')));
    // 200 characters on one text line wrap, so the measured height exceeds two lines.
    EXPECT_GT(retry.MemoTextHeight(), 2 * oneLine);
}

TEST(RetryDialog, ChoicesCaptionsAndClosing)
{
    VelumoWorkFolder folder;
    DialogUnderTest dlg; // the payment dialog the choices are logged through
    TfrmConfirmRetry& retry = *dlg->RetryDialog;

    retry.NoRetry = true;
    retry.show();
    EXPECT_FALSE(retry.plButton2->isVisible());
    // With plButton2 hidden, plButton1 is centred: a 585 frame and a 177 button give 292 - 88 =
    // 204.
    EXPECT_EQ(retry.plButton1->x(), (retry.frameGeometry().width() - 1) / 2 - (retry.plButton1->width() - 1) / 2);
    EXPECT_EQ(ButtonCaption(retry.plButton1), QStringLiteral("小計画面に戻る"));
    retry.close();
    // Neither close nor reject hides the dialog. Only plButton1Click or plButton2Click does.
    retry.reject();
    EXPECT_TRUE(retry.isVisible()); // only a button ends it
    retry.plButton1Click();
    EXPECT_FALSE(retry.isVisible());
    EXPECT_FALSE(retry.RetryRequested);

    // A later showing does not bring the retry button back.
    retry.NoRetry = false;
    retry.PlainBackCaption = true;
    retry.show();
    EXPECT_FALSE(retry.plButton2->isVisible());
    EXPECT_EQ(ButtonCaption(retry.plButton1), QStringLiteral("戻る"));
    // Called directly while the button is hidden, plButton2Click still sets RetryRequested and
    // closes the dialog.
    retry.plButton2Click();
    EXPECT_TRUE(retry.RetryRequested);
    EXPECT_FALSE(retry.isVisible());

    // Both choices are logged through the payment dialog into the work folder.
    const QStringList log = folder.LogMessages();
    EXPECT_TRUE(log.contains(QStringLiteral("リトライ画面で「小計画面に戻る」を選択しました")));
    EXPECT_TRUE(log.contains(QStringLiteral("リトライ画面で「もう一度決済」を選択しました")));
}

// Close and reject are refused. Back leaves ExecuteChosen false, and execute sets it.
TEST(ConfirmDiffDialog, OnlyItsButtonsCloseItAndExecuteIsRemembered)
{
    TfrmConfirmDiff back(nullptr);
    back.show();
    back.close();
    back.reject();
    EXPECT_TRUE(back.isVisible());
    back.plButton1Click();
    EXPECT_FALSE(back.isVisible());
    EXPECT_FALSE(back.ExecuteChosen);

    TfrmConfirmDiff execute(nullptr);
    execute.show();
    execute.plButton2Click();
    EXPECT_FALSE(execute.isVisible());
    EXPECT_TRUE(execute.ExecuteChosen);
}

TEST(AmountInput, ChangedAmountStaysWithinTheCall)
{
    struct Case {
        int64_t entered;
        int32_t original;
        QString refusal;
    };
    const Case cases[] = {
        {5000, 5000, {}},
        {1, 5000, {}},
        {5001, 5000, QStringLiteral("支払金額を超える額を指定できません。")},
        {-100, 5000, QStringLiteral("支払はプラスの金額を入力してください。")},
        {0, 5000, QStringLiteral("0円は指定できません。")},
        {-5000, -5000, {}},
        {-1, -5000, {}},
        {-5001, -5000, QStringLiteral("返金額を超える額を指定できません。")},
        {100, -5000, QStringLiteral("返金はマイナスの金額を入力してください。")},
        {0, -5000, QStringLiteral("0円は指定できません。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entered) + " of " + std::to_string(c.original));
        // An empty result means accepted. Zero is refused for payments and refunds alike.
        EXPECT_EQ(CheckChangedAmount(c.entered, c.original), c.refusal);
    }
}

TEST(AmountInput, RefundPasswordIsKeyedMasked)
{
    VelumoWorkFolder folder;
    DialogUnderTest dlg;
    dlg->RefundPassCode.clear();
    TfrmNumInput input(dlg.dialog.get());
    input.InputMode = 1;
    ModalDriver driver;
    driver.On(QStringLiteral("frmNumInput"), [&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("返金パスワード入力"));
        EXPECT_TRUE(input.NumEdit1->Masked());
        ui::Type(QStringLiteral("2468"), input.NumEdit1);
        ui::Key(Qt::Key_Return, Qt::NoModifier, input.NumEdit1);
    });
    input.exec();
    EXPECT_TRUE(driver.Finished());
    // The driver finished on its own and did not give up waiting.
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(dlg->RefundPassCode, QStringLiteral("2468"));
}

TEST(CustomerDisplayRequests, AmountAndInitTexts)
{
    // A negative amount keeps its minus inside the yen text.
    EXPECT_EQ(DisplayAmountBody(1234567), QStringLiteral("{\"amountYen\":\"￥1,234,567\"}").toUtf8());
    EXPECT_EQ(DisplayAmountBody(-1500), QStringLiteral("{\"amountYen\":\"￥-1,500\"}").toUtf8());
    // The second argument 1 gives "true" and 0 gives "false".
    EXPECT_EQ(DisplayRepostBody(1000, 1), QStringLiteral("{\"amountYen\":\"￥1,000\", \"btnReturn\":\"true\"}").toUtf8());
    EXPECT_EQ(DisplayRepostBody(1000, 0), QStringLiteral("{\"amountYen\":\"￥1,000\", \"btnReturn\":\"false\"}").toUtf8());
    EXPECT_EQ(DisplayAmountUrl(QStringLiteral("Alipay"), 52003),
              QStringLiteral("http://localhost:52000/?mode=DisplayAlipay&cmd=Kingaku&QRPayPort=52003&PaymentOperator=1"));
    EXPECT_EQ(DisplayInitUrl(QStringLiteral("Alipay"), 1200),
              QStringLiteral("http://localhost:52000/?operateType=1&mode=Alipay&cmd=Init&totalFee=1200"));
    // A refund switches to operateType=3 and sends its magnitude as refundFee: -5000 becomes 5000.
    EXPECT_EQ(DisplayInitUrl(QStringLiteral("Alipay"), -5000),
              QStringLiteral("http://localhost:52000/?operateType=3&mode=Alipay&cmd=Init&refundFee=5000"));
}

TEST(WalletGridLayout, RowsCentreAndKeepTheirLimits)
{
    // Kinds: 7 Alipay, 11 d払い, 13 PayPay; 37 and 41 are the generic rows.
    const auto grid = LayOutWalletGrid({{7, 1}, {11, 2}, {13, 1001}, {37, 3}, {41, 4}, {999, 5}});
    // Of six records, only kinds 7, 11 and 41 are placed. The picture name carries the record's
    // second value, so {41,4} gives QRImage_4.
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_EQ(grid[0].pictureName, QStringLiteral("QRImage_1"));
    EXPECT_EQ(grid[0].position, QPoint(263, 210));
    // Row one has two pictures 60 apart. Row two's single picture at 293 is centred between 263
    // and 323, one row pitch (60) lower.
    EXPECT_EQ(grid[1].position, QPoint(323, 210));
    EXPECT_EQ(grid[2].pictureName, QStringLiteral("QRImage_4"));
    EXPECT_EQ(grid[2].position, QPoint(293, 270));

    const auto secondOnly = LayOutWalletGrid({{7, 1000}, {11, 1500}});
    ASSERT_EQ(secondOnly.size(), 2u);
    // A single row sits at y 240, halfway between the two-row positions 210 and 270.
    EXPECT_EQ(secondOnly[0].position.y(), 240);

    std::vector<QrKindRecord> many(12, QrKindRecord{7, 1});
    // Twelve records are cut to ten placed pictures.
    EXPECT_EQ(LayOutWalletGrid(many).size(), 10u);
}
