// What a gateway reply turns into: the payment kind, the record, the notices.
#include "dialogs/ConfirmRetry.h"
#include "controls/ControlAccess.h"
#include "gateway/ErrorCodes.h"
#include "ModalDriver.h"
#include "pos/PayKindMapping.h"
#include "fixtures/PaymentDialogFixture.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

TEST(PayKindMapping, ServiceAndWalletPickTheKindAndTheNamingRow)
{
    // Each case gives the inputs to MapPayKind, then the kind and row it must pick.
    struct Case {
        const char* serviceId;
        const char* wallet;
        bool demo;
        int walletIndex;
        int demoSettlement;
        int payKind;
        int row;
    };
    const Case cases[] = {
        {"14", "", false, 0, 0, 7, 0},           // the reply named no service: Alipay's own
        {"24", "", false, 0, 0, 11, 1},          // listed by another wallet: that wallet
        {"56", "KakaoPay", false, 0, 0, 29, 0},  // shared services name the wallet
        {"59", "AlipayHK", false, 3, 0, 27, 0},
        {"56", "TNG", false, 0, 0, 39, 0},
        {"56", "EZLink", false, 0, 0, 43, 0},
        {"56", "Unknown", false, 0, 0, 41, 0},
        {"62", "Liiv", false, 0, 0, 35, 0},
        {"62", "Other", false, 0, 0, 41, 0},
        {"0", "", false, 3, 0, 13, 3},           // an empty slot of the selected row
        {"99", "", false, 2, 0, 4, 2},           // the test service: the wallet's own kind
        {"12345", "", false, 1, 0, 41, 1},       // listed nowhere: the catch-all kind
        {"14", "", true, 0, 0, 8, 0},            // demo: the demo kind
        {"14", "", true, 15, 3, 14, 3},          // demo of the generic wallet: DemoSettlement's row
        {"14", "", false, 15, 3, 7, 0},          // no demo: DemoSettlement plays no part
    };
    for (const Case& c : cases) {
        // The trace names service, wallet and index, because several cases share a service id such
        // as "56".
        SCOPED_TRACE(std::string(c.serviceId) + "/" + c.wallet + " wallet " + std::to_string(c.walletIndex));
        const PayKindChoice choice = MapPayKind(QString::fromLatin1(c.serviceId), QString::fromLatin1(c.wallet), c.demo,
                                                c.walletIndex, c.demoSettlement);
        EXPECT_EQ(choice.payKind, c.payKind);
        EXPECT_EQ(choice.row, c.row);
    }
}

namespace {

// Shows a payment dialog and hands it `reply` as the gateway's final text
// once it waits for the code; `answer` deals with what comes on screen.
void DeliverReply(DialogUnderTest& dlg, const QString& reply, ModalDriver& driver)
{
    // The handler runs once the payment window "frmVelumo" is up, and delivers the reply from
    // inside its modal loop. The reply is captured by value so the lambda keeps it after
    // DeliverReply returns. dlg is captured by reference, so it must outlive the driver's run.
    driver.On(QStringLiteral("frmVelumo"), [&dlg, reply](QWidget*) { dlg->OnGatewayResult(reply); });
}

QString ButtonCaptionOf(QWidget* retry)
{
    // plButton1 is the retry dialog's back button; its caption tells which kind of return it
    // offers.
    return ButtonCaption(static_cast<TplButton*>(ui::Child(retry, QStringLiteral("plButton1"))));
}

QString RetryText(QWidget* w)
{
    // Memo1 is the retry dialog's text area where the notice is written.
    return static_cast<QPlainTextEdit*>(ui::Child(w, QStringLiteral("Memo1")))->toPlainText();
}

} // namespace

