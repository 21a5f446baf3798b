// The payment dialog as the operator and the customer display drive it.
#include "dialogs/Confirm.h"
#include "controls/ControlAccess.h"
#include "gateway/GatewayTexts.h"
#include "ModalDriver.h"
#include "fixtures/PaymentDialogFixture.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"
#include "wallets/WalletTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The text of the notice shown after a stop; it is also written to the log, as the tests below
// check.
const QString kStopped = QStringLiteral("中止しました");

// Queues an answer for the next frmConfirmRetry window that shows text: plButton1 closes it.
void BackFromNotice(ModalDriver& driver, const QString& text)
{
    driver.On(
        QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton1")); }, text);
}

// On failure, prints every window the driver saw and what it left open, so a broken sequence shows
// where it went astray.
void ExpectDone(const ModalDriver& driver)
{
    EXPECT_TRUE(driver.Finished()) << driver.Seen().join(" | ").toStdString() << "\nstuck: "
                                   << driver.Stuck().toStdString();
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_FALSE(driver.TimedOut());
}

} // namespace

TEST(PaymentDialogStages, PaymentOpensInStageOneAndAScannedCodeIsSentInHalfWidth)
{
    VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("YES")}});
    DialogUnderTest dlg;
    ModalDriver driver;
    // Runs once the dialog is on screen: stage 1 and slip search state 2 at the start, and the
    // amount shown with the yen sign and thousands separators.
    driver.On(QStringLiteral("frmVelumo"), [&](QWidget*) {
        EXPECT_EQ(dlg->Stage, 1);
        EXPECT_EQ(dlg->SlipSearchState, 2);
        EXPECT_EQ(dlg->lblNotice->text(), GuidanceTexts[1].toString());
        EXPECT_TRUE(dlg->Label3->isVisible());
        EXPECT_FALSE(dlg->btn1->isVisible());
        EXPECT_EQ(dlg->Label1->text(), QStringLiteral("¥1,234,567"));
        // Full-width letters and digits are typed; edtBarcode ends up holding ABC123, so the code
        // is converted to half-width.
        ui::Type(QStringLiteral("ＡＢＣ１２３"));
        ui::Key(Qt::Key_Enter);
    });
    // The checks after Show see the state the driver's steps left: stage 5 and the full amount
    // settled.
    dlg.Show(1234567);
    ExpectDone(driver);
    EXPECT_EQ(dlg->edtBarcode->text(), QStringLiteral("ABC123"));
    EXPECT_EQ(dlg->Stage, 5);
    EXPECT_EQ(dlg->PaymentResult.amount, 1234567);
}

TEST(PaymentDialogStages, EmptyCodeIsRefusedAndTheStageStays)
{
    VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("YES")}});
    DialogUnderTest dlg;
    ModalDriver driver;
    // The handlers are used in order. F10 with no code brings up a Notice that is accepted, the
    // dialog is back in stage 1, and F1 then stops it.
    driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ui::Key(Qt::Key_F10); })
        .On(
            QStringLiteral("Notice"), [](QWidget* w) { ui::AnswerMessageBox(w, true); },
            QStringLiteral("下記理由により実行できません。\n・取引番号が不正です"))
        .On(QStringLiteral("frmVelumo"), [&](QWidget*) {
            EXPECT_EQ(dlg->Stage, 1);
            ui::Key(Qt::Key_F1);
        });
    BackFromNotice(driver, kStopped);
    dlg.Show(1000);
    ExpectDone(driver);
    // PAYMENT_RESULT_NOT_SETTLED marks that nothing was paid.
    EXPECT_EQ(dlg->PaymentResult.amount, PAYMENT_RESULT_NOT_SETTLED);
    EXPECT_TRUE(folder.LogMessages().contains(kStopped));
}

TEST(PaymentDialogStages, CloseRequestsOtherThanTheButtonsAreIgnored)
{
    VelumoWorkFolder folder;
    DialogUnderTest dlg;
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [&](QWidget* w) {
        // Alt+F4, Escape and close() all leave the window visible and in stage 1; only F1 ends it
        // here.
        ui::Key(Qt::Key_F4, Qt::AltModifier);
        ui::Key(Qt::Key_Escape);
        w->close();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(dlg->Stage, 1);
        ui::Key(Qt::Key_F1);
    });
    BackFromNotice(driver, kStopped);
    dlg.Show(1000);
    ExpectDone(driver);
}

