// Payments and refunds through the real dialog against the development
// gateway: the step order, the terminal flag, what the cashier is told for
// each kind of failure, and closing the dialog while a step is in flight.
#include "WireFixture.h"

#include "controls/BlinkLabel.h"
#include "gateway/ErrorCodes.h"
#include "wallets/WalletTable.h"

#include "platform/Notice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QThread>

#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::string>;

const QString kScanned = QStringLiteral("2812345678901234");
const QString kRetry = QStringLiteral("frmConfirmRetry");
const QString kCommunicationError = QStringLiteral("管理画面で決済が行われているか確認してください。");
const QString kPaymentFailed = QStringLiteral("決済が失敗しました。");
const QString kConnectFailed = QStringLiteral("決済サーバへの接続に失敗しました。");
const QString kCheckHint = QStringLiteral("管理画面で決済状況の確認が必要です。");
const QString kNotComplete = QStringLiteral("決済が完了していません！");



} // namespace

TEST_F(WireTest, PaymentIsCapturedAtOnceOrAfterPolls)
{
    struct Case {
        int captureAfter;
        Steps steps;
    };
    const Case cases[] = {
        {0, {"activate", "request", "deactivate"}},
        {2, {"activate", "request", "paycheck", "paycheck", "deactivate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captureAfter);
        ASSERT_TRUE(sim_->Reset());
        ASSERT_TRUE(sim_->Script({{"step", "request"}, {"captureAfter", c.captureAfter}, {"serviceId", "14"}}));
        ModalDriver driver;
        driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
        const PaymentResult result = Pay(1000);
        ExpectDriverDone(driver);

        EXPECT_EQ(result.amount, 1000);
        EXPECT_EQ(result.payKind, WalletTable[0].payKind);
        EXPECT_TRUE(TransIdOf(result).size() == 18) << TransIdOf(result).toStdString();
        EXPECT_EQ(SentSteps(), c.steps);
        // Each step on a connection of its own: a kept one would let the HTTP
        // layer send a step again when the connection dies before the reply.
        const nlohmann::json requests = sim_->Log();
        ASSERT_EQ(requests.size(), c.steps.size());
        for (size_t i = 1; i < requests.size(); ++i)
            EXPECT_NE(requests[i]["connection"], requests[i - 1]["connection"]) << requests.dump();
        // Logged out again, so the next call activates.
        EXPECT_EQ(LoginFlag(), 0);
        const QStringList log = folder_->LogMessages();
        EXPECT_TRUE(log.contains(QStringLiteral("支払 開始(テストサーバ)")));
        EXPECT_TRUE(log.contains(QStringLiteral("結果：成功")));
        // The URLs carry the terminal password: it must never reach the log.
        EXPECT_FALSE(log.join('\n').contains(QLatin1String(GatewaySimProcess::kPassword)));
    }
}

// The account values go out as the registry store holds them, unit for unit:
// a merchant id that begins with U+FFFE and a terminal password that begins
// with U+FEFF (as the menu and the account store's writer store them) are
// no byte-order marks. This gateway knows the terminal by those two values.
TEST_F(WireTest, AccountValuesGoOutAsStoredWhateverTheyBeginWith)
{
    const QString mid = QStringLiteral("\uFFFEBAR-1");
    const QString password = QStringLiteral("\uFEFFpass");
    GatewaySimProcess gateway;
    ASSERT_TRUE(gateway.Start({QStringLiteral("--mid"), mid, QStringLiteral("--password"), password}))
        << gateway.Output();
    AlipayKeys keys = gateway.AlverraKeys();
    keys[QStringLiteral("PayCheckRequestInterval")] = QStringLiteral("1");
    folder_->WriteAlverra(keys);
    folder_->WriteRegistry(QStringLiteral("[SOFTWARE\\MORVANE\\MV]\nam=\"%1\"\nag=\"%2\"\nap=\"%3\"\n")
                               .arg(mid, QLatin1String(GatewaySimProcess::kKey), password));

    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
    const PaymentResult result = Pay(1000);
    ExpectDriverDone(driver);
    EXPECT_EQ(result.amount, 1000);
    // The password is hidden in the log; the gateway took it, or it would
    // not have taken the payment.
    const nlohmann::json log = gateway.Log();
    ASSERT_GE(log.size(), 3u) << log.dump(); // activate, request, ..., deactivate
    for (const auto& entry : log) {
        const std::string query = entry.value("query", "");
        EXPECT_EQ(query.rfind("mid=\xEF\xBF\xBE" "BAR-1&", 0), 0u) << query;
    }
}

// The steps carry the merchant id, the terminal key and the passwords: a
// gateway address that is not https is refused before anything goes out.
TEST_F(WireTest, PlainHttpGatewayAddressIsRefusedAndNothingReachesIt)
{
    struct Case {
        const char* key;     // the address that is plain http
        int loginFlag;       // 1: the terminal counts as active, the job step goes first
        bool refund;
        QString notice;      // the one notice shown
    };
    const Case cases[] = {
        {"LoginURL", 0, false, kConnectFailed + QStringLiteral("\nerrcode=1")},
        {"SettlementURL", 1, false, kCommunicationError},
        // The cancel never left the till: nothing to check at the gateway,
        // and the record names no sale.
        {"SettlementURL", 1, true, kConnectFailed + QStringLiteral("\nerrcode=1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.refund ? " (refund)" : ""));
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        Settings({{QLatin1String(c.key), QStringLiteral("http://127.0.0.1:%1").arg(listener.serverPort())}});
        SetLoginFlag(c.loginFlag);
        const qsizetype logStart = folder_->LogMessages().size();

        ModalDriver driver(20000);
        if (c.refund)
            EnterRefund(driver);
        else
            driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
        QStringList warnings;
        driver.On(
            kRetry,
            [&](QWidget* w) {
                warnings << w->findChild<TBlinkLabel*>(QStringLiteral("BlinkLabel1"))->Caption();
                ui::Click(w, QStringLiteral("plButton1"));
            },
            c.notice);
        const PaymentResult result = c.refund ? Pay(-1000, "880000000000000042") : Pay(1000);
        ExpectDriverDone(driver);

        EXPECT_TRUE(IsInitial(result)) << TransIdOf(result).toStdString();
        if (c.refund) {
            EXPECT_EQ(warnings, QStringList{kNotComplete});
        }
        EXPECT_TRUE(folder_->LogMessages().mid(logStart).contains(
            QStringLiteral("決済サーバのアドレスがhttpsではありません。")));
        // Not even a connection was made (the kernel would have completed it
        // into the listener's queue without the event loop).
        EXPECT_FALSE(listener.waitForNewConnection(200));
    }
}

TEST_F(WireTest, ActiveTerminalSkipsTheActivate)
{
    SetLoginFlag(1);
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
    // The simulator's terminal is not active: the request is refused.
    LeaveNotice(driver, QStringLiteral("ERTM0005"));
    const PaymentResult result = Pay(1000);
    ExpectDriverDone(driver);
    EXPECT_EQ(SentSteps(), (Steps{"request", "deactivate"}));
    EXPECT_TRUE(folder_->LogMessages().contains(QStringLiteral("ログイン済なので、ログイン処理をスキップします。")));
    EXPECT_TRUE(IsInitial(result));
}

TEST_F(WireTest, RefundCancelsTheSaleWithServiceIdAndPassCode)
{
    ModalDriver sale;
    sale.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
    const PaymentResult paid = Pay(2500);
    ExpectDriverDone(sale);
    const QString transId = TransIdOf(paid);
    ASSERT_FALSE(transId.isEmpty());

    const std::string number = transId.toStdString();
    ModalDriver driver;
    EnterRefund(driver);
    const PaymentResult refunded = Pay(-2500, number.c_str());
    ExpectDriverDone(driver);
    EXPECT_EQ(refunded.amount, -2500);
    // The record names the sale that was given back.
    EXPECT_EQ(TransIdOf(refunded), transId);

    const nlohmann::json log = sim_->Log();
    ASSERT_TRUE(log.is_array());
    const nlohmann::json* cancel = nullptr;
    for (const auto& entry : log)
        if (entry.value("step", "") == "cancel")
            cancel = &entry;
    ASSERT_NE(cancel, nullptr);
    const std::string query = cancel->value("query", "");
    // A configured (test) gateway takes service id 99; the passcode is sent (masked in the log).
    EXPECT_NE(query.find("transId=" + number), std::string::npos) << query;
    EXPECT_NE(query.find("serviceId=99"), std::string::npos) << query;
    EXPECT_NE(query.find("passCode=***"), std::string::npos) << query;
    EXPECT_EQ(cancel->value("status", 0), 200);
    const nlohmann::json state = sim_->State();
    EXPECT_NE(state.dump().find("\"cancelled\":true"), std::string::npos) << state.dump();
}

// The menu's refund: the host passes the sale's transaction number and the
// cashier confirms from the slip-number field with the keyboard. The stage
// change hides that field and moves the focus into the code field; the
// cancel must still carry the host's number.
TEST_F(WireTest, RefundConfirmedWithTheKeyboardCancelsTheHostsTransaction)
{
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_F10)}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "F10");
        ASSERT_TRUE(sim_->Reset());
        ModalDriver sale;
        sale.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
        const PaymentResult paid = Pay(2500);
        ExpectDriverDone(sale);
        const std::string number = TransIdOf(paid).toStdString();
        ASSERT_FALSE(number.empty());

        bool slipFieldFocused = false;
        ModalDriver driver;
        driver.On(QStringLiteral("frmVelumo"), [&](QWidget* w) {
            slipFieldFocused = QApplication::focusWidget() == ui::Child(w, QStringLiteral("ned1"));
            ui::Key(key);
        });
        const PaymentResult refunded = Pay(-2500, number.c_str());
        ExpectDriverDone(driver);
        EXPECT_TRUE(slipFieldFocused);
        EXPECT_EQ(refunded.amount, -2500);

        const nlohmann::json* cancel = nullptr;
        const nlohmann::json log = sim_->Log();
        ASSERT_TRUE(log.is_array());
        for (const auto& entry : log)
            if (entry.value("step", "") == "cancel")
                cancel = &entry;
        ASSERT_NE(cancel, nullptr) << log.dump();
        EXPECT_NE(cancel->value("query", "").find("transId=" + number + "&"), std::string::npos)
            << cancel->value("query", "");
        EXPECT_EQ(cancel->value("status", 0), 200);
        EXPECT_NE(sim_->State().dump().find("\"cancelled\":true"), std::string::npos);
    }
}