TEST(ResultHandling, GatewayErrorIsExplainedWithItsAdvice)
{
    struct Case {
        QString code;
        QString shownCode;
    };
    // The cases are a code with its own entry, a code shown exactly as received, and no code at
    // all, which the screen shows as CODE_NOTFOUND.
    const Case cases[] = {
        {QStringLiteral("EGWVLD0011"), QStringLiteral("EGWVLD0011")},
        {QStringLiteral("EGWCRD0003"), QStringLiteral("EGWCRD0003")}, // unlisted: shown as received
        {QString(), QStringLiteral("CODE_NOTFOUND")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownCode.toStdString());
        VelumoWorkFolder folder;
        DialogUnderTest dlg;
        ModalDriver driver;
        QString shown;
        QString back;
        bool retryOffered = false;
        // %1 takes the code, so the third case sends "statusCode":"".
        DeliverReply(dlg, QStringLiteral(R"({"statusCode":"%1","statusMessage":"rejected"})").arg(c.code), driver);
        // The notice, back caption and retry visibility are read before the click on back closes
        // the retry dialog.
        driver.On(QStringLiteral("frmConfirmRetry"), [&](QWidget* w) {
            shown = RetryText(w);
            back = ButtonCaptionOf(w);
            retryOffered = ui::Child(w, QStringLiteral("plButton2"))->isVisible();
            ui::Click(w, QStringLiteral("plButton1"));
        });
        // Show takes the amount and runs the dialog modally; the driver's handlers fire inside
        // that run.
        dlg.Show(1000);
        EXPECT_TRUE(driver.Finished());
        EXPECT_FALSE(driver.TimedOut());
        // The advice is looked up from the raw code, including the empty one, so the test holds
        // whatever advice text the table gives.
        const QString advice = AdviceForErrorCode(c.code).toString();
        EXPECT_EQ(shown, QStringLiteral("【確認コード】\n") + c.shownCode + QStringLiteral("\n\n【内容】\nrejected\n\n【対処方法】\n")
                             + advice);
        EXPECT_TRUE(retryOffered);
        EXPECT_EQ(back, QStringLiteral("戻る")); // not the POS program
        EXPECT_EQ(dlg->PaymentResult.amount, PAYMENT_RESULT_NOT_SETTLED);
        // The log keeps the raw code, which is empty in the third case, where the screen shows
        // CODE_NOTFOUND.
        EXPECT_TRUE(folder.LogMessages().contains(QStringLiteral("結果：失敗 エラーコード：") + c.code
                                                  + QStringLiteral(" エラー内容：rejected")));
    }
}

TEST(ResultHandling, RepliesThatSettleNothingCloseTheDialog)
{
    struct Case {
        QString reply;
        QString notice; // empty: none
    };
    // A JSON reply of no gateway's form is explained like a gateway error,
    // with the code it had (CODE_NOTFOUND when none); it never ends the
    // dialog without a word.
    const QString unknown = QStringLiteral("\n\n【内容】\n原因不明のエラーです。\n\n【対処方法】\n");
    // An HTML reply gets the plain failure notice. An empty reply must close with no notice. JSON
    // without a gateway's form gets the unknown-cause text with its code, or CODE_NOTFOUND when it
    // has none.
    const Case cases[] = {
        {QStringLiteral("<html>500</html>"), QStringLiteral("決済が失敗しました。")},
        {QString(), QString()},
        {QStringLiteral(R"({"statusMessage":"no code"})"), QStringLiteral("【確認コード】\nCODE_NOTFOUND") + unknown},
        {QStringLiteral(R"({"statusCode":"E1"})"), QStringLiteral("【確認コード】\nE1") + unknown},
        {QStringLiteral("[1,2]"), QStringLiteral("【確認コード】\nCODE_NOTFOUND") + unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        VelumoWorkFolder folder;
        DialogUnderTest dlg;
        ModalDriver driver(30000);
        DeliverReply(dlg, c.reply, driver);
        // A retry handler is registered only when a notice is expected; the third argument is the
        // notice text that handler is tied to.
        if (!c.notice.isEmpty())
            driver.On(
                QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton1")); },
                c.notice);
        dlg.Show(1000);
        EXPECT_TRUE(driver.Finished());
        EXPECT_FALSE(driver.TimedOut());
        EXPECT_TRUE(driver.Stuck().isEmpty()) << driver.Stuck().toStdString();
        EXPECT_EQ(dlg->PaymentResult.amount, PAYMENT_RESULT_NOT_SETTLED);
        // Every case, notice or not, must reach the log line that ends the payment request.
        EXPECT_TRUE(folder.LogMessages().contains(QStringLiteral("決済リクエスト終了")));
    }
}

TEST(ResultHandling, SettledReplyFillsTheRecordAndLogsUnrecordedData)
{
    VelumoWorkFolder folder;
    DialogUnderTest dlg;
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [&](QWidget*) {
        // 22 digits, set before the reply arrives; the record keeps only the first 18, as checked
        // below.
        dlg->transId = QStringLiteral("1234567890123456789012"); // longer than the record holds
        // Service "24" with no wallet maps to kind 11, as in the mapping case above. orderNo and
        // fee are data fields that must appear in the log as "key：value" lines.
        dlg->OnGatewayResult(QStringLiteral(R"({"statusCode":"0","serviceId":"24","data":{"orderNo":"A1","fee":12}})"));
    });
    dlg.Show(4321);
    EXPECT_TRUE(driver.Finished());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(dlg->PaymentResult.amount, 4321);
    EXPECT_EQ(dlg->PaymentResult.payKind, 11);
    // QByteArray built from the char array reads up to the first NUL, so this checks the first 18
    // bytes. The next two lines check that bytes 18 and 19 are zero.
    EXPECT_EQ(QByteArray(dlg->PaymentResult.transId), QByteArray("123456789012345678"));
    EXPECT_EQ(dlg->PaymentResult.transId[18], '\0');
    EXPECT_EQ(dlg->PaymentResult.transId[19], '\0');
    const QStringList log = folder.LogMessages();
    // This message must be logged, and the data fields are expected in the log after it.
    EXPECT_TRUE(log.contains(QStringLiteral("レコードの追加に失敗しました。LOGに保存します")));
    EXPECT_TRUE(log.contains(QStringLiteral("orderNo：A1")));
    EXPECT_TRUE(log.contains(QStringLiteral("fee：12")));
}

