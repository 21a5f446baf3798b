// The customer-display channel through the real dialog: the amount POST and
// the Init GET as the display receives them, a display that is absent or
// slow, and the display's "return" and "pay" in each stage.
#include "WireFixture.h"

#include "fakes/display/FakeCustomerDisplay.h"
#include "platform/Notice.h"
#include "platform/Thread.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using Steps = std::vector<std::string>;

// The code each payment "scans" into the dialog.
const QString kScanned = QStringLiteral("2812345678901234");

// Sends a display command from another thread, as the display program does,
// and serves the dialog's thread until the command has been handled.
int SendCommandServing(std::uint16_t port, const std::string& mode, const std::string& cmd)
{
    // The sender thread sets done and the dialog's thread reads it, so it is atomic. status is
    // written before done and read only after join.
    std::atomic<bool> done{false};
    int status = -1;
    std::thread sender([&] {
        status = fakes::FakeCustomerDisplay::SendCommand(port, mode, cmd);
        done = true;
    });
    // The wait runs on the dialog's thread, so the dialog can still handle the command while this
    // thread waits for the sender.
    platform::WaitServingSynchronize([&] { return done.load(); });
    sender.join();
    return status;
}

} // namespace

TEST_F(WireTest, AmountReachesAPresentSlowOrAbsentDisplayAndThePaymentGoesOn)
{
    enum class Display { Present, Slow, Absent };
    for (const Display kind : {Display::Present, Display::Slow, Display::Absent}) {
        SCOPED_TRACE(int(kind));
        ASSERT_TRUE(sim_->Reset());
        fakes::FakeCustomerDisplay display(displayPort_);
        // An absent display is never started, so nothing listens on displayPort_.
        if (kind != Display::Absent) {
            ASSERT_TRUE(display.Start());
        }
        if (kind == Display::Slow)
            display.SetReplyDelay(std::chrono::seconds(3));

        ModalDriver driver;
        driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
        // The same amount comes back for all three kinds, so neither a missing display nor a 3 s
        // reply delay blocks the payment.
        const PaymentResult result = Pay(1234567);
        ExpectDriverDone(driver);
        EXPECT_EQ(result.amount, 1234567);
        if (kind == Display::Absent)
            continue;

        // The amount POST is the first request the display receives; this waits up to 2 s for it.
        ASSERT_TRUE(display.WaitForRequests(1, std::chrono::seconds(2)));
        const fakes::DisplayRequest post = display.Requests().front();
        EXPECT_EQ(post.method, "POST");
        // QRPayPort passes localPort_, the dialog's command server, so the display knows where to
        // send its commands.
        EXPECT_EQ(post.target, "http://localhost:" + std::to_string(displayPort_)
                                   + "/?mode=DisplayAlipay&cmd=Kingaku&QRPayPort=" + std::to_string(localPort_)
                                   + "&PaymentOperator=1");
        // The literal is split after the escape so that the following "1" is not read as another
        // hex digit of it.
        EXPECT_EQ(post.body, "{\"amountYen\":\"\xEF\xBF\xA5" "1,234,567\"}");
        EXPECT_EQ(post.contentType, "application/json");
        EXPECT_EQ(post.userAgent, "MV_Velumo");
        display.Stop();
    }
}