TEST_F(WireTest, ScannedCodeCannotAddAParameter)
{
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(QStringLiteral("28123456&amount=1")); });
    // The request is answered with the parameters as they arrived.
    ASSERT_TRUE(sim_->Script({{"step", "request"}, {"reply", "error"}, {"statusCode", "EGWRQT0001"},
                              {"statusMessage", "x"}}));
    LeaveNotice(driver, QStringLiteral("EGWRQT0001"));
    Pay(1000);
    ExpectDriverDone(driver);
    const nlohmann::json log = sim_->Log();
    ASSERT_TRUE(log.is_array());
    for (const auto& entry : log) {
        if (entry.value("step", "") != "request")
            continue;
        const nlohmann::json& params = entry["params"];
        int amounts = 0;
        for (const auto& pair : params)
            if (pair[0] == "amount") {
                ++amounts;
                EXPECT_EQ(pair[1], "1000");
            }
        EXPECT_EQ(amounts, 1) << params.dump();
        // The code arrived whole (the log shows its last four characters).
        EXPECT_NE(entry.value("query", "").find("qrCode="), std::string::npos);
    }
}

TEST_F(WireTest, ErrorCodeAtEachStepShowsItsAdvice)
{
    struct Case {
        const char* step;
        int32_t amount;
        const char* code;
        nlohmann::json before;   // further script entries
    };
    const Case cases[] = {
        {"activate", 1000, "ERTM0002", nullptr},
        {"request", 1000, "EGWRQT0001", nullptr},
        {"paycheck", 1000, "EGWPAY0002", {{"step", "request"}, {"captureAfter", 3}}},
        // A failed job step and a failed deactivate: the deactivate's own reply counts.
        {"deactivate", 1000, "ERTM0007",
         {{"step", "request"}, {"reply", "error"}, {"statusCode", "EGWRQT0001"}, {"statusMessage", "x"}}},
        {"cancel", -1000, "EGWCNL0099", nullptr},
        {"listservice", 0, "ERTM0001", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(sim_->Reset());
        SetLoginFlag(0);
        if (!c.before.is_null()) {
            ASSERT_TRUE(sim_->Script(c.before));
        }
        ASSERT_TRUE(sim_->Script({{"step", c.step}, {"reply", "error"}, {"statusCode", c.code},
                                  {"statusMessage", "テスト内容"}}));
        const QString code = QString::fromLatin1(c.code);
        const QString expected = QStringLiteral("【確認コード】\n") + code + QStringLiteral("\n\n【内容】\nテスト内容")
                                 + QStringLiteral("\n\n【対処方法】\n") + AdviceForErrorCode(code).toString();
        QString shown;
        ModalDriver driver;
        if (c.amount > 0)
            driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
        else if (c.amount < 0)
            EnterRefund(driver);
        if (c.amount == 0) {
            driver.On(QString::fromLatin1(platform::Notice::kObjectName), [&](QWidget* w) {
                shown = ModalDriver::WindowText(w);
                ui::AnswerMessageBox(w, true);
            });
            ShowDllServiseCheck();
        } else {
            driver.On(kRetry, [&](QWidget* w) {
                shown = ModalDriver::WindowText(w);
                ui::Click(w, QStringLiteral("plButton1"));
            });
            const PaymentResult result = Pay(c.amount, c.amount < 0 ? "12345678901" : "");
            EXPECT_TRUE(IsInitial(result));
        }
        EXPECT_TRUE(driver.Seen().size() >= 1) << driver.Stuck().toStdString();
        EXPECT_TRUE(shown.contains(expected)) << shown.toStdString();
    }
}

// A reply of no gateway's form from a step that moves no money: the cashier
// is shown its code (CODE_NOTFOUND when it has none), never a silent end.
TEST_F(WireTest, ImproperReplyOfTheTerminalStepsIsExplainedWithItsCode)
{
    struct Case {
        const char* what;
        nlohmann::json script;
        bool serviceCheck;
        const char* code;
    };
    const auto json = [](const char* step, nlohmann::json body) {
        return nlohmann::json{{"step", step}, {"reply", "json"}, {"json", body}};
    };
    const Case cases[] = {
        {"activate refused without a message", json("activate", {{"statusCode", "ERTM0002"}}), false, "ERTM0002"},
        {"activate answered []", json("activate", nlohmann::json::array()), false, "CODE_NOTFOUND"},
        {"listservice answered with an error object", json("listservice", {{"error", "internal"}}), true,
         "CODE_NOTFOUND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim_->Reset());
        SetLoginFlag(0);
        ASSERT_TRUE(sim_->Script(c.script));
        const QString expected = QStringLiteral("【確認コード】\n") + QLatin1String(c.code)
                                 + QStringLiteral("\n\n【内容】\n原因不明のエラーです。");
        QString shown;
        ModalDriver driver(20000);
        if (c.serviceCheck) {
            driver.On(QString::fromLatin1(platform::Notice::kObjectName), [&](QWidget* w) {
                shown = ModalDriver::WindowText(w);
                ui::AnswerMessageBox(w, true);
            });
            ShowDllServiseCheck();
        } else {
            driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); })
                .On(kRetry, [&](QWidget* w) {
                    shown = ModalDriver::WindowText(w);
                    ui::Click(w, QStringLiteral("plButton1"));
                });
            EXPECT_TRUE(IsInitial(Pay(1000)));
        }
        ExpectDriverDone(driver);
        EXPECT_TRUE(shown.contains(expected)) << shown.toStdString();
    }
}