TEST(PaymentDialogStages, EnterTwiceStartsOneRequest)
{
    // Without demo results the request goes to the gateway sequence; nothing
    // listens on the gateway's port here, so it ends without a reply and
    // nothing is settled.
    VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("LoginURL"), QStringLiteral("https://127.0.0.1:1")},
                                       {QStringLiteral("SettlementURL"), QStringLiteral("https://127.0.0.1:1")}});
    DialogUnderTest dlg;
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [&](QWidget*) {
        ui::Type(QStringLiteral("28123456789012345678"));
        ui::Key(Qt::Key_Return);
        // After the first Enter the request is under way: stage 3, btn2 disabled and tmr1 running.
        EXPECT_EQ(dlg->Stage, 3);
        EXPECT_FALSE(dlg->btn2->isEnabled());
        EXPECT_TRUE(dlg->tmr1->isActive());
        // This second Enter arrives during stage 3; the log below must still show only one request
        // start.
        ui::Key(Qt::Key_Return);
    });
    BackFromNotice(driver, QStringLiteral("決済サーバへの接続に失敗しました。"));
    dlg.Show(1000);
    ExpectDone(driver);
    EXPECT_EQ(folder.LogMessages().count(QStringLiteral("決済リクエスト開始")), 1);
    EXPECT_EQ(dlg->PaymentResult.amount, PAYMENT_RESULT_NOT_SETTLED);
}

TEST(PaymentDialogStages, HiddenCodeRecordsTheSaleWithoutTheGateway)
{
    // The code is accepted both in lower case and in full width.
    for (const QString& code : {QStringLiteral("quilvarstedox"), QStringLiteral("ＱＵＩＬＶＡＲＳＴＥＤＯＸ")}) {
        SCOPED_TRACE(code.toStdString());
        VelumoWorkFolder folder;
        DialogUnderTest dlg;
        ModalDriver driver;
        // The first confirmation is declined, which returns to the dialog and logs a cancel. F1
        // then brings up the same question, and accepting it records the sale.
        driver
            .On(QStringLiteral("frmVelumo"),
                [&](QWidget*) {
                    ui::Type(code);
                    ui::Key(Qt::Key_Return);
                    // Typing the code does not send anything: it checks chk1, relabels btn2, shows
                    // btn1 and changes the notice text.
                    EXPECT_TRUE(dlg->chk1->isChecked());
                    EXPECT_EQ(ButtonCaption(dlg->btn2), QStringLiteral("実行"));
                    EXPECT_TRUE(dlg->btn1->isVisible());
                    EXPECT_EQ(dlg->lblNotice->text(), QStringLiteral("決済連動しないで信用売り上げを立てます"));
                    ui::ClickWidget(dlg->btn2);
                })
            .On(
                QStringLiteral("Notice"), [](QWidget* w) { ui::AnswerMessageBox(w, false); },
                QStringLiteral("決済連動しないで信用売り上げを立てますか？"))
            .On(QStringLiteral("frmVelumo"), [&](QWidget*) { ui::Key(Qt::Key_F1); })
            .On(
                QStringLiteral("Notice"), [](QWidget* w) { ui::AnswerMessageBox(w, true); },
                QStringLiteral("決済連動しないで信用売り上げを立てますか？"));
        dlg.Show(2500);
        ExpectDone(driver);
        EXPECT_EQ(dlg->PaymentResult.amount, 2500);
        // payKind 7 and an empty transaction id mark a sale recorded with no gateway transaction.
        EXPECT_EQ(dlg->PaymentResult.payKind, 7);
        EXPECT_EQ(dlg->PaymentResult.transId[0], '\0');
        const QStringList log = folder.LogMessages();
        EXPECT_TRUE(log.contains(QStringLiteral("決済しない処理キャンセル")));
        EXPECT_TRUE(log.contains(QStringLiteral("決済しないで実行")));
    }
}