TEST(ResultHandling, NoticesGatherInTheRetryDialogUnlessTheDisplaySaidReturn)
{
    VelumoWorkFolder folder;
    {
        DialogUnderTest dlg;
        ModalDriver driver;
        QString second;
        // Handlers are chained in the order the windows are expected to appear: two displays of
        // the payment window, each followed by a retry dialog, then a third display that closes
        // it.
        driver.On(QStringLiteral("frmVelumo"), [&](QWidget*) { dlg->ShowNotice(QStringLiteral("first"), false, true); })
            .On(QStringLiteral("frmConfirmRetry"),
                [&](QWidget* w) {
                    // The first retry dialog must carry the blinking notice about checking the
                    // payment status in the management screen.
                    EXPECT_EQ(BlinkCaption(dlg->RetryDialog->BlinkLabel1),
                              QStringLiteral("管理画面で決済状況の確認が必要です。"));
                    ui::Click(w, QStringLiteral("plButton1"));
                })
            .On(QStringLiteral("frmVelumo"), [&](QWidget*) { dlg->ShowNotice(QStringLiteral("second"), true, false); })
            .On(QStringLiteral("frmConfirmRetry"), [&](QWidget* w) {
                second = RetryText(w);
                ui::Click(w, QStringLiteral("plButton1"));
            })
            .On(QStringLiteral("frmVelumo"), [&](QWidget*) { dlg->CloseDialog(); });
        dlg.Show(1000);
        EXPECT_TRUE(driver.Finished());
        EXPECT_FALSE(driver.TimedOut());
        // The second retry dialog holds both notices, one per line, with the first kept from the
        // earlier display.
        EXPECT_EQ(second, QStringLiteral("first\nsecond"));
    }
    {
        DialogUnderTest dlg;
        ModalDriver driver(3000);
        driver.On(QStringLiteral("frmVelumo"), [&](QWidget*) {
            // With RemoteCommand set and a non-JSON reply, no retry handler is registered; the run
            // must still finish with nothing left stuck.
            dlg->RemoteCommand = true;
            dlg->OnGatewayResult(QStringLiteral("not json"));
        });
        dlg.Show(1000);
        EXPECT_TRUE(driver.Finished());
        EXPECT_FALSE(driver.TimedOut());
        EXPECT_TRUE(driver.Stuck().isEmpty()) << driver.Stuck().toStdString();
    }
}