// A reply that names its status twice says "refused" and "done" at once:
// the communication test must not report a working gateway on it.
TEST_F(WireTest, CommunicationTestAnsweredWithAKeyNamedTwiceFails)
{
    ASSERT_TRUE(sim_->Script({{"step", "listservice"},
                              {"reply", "raw"},
                              {"contentType", "application/json"},
                              {"body", R"({"statusCode":"ERTM0001","statusMessage":"x","statusCode":"0","services":[]})"}}));
    QStringList shown;
    ModalDriver driver(20000);
    driver.On(QString::fromLatin1(platform::Notice::kObjectName), [&](QWidget* w) {
        shown << ModalDriver::WindowText(w);
        ui::AnswerMessageBox(w, true);
    });
    ShowDllServiseCheck();
    ExpectDriverDone(driver);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.join('\n').contains(kPaymentFailed)) << shown.join('\n').toStdString();
    EXPECT_TRUE(folder_->LogMessages().contains(QStringLiteral("JSONレスポンスの解析に失敗しました。")));
}

TEST_F(WireTest, BadRepliesSettleOnlyWhatWasCaptured)
{
    struct Case {
        const char* step;
        const char* reply;
        bool refund;
        QStringList notices;   // texts of the notices, in order
        bool paid;
    };
    const QStringList none;
    const Case cases[] = {
        // The gateway may have acted before its server failed: the cashier checks.
        {"request", "html500", false, {kCommunicationError}, false},
        {"request", "notjson", false, {kCommunicationError}, false},
        {"request", "empty", false, {kCommunicationError}, false},
        {"request", "hang", false, {kCommunicationError}, false},
        {"paycheck", "html500", false, {kCommunicationError}, false},
        {"paycheck", "empty", false, {kCommunicationError}, false},
        {"paycheck", "hang", false, {kCommunicationError}, false},
        {"cancel", "html500", true, {kCommunicationError}, false},
        {"cancel", "empty", true, {kCommunicationError}, false},
        {"cancel", "hang", true, {kCommunicationError}, false},
        // Captured stays captured, whatever the deactivate does.
        {"deactivate", "html500", false, none, true},
        {"deactivate", "empty", false, none, true},
        {"deactivate", "hang", false, none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + c.reply);
        ASSERT_TRUE(sim_->Reset());
        SetLoginFlag(0);
        if (std::string(c.step) == "paycheck") {
            ASSERT_TRUE(sim_->Script({{"step", "request"}, {"captureAfter", 3}}));
        }
        ASSERT_TRUE(sim_->Script({{"step", c.step}, {"reply", c.reply}, {"hangMs", 3500}}));
        ModalDriver driver(20000);
        if (c.refund)
            EnterRefund(driver);
        else
            driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
        for (const QString& text : c.notices)
            LeaveNotice(driver, text);
        const PaymentResult result = c.refund ? Pay(-1000, "12345678901") : Pay(1000);
        ExpectDriverDone(driver);
        if (c.paid) {
            EXPECT_EQ(result.amount, 1000);
            EXPECT_TRUE(TransIdOf(result).size() == 18);
        } else {
            // A cancel that went out unanswered may have given the money back.
            EXPECT_TRUE(IsUnsettled(result, c.refund ? "12345678901" : "")) << TransIdOf(result).toStdString();
        }
        // The terminal is logged out after every job step, whatever it answered.
        const Steps steps = SentSteps();
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), "deactivate");
    }
}