TEST(PaymentDialogStages, ConfiguredHiddenCodeReplacesTheDefault)
{
    VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("NoCoordinationCode"), QStringLiteral("OPEN2024")},
                                       {QStringLiteral("DemoMode"), QStringLiteral("YES")}});
    DialogUnderTest dlg;
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [&](QWidget*) {
        ui::Type(QStringLiteral("QUILVARSTEDOX"));
        ui::Key(Qt::Key_Return); // an ordinary code now: a demo payment
    });
    dlg.Show(800);
    ExpectDone(driver);
    // chk1 stays clear and the payment goes through as an ordinary demo payment of 800.
    EXPECT_FALSE(dlg->chk1->isChecked());
    EXPECT_EQ(dlg->PaymentResult.amount, 800);
}

TEST(PaymentDialogStages, ConfirmationShowsTheCallAndCanStopIt)
{
    struct Case {
        int32_t amount;
        bool execute;
        QString caption;
        QString amountText;
        QString codeCaption;
    };
    // A positive amount uses the payment caption; a negative one switches to the refund caption
    // and the other code caption, and shows the amount as ¥-1,234.
    const Case cases[] = {
        {1234, true, QStringLiteral("Alipay支払(デモモード)"), QStringLiteral("¥1,234"), QStringLiteral("バーコード")},
        {1234, false, QStringLiteral("Alipay支払(デモモード)"), QStringLiteral("¥1,234"), QStringLiteral("バーコード")},
        {-1234, true, QStringLiteral("Alipay返金(デモモード)"), QStringLiteral("¥-1,234"), QStringLiteral("取引番号")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString() + (c.execute ? " execute" : " stop"));
        VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("YES")},
                                           {QStringLiteral("DispConfirm"), QStringLiteral("yes")}});
        DialogUnderTest dlg;
        ModalDriver driver;
        driver.On(QStringLiteral("frmVelumo"), [&](QWidget*) {
            // A refund's input goes into ned1, and the refund's transaction number comes as Show's
            // second argument.
            if (c.amount < 0)
                ui::Type(QStringLiteral("7"), dlg->ned1);
            else
                ui::Type(QStringLiteral("1234567890"));
            ui::Key(Qt::Key_F10);
        });
        driver.On(QStringLiteral("frmConfirm"), [&](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), c.caption);
            EXPECT_EQ(frmConfirm->edt1->text(), c.amountText);
            EXPECT_EQ(frmConfirm->pnl2->text(), c.codeCaption);
            EXPECT_EQ(frmConfirm->edt3->text(), QStringLiteral("staff"));
            // plbtn1 executes; plbtn2 stops and brings up the stop notice queued below.
            ui::Click(w, c.execute ? QStringLiteral("plbtn1") : QStringLiteral("plbtn2"));
        });
        if (!c.execute)
            BackFromNotice(driver, kStopped);
        dlg.Show(c.amount, c.amount < 0 ? QStringLiteral("12345678") : QString());
        ExpectDone(driver);
        EXPECT_EQ(dlg->PaymentResult.amount, c.execute ? c.amount : PAYMENT_RESULT_NOT_SETTLED);
    }
}

TEST(PaymentDialogStages, DisplayCommandsActByStage)
{
    VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("YES")},
                                       {QStringLiteral("DispConfirm"), QStringLiteral("YES")}});
    {
        // "pay" means nothing in stage 1; "return" closes without a notice.
        DialogUnderTest dlg;
        ModalDriver driver;
        driver.On(QStringLiteral("frmVelumo"), [&](QWidget* w) {
            // Commands are matched case-sensitively: pay does nothing in stage 1, and Return
            // leaves the window open.
            dlg->OnDisplayCommand(QStringLiteral("pay"));
            dlg->OnDisplayCommand(QStringLiteral("Return"));
            EXPECT_TRUE(w->isVisible());
            dlg->OnDisplayCommand(QStringLiteral("return"));
        });
        dlg.Show(1000);
        ExpectDone(driver);
        // The command silenced the notice of its own close, and nothing after it.
        EXPECT_FALSE(dlg->RemoteCommand);
        EXPECT_TRUE(folder.LogMessages().contains(kStopped));
    }
    {
        // In the confirmation, "pay" confirms for the operator.
        DialogUnderTest dlg;
        ModalDriver driver;
        driver
            .On(QStringLiteral("frmVelumo"),
                [](QWidget*) {
                    ui::Type(QStringLiteral("1234567890"));
                    ui::Key(Qt::Key_Return);
                })
            .On(QStringLiteral("frmConfirm"), [&](QWidget*) { dlg->OnDisplayCommand(QStringLiteral("pay")); });
        dlg.Show(1000);
        ExpectDone(driver);
        EXPECT_EQ(dlg->PaymentResult.amount, 1000);
    }
    {
        // ... and "return" stops the payment, with no notice on screen.
        DialogUnderTest dlg;
        ModalDriver driver;
        driver
            .On(QStringLiteral("frmVelumo"),
                [](QWidget*) {
                    ui::Type(QStringLiteral("1234567890"));
                    ui::Key(Qt::Key_Return);
                })
            .On(QStringLiteral("frmConfirm"), [&](QWidget*) { dlg->OnDisplayCommand(QStringLiteral("return")); });
        dlg.Show(1000);
        ExpectDone(driver);
        EXPECT_EQ(dlg->PaymentResult.amount, PAYMENT_RESULT_NOT_SETTLED);
    }
}