TEST_F(WireTest, DisplayCommandsActByStage)
{
    struct Case {
        const char* name;
        const char* mode;
        const char* cmd;
        bool atConfirmation;   // sent while the confirmation dialog is shown
        bool paid;
    };
    const Case cases[] = {
        {"stage 1 return closes without notice", "Alipay", "return", false, false},
        {"stage 1 pay does nothing", "Alipay", "pay", false, false},
        {"other mode is ignored", "alipay", "return", false, false},
        {"other command is ignored", "Alipay", "Return", false, false},
        {"stage 2 return cancels the confirmation", "Alipay", "return", true, false},
        {"stage 2 pay confirms and pays", "Alipay", "pay", true, true},
    };
    // DispConfirm YES makes a scan lead to frmConfirm, where the stage-2 cases send their command.
    Settings({{QStringLiteral("DispConfirm"), QStringLiteral("YES")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim_->Reset());
        fakes::FakeCustomerDisplay display(displayPort_);
        ASSERT_TRUE(display.Start());
        // Worked cases: "Alipay"/"return" gives true. "Alipay"/"pay" before the confirmation gives
        // false. "alipay" and "Return" give false, because the comparison is case-sensitive.
        const bool handled = std::string(c.mode) == "Alipay" && (std::string(c.cmd) == "return" || c.atConfirmation);
        int status = 0;
        const auto send = [&](QWidget*) { status = SendCommandServing(localPort_, c.mode, c.cmd); };

        ModalDriver driver;
        if (c.atConfirmation) {
            driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); })
                .On(QStringLiteral("frmConfirm"), send);
        } else {
            driver.On(QStringLiteral("frmVelumo"), send);
            // An unhandled command leaves the dialog open, so the driver stops it with F1 and
            // aborts from the retry dialog, letting ShowDllVelumo return.
            if (!handled)
                driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ui::Key(Qt::Key_F1); })
                    .On(QStringLiteral("frmConfirmRetry"),
                        [](QWidget* w) { ui::Click(w, QStringLiteral("plButton1")); }, QStringLiteral("中止しました"));
        }
        const PaymentResult result = ShowDllVelumo(1000, 1, false, "staff", "", 0);
        ExpectDriverDone(driver);
        // Every case expects 200, ignored commands included: the reply does not tell whether the
        // command acted.
        EXPECT_EQ(status, 200);
        // Only a stage-2 "pay" settles the 1000; every other case must return the initial amount.
        EXPECT_EQ(result.amount, c.paid ? 1000 : PaymentResultInitial().amount);
        const QStringList log = folder_->LogMessages();
        // The start-of-payment log line appears only when a payment is actually made.
        EXPECT_EQ(log.contains(QStringLiteral("支払 開始(テストサーバ)")), c.paid);

        if (c.atConfirmation) {
            // The Init notice went out before the confirmation.
            ASSERT_TRUE(display.WaitForRequests(2, std::chrono::seconds(2)));
            const auto requests = display.Requests();
            EXPECT_EQ(requests[1].method, "GET");
            EXPECT_EQ(requests[1].target, "/?operateType=1&mode=Alipay&cmd=Init&totalFee=1000");
        }
        display.Stop();
    }
}