// Stopping the dialog while a step is held at the gateway. Before the payment
// is captured nothing is settled; once it is (only the terminal's logout is
// still running) the customer has paid, and the stop hands on the payment.
TEST_F(WireTest, StoppingWhileAStepIsInFlightSendsNothingMoreAndKeepsLogin)
{
    struct Case {
        const char* step;
        bool refund;
        int loginAfter;
        bool captured;
        bool outcomeOpen;   // the gateway may take or give back the money after the stop
    };
    const Case cases[] = {
        {"activate", false, 0, false, false}, {"request", false, 1, false, true}, {"paycheck", false, 1, false, true},
        {"cancel", true, 1, false, true},     {"deactivate", false, 1, true, false},
    };
    Settings({{QStringLiteral("StopDisabledInterval"), QStringLiteral("1")},
              {QStringLiteral("RequestTimeout"), QStringLiteral("20")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(sim_->Reset());
        SetLoginFlag(0);
        if (std::string(c.step) == "paycheck") {
            ASSERT_TRUE(sim_->Script({{"step", "request"}, {"captureAfter", 3}}));
        }
        ASSERT_TRUE(sim_->Script({{"step", c.step}, {"reply", "hang"}, {"hangMs", 3000}}));
        ModalDriver driver(20000);
        if (c.refund)
            EnterRefund(driver);
        else
            driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
        // Stop is allowed once the stop delay has passed (the stage 4 guidance).
        driver
            .On(QStringLiteral("frmVelumo"),
                [&](QWidget* w) {
                    PumpUntilHeld(*sim_, c.step);
                    ui::Click(w, QStringLiteral("btn2"));
                },
                QStringLiteral("中止する場合はご注意ください"))
            .On(QString::fromLatin1(platform::Notice::kObjectName),
                [](QWidget* w) { ui::AnswerMessageBox(w, true); });
        QString warning;
        if (!c.captured)
            driver.On(
                kRetry,
                [&](QWidget* w) {
                    warning = w->findChild<TBlinkLabel*>(QStringLiteral("BlinkLabel1"))->Caption();
                    ui::Click(w, QStringLiteral("plButton1"));
                },
                QStringLiteral("中止しました"));
        const PaymentResult result = c.refund ? Pay(-1000, "12345678901") : Pay(1000);
        ExpectDriverDone(driver);
        if (c.captured) {
            EXPECT_EQ(result.amount, 1000);
            EXPECT_EQ(TransIdOf(result).size(), 18);
            EXPECT_EQ(result.payKind, 7);
        } else {
            EXPECT_TRUE(IsUnsettled(result, c.refund && c.outcomeOpen ? "12345678901" : ""))
                << TransIdOf(result).toStdString();
            EXPECT_EQ(warning.toStdString(), (c.outcomeOpen ? kCheckHint : kNotComplete).toStdString());
        }

        // The call came back while the step was still held at the gateway.
        const nlohmann::json log = sim_->Log();
        ASSERT_TRUE(log.is_array());
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().value("step", ""), c.step);
        EXPECT_TRUE(log.back()["status"].is_null()) << log.dump();
        const size_t sent = log.size();
        // Nothing follows once the held request is over.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 6000 && sim_->Log().back()["status"].is_null())
            QThread::msleep(100);
        QThread::msleep(300);
        EXPECT_EQ(sim_->Log().size(), sent);
        EXPECT_EQ(LoginFlag(), c.loginAfter);
        EXPECT_TRUE(folder_->LogMessages().contains(QStringLiteral("決済リクエスト中止")));
    }
}

// A stop ends the sequence at once: a step whose reply comes in while the stop
// notice is open sends nothing after it. A payment that reply captures is
// still the dialog's result, and the notice had sent the cashier to check.
TEST_F(WireTest, StopEndsTheSequenceBeforeAnotherStepGoesOut)
{
    struct Case {
        const char* step;   // held by the gateway when the stop comes, then answered
        nlohmann::json before;
        Steps sent;
        bool settled;
        QString warning;
    };
    const Case cases[] = {
        // Nothing was sent that moves money; the request never goes out.
        {"activate", nullptr, {"activate"}, false, kNotComplete},
        // The customer approves while the cashier reads the notice.
        {"paycheck", {{"step", "request"}, {"captureAfter", 1}}, {"activate", "request", "paycheck"}, true,
         kCheckHint},
    };
    Settings({{QStringLiteral("StopDisabledInterval"), QStringLiteral("1")},
              {QStringLiteral("RequestTimeout"), QStringLiteral("20")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(sim_->Reset());
        SetLoginFlag(0);
        if (!c.before.is_null()) {
            ASSERT_TRUE(sim_->Script(c.before));
        }
        ASSERT_TRUE(sim_->Script({{"step", c.step}, {"delayMs", 2500}}));
        QString warning;
        ModalDriver driver;
        driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); })
            .On(QStringLiteral("frmVelumo"),
                [&](QWidget* w) {
                    PumpUntilHeld(*sim_, c.step);
                    ui::Click(w, QStringLiteral("btn2"));
                },
                QStringLiteral("中止する場合はご注意ください"))
            .On(QString::fromLatin1(platform::Notice::kObjectName), [](QWidget* w) { ui::AnswerMessageBox(w, true); })
            .On(kRetry,
                [&](QWidget* w) {
                    warning = w->findChild<TBlinkLabel*>(QStringLiteral("BlinkLabel1"))->Caption();
                    // The held step answers, and a next step would be due.
                    QElapsedTimer clock;
                    clock.start();
                    while (clock.elapsed() < 8000 && sim_->Log().back()["status"].is_null())
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                    clock.restart();
                    while (clock.elapsed() < 500)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                    ui::Click(w, QStringLiteral("plButton1"));
                },
                QStringLiteral("中止しました"));
        const PaymentResult result = Pay(1500);
        ExpectDriverDone(driver);

        EXPECT_EQ(warning.toStdString(), c.warning.toStdString());
        EXPECT_EQ(SentSteps(), c.sent);
        if (c.settled) {
            EXPECT_EQ(result.amount, 1500);
            EXPECT_EQ(TransIdOf(result).size(), 18);
        } else {
            EXPECT_TRUE(IsInitial(result));
        }
        // The held step did its work; no logout followed it.
        EXPECT_EQ(LoginFlag(), 1);
    }
}