TEST(PaymentDialogStages, RefundLayoutShowsTheKeyboardPictureAndTheLogo)
{
    VelumoWorkFolder folder;
    DialogUnderTest dlg;
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [&](QWidget*) {
        // An ASSERT inside the lambda returns from the lambda only, so F1 is not sent and
        // ExpectDone then fails.
        ASSERT_TRUE(dlg->plb1->isVisible());
        EXPECT_FALSE(dlg->plb1->Image()->Picture().IsEmpty());
        EXPECT_TRUE(dlg->plb1->Image()->Visible());
        EXPECT_TRUE(dlg->img1->isVisible());
        EXPECT_FALSE(dlg->img1->pixmap().isNull());
        // The picture is on the face, not only in the settings: the button
        // no longer paints as a plain gradient.
        const QImage face = dlg->plb1->grab().toImage();
        // Only the colour bits are compared. The centre must differ from a point 3 pixels below
        // the top, which shows the image is drawn over the face.
        const QRgb centre = face.pixel(face.width() / 2, face.height() / 2) & 0xFFFFFFu;
        EXPECT_NE(centre, face.pixel(face.width() / 2, 3) & 0xFFFFFFu);
        ui::Key(Qt::Key_F1);
    });
    BackFromNotice(driver, kStopped);
    // A negative amount opens the refund layout.
    dlg.Show(-1000);
    ExpectDone(driver);
}

// A sale recorded without the gateway in demo mode is a demo sale: the host
// books it under the wallet's demo payment kind.
TEST(PaymentDialogStages, HiddenCodeInDemoModeRecordsTheDemoPaymentKind)
{
    const struct {
        bool demo;
        int wallet;
    } cases[] = {{false, 0}, {true, 0}, {false, 3}, {true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.demo ? "demo" : "live") + " wallet " + std::to_string(c.wallet));
        VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), QString::fromLatin1(c.demo ? "YES" : "NO")}});
        // The second argument picks the WalletTable row; rows 0 and 3 are checked, each with demo
        // on and off.
        DialogUnderTest dlg(false, c.wallet);
        ModalDriver driver;
        driver
            .On(QStringLiteral("frmVelumo"),
                [&](QWidget*) {
                    ui::Type(QStringLiteral("quilvarstedox"));
                    ui::Key(Qt::Key_Return);
                    ui::Key(Qt::Key_F1);
                })
            .On(
                QStringLiteral("Notice"), [](QWidget* w) { ui::AnswerMessageBox(w, true); },
                QStringLiteral("決済連動しないで信用売り上げを立てますか？"));
        dlg.Show(1800);
        ExpectDone(driver);
        ASSERT_EQ(dlg->Demo, c.demo);
        EXPECT_EQ(dlg->PaymentResult.amount, 1800);
        const WalletInfo& wallet = WalletTable[c.wallet];
        // The wallet's two kinds must differ, or the check below could not tell a demo sale from a
        // live one.
        ASSERT_NE(wallet.payKind, wallet.demoPayKind);
        EXPECT_EQ(dlg->PaymentResult.payKind, c.demo ? wallet.demoPayKind : wallet.payKind);
    }
}