// The customer's "back" in the refund dialog closes it as its close button
// does: no cancel goes out. Sent while the cancel is at the gateway it does
// nothing, and silences nothing the cashier must be told about that cancel.
TEST_F(WireTest, DisplayReturnInTheRefundDialogNeverRefundsNorSilencesTheGateway)
{
    // The sale number handed to the refund; only the lost-reply case expects it in the record.
    const char* sale = "12345678901";
    const nlohmann::json refused = {
        {"step", "cancel"}, {"reply", "error"}, {"statusCode", "EGWCNL0001"}, {"statusMessage", "取消できません"}};
    const nlohmann::json lost = {{"step", "cancel"}, {"reply", "drop"}, {"act", true}};
    // The 1500 ms delay holds the cancel at the gateway long enough for "return" to arrive while
    // it is in flight.
    const auto held = [](nlohmann::json script) {
        script["delayMs"] = 1500;
        return script;
    };
    struct Case {
        const char* name;
        nlohmann::json cancel;   // what the gateway would answer to a cancel
        bool duringCancel;       // "return" sent while the cancel is held at the gateway
        QString notice;          // shown afterwards; empty: none
        bool cancelSent;
        const char* recordTransId;
    };
    const Case cases[] = {
        {"in the refund layout, a cancel the gateway would refuse", refused, false, QString(), false, ""},
        {"in the refund layout, a cancel whose reply would be lost", lost, false, QString(), false, ""},
        {"while the cancel is held, then refused", held(refused), true, QStringLiteral("EGWCNL0001"), true, ""},
        {"while the cancel is held, then its reply lost", held(lost), true,
         QStringLiteral("管理画面で決済が行われているか確認してください。"), true, sale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim_->Reset());
        // Each case starts logged out, whatever the previous case left.
        SetLoginFlag(0);
        ASSERT_TRUE(sim_->Script(c.cancel));
        // Later log checks look only at the lines this case adds.
        const qsizetype logStart = folder_->LogMessages().size();
        int status = 0;
        const auto sendReturn = [&] { status = SendCommandServing(localPort_, "Alipay", "return"); };

        ModalDriver driver(15000);
        if (c.duringCancel) {
            // This case enters the refund first, then sends "return" only once the simulator holds
            // the cancel, while the wait text is shown.
            EnterRefund(driver);
            driver.On(
                QStringLiteral("frmVelumo"),
                [&](QWidget*) {
                    PumpUntilHeld(*sim_, "cancel");
                    sendReturn();
                },
                QStringLiteral("暫くお待ちください"));
            LeaveNotice(driver, c.notice);
        } else {
            driver.On(QStringLiteral("frmVelumo"), [&](QWidget*) { sendReturn(); });
        }
        // A negative amount with a sale number is a refund of that sale.
        const PaymentResult result = Pay(-1500, sale);
        ExpectDriverDone(driver);
        EXPECT_EQ(status, 200);

        // A refused cancel leaves no sale in the record; a lost reply names the sale, because the
        // money may have been given back.
        EXPECT_TRUE(IsUnsettled(result, c.recordTransId)) << TransIdOf(result).toStdString();
        const Steps steps = SentSteps();
        // A cancel goes out exactly once when the case expects one, and never otherwise.
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "cancel"), c.cancelSent ? 1 : 0)
            << ::testing::PrintToString(steps);
        if (!c.cancelSent) {
            // When "return" closes the refund layout, no step at all reaches the gateway.
            EXPECT_TRUE(steps.empty()) << ::testing::PrintToString(steps);
            // Logged as the payment dialog's "back" is.
            EXPECT_TRUE(folder_->LogMessages().mid(logStart).contains(QStringLiteral("中止しました")));
        }
    }
}

TEST_F(WireTest, ReturnWhileTheGatewayWorksDoesNothing)
{
    // The request is held for 1500 ms, so "return" arrives while the wait text is shown.
    ASSERT_TRUE(sim_->Script({{"step", "request"}, {"delayMs", 1500}}));
    int status = 0;
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); })
        .On(QStringLiteral("frmVelumo"),
            [&](QWidget*) { status = SendCommandServing(localPort_, "Alipay", "return"); },
            QStringLiteral("暫くお待ちください"));
    const PaymentResult result = Pay(1000);
    ExpectDriverDone(driver);
    EXPECT_EQ(status, 200);
    // The full 1000 is paid, so "return" during the request changed nothing.
    EXPECT_EQ(result.amount, 1000);
}

TEST_F(WireTest, CommandServerIsNotReachableFromOtherAddresses)
{
    QHostAddress outside;
    // Keeps the last non-loopback IPv4 address found; the test is skipped when there is none.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            outside = address;
    if (outside.isNull())
        GTEST_SKIP() << "no address besides loopback";

    bool refused = false;
    bool reachedOnLoopback = false;
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [&](QWidget*) {
        QTcpSocket socket;
        socket.connectToHost(outside, localPort_);
        // A connection not made within 1 s counts as refused.
        refused = !socket.waitForConnected(1000);
        QTcpSocket local;
        local.connectToHost(QHostAddress::LocalHost, localPort_);
        reachedOnLoopback = local.waitForConnected(1000);
        // Once both probes are done, F1 and the retry dialog's plButton1 end the payment so Pay
        // can return.
        ui::Key(Qt::Key_F1);
    })
        .On(QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton1")); },
            QStringLiteral("中止しました"));
    Pay(1000);
    ExpectDriverDone(driver);
    EXPECT_TRUE(reachedOnLoopback);
    EXPECT_TRUE(refused);
}