// The same stop from the keyboard: F1 to the focused control, Enter on the
// question (Yes is its default button).
TEST_F(WireTest, StopWithTheKeyboardDuringTheLogoutKeepsTheCapturedPayment)
{
    Settings({{QStringLiteral("StopDisabledInterval"), QStringLiteral("1")},
              {QStringLiteral("RequestTimeout"), QStringLiteral("20")}});
    SetLoginFlag(0);
    ASSERT_TRUE(sim_->Script({{"step", "request"}, {"captureAfter", 1}}));
    ASSERT_TRUE(sim_->Script({{"step", "deactivate"}, {"reply", "hang"}, {"hangMs", 3000}}));
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); })
        .On(QStringLiteral("frmVelumo"),
            [&](QWidget*) {
                PumpUntilHeld(*sim_, "deactivate");
                ui::Key(Qt::Key_F1);
            },
            QStringLiteral("中止する場合はご注意ください"))
        .On(QString::fromLatin1(platform::Notice::kObjectName), [](QWidget*) { ui::Key(Qt::Key_Return); },
            QStringLiteral("決済処理を中止してもよろしいですか？"));
    const PaymentResult result = Pay(3500);
    ExpectDriverDone(driver);
    EXPECT_EQ(result.amount, 3500);
    const QString transId = TransIdOf(result);
    EXPECT_EQ(transId.size(), 18);
    // The id the gateway gave the payment, not the initial record's.
    const nlohmann::json state = sim_->State();
    EXPECT_NE(state.dump().find(transId.toStdString()), std::string::npos) << state.dump();
    const QStringList messages = folder_->LogMessages();
    EXPECT_TRUE(messages.contains(QStringLiteral("決済は完了しています。")));
    EXPECT_TRUE(messages.contains(QStringLiteral("決済が完了しました。")));
    EXPECT_FALSE(messages.contains(QStringLiteral("中止しました")));
}

// The cashier lowers the amount ("一部支払") in a pass after a refused
// attempt, or in the refused pass itself: the settling request asks the
// gateway for the changed amount, and the record carries it too.
TEST_F(WireTest, AmountChangedForARetryPassIsWhatTheGatewayIsAskedFor)
{
    const auto lowerAmount = [](QWidget* w) {
        ui::Click(w, QStringLiteral("btn3"));
    };
    const auto typeAmount = [](QWidget*) {
        ui::Type(QStringLiteral("800"));
        ui::Key(Qt::Key_Return);
    };
    for (const bool changedInRefusedPass : {false, true}) {
        SCOPED_TRACE(changedInRefusedPass ? "changed in the refused pass" : "changed in the settling pass");
        ASSERT_TRUE(sim_->Reset());
        SetLoginFlag(0);
        ASSERT_TRUE(sim_->Script({{"step", "request"}, {"reply", "error"}, {"statusCode", "EGWRQT0001"},
                                  {"statusMessage", "x"}}));
        ModalDriver driver;
        if (changedInRefusedPass)
            driver.On(QStringLiteral("frmVelumo"), lowerAmount).On(QStringLiteral("frmNumInput"), typeAmount);
        driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); })
            .On(kRetry, [](QWidget* w) { ui::Click(w, QStringLiteral("plButton2")); }, QStringLiteral("EGWRQT0001"));
        if (!changedInRefusedPass)
            driver.On(QStringLiteral("frmVelumo"), lowerAmount).On(QStringLiteral("frmNumInput"), typeAmount);
        driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
        const PaymentResult result = Pay(1000);
        ExpectDriverDone(driver);

        EXPECT_EQ(result.amount, 800);
        std::vector<std::string> amounts;
        for (const auto& entry : sim_->Log())
            if (entry.value("step", "") == "request")
                for (const auto& pair : entry["params"])
                    if (pair[0] == "amount")
                        amounts.push_back(pair[1].get<std::string>());
        EXPECT_EQ(amounts, (std::vector<std::string>{changedInRefusedPass ? "800" : "1000", "800"}));
        const nlohmann::json state = sim_->State();
        ASSERT_EQ(state["transactions"].size(), 1u) << state.dump();
        EXPECT_EQ(state["transactions"][0]["amount"], "800");
        EXPECT_EQ(state["transactions"][0]["transId"], TransIdOf(result).toStdString());
    }
}
