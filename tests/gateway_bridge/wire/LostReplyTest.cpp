// Replies the gateway loses, garbles or holds back after it has acted: every
// step goes out once, a refund the gateway did is booked as done, and the
// cashier is told to check where the outcome is unknown.
#include "WireFixture.h"

#include "controls/BlinkLabel.h"
#include "platform/Notice.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::string>;

const QString kScanned = QStringLiteral("2812345678901234");
const QString kRetry = QStringLiteral("frmConfirmRetry");
const QString kCommunicationError = QStringLiteral("【内容】\n通信エラーが発生しました。\n\n【対処方法】\n"
                                                   "管理画面で決済が行われているか確認してください。");
const QString kPaymentFailed = QStringLiteral("決済が失敗しました。");
const QString kConnectFailed = QStringLiteral("決済サーバへの接続に失敗しました。");
const QString kStopGuidance = QStringLiteral("中止する場合はご注意ください");
// No payment of the gateway's carries it.
const char* const kOtherTransId = "999999999999999999";

enum class Job { Payment, Refund, ServiceCheck };

bool Cancelled(const nlohmann::json& state)
{
    return state.dump().find("\"cancelled\":true") != std::string::npos;
}

size_t Payments(const nlohmann::json& state)
{
    return state.contains("transactions") ? state["transactions"].size() : 0;
}

// `text` with each "{sale}" replaced by the sale's id, known once the sale
// is made.
std::string WithTheSale(std::string text, const std::string& sale)
{
    const std::string mark = "{sale}";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + sale.size()))
        text.replace(at, mark.size(), sale);
    return text;
}

// The script with the sale's id in its raw reply body.
nlohmann::json NamingTheSale(nlohmann::json script, const std::string& sale)
{
    if (script.is_object() && script.contains("body"))
        script["body"] = WithTheSale(script["body"].get<std::string>(), sale);
    return script;
}

} // namespace

class LostReplyTest : public WireTest {
protected:
    // A sale through the dialog, so that a refund has something to cancel;
    // what the gateway logged for it is left out of Sent() and SentLog().
    std::string Sell(int32_t amount)
    {
        ModalDriver sale;
        sale.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
        const PaymentResult paid = Pay(amount);
        ExpectDriverDone(sale);
        EXPECT_EQ(paid.amount, amount);
        saleEntries_ = sim_->Log().size();
        return TransIdOf(paid).toStdString();
    }
    void SetUp() override
    {
        WireTest::SetUp();
        saleEntries_ = 0;
    }
    nlohmann::json SentLog()
    {
        nlohmann::json log = sim_->Log();
        if (!log.is_array() || log.size() < saleEntries_)
            return nlohmann::json::array();
        log.erase(log.begin(), log.begin() + std::ptrdiff_t(saleEntries_));
        return log;
    }
    Steps Sent()
    {
        Steps steps;
        for (const auto& entry : SentLog())
            steps.push_back(entry.value("step", std::string("?")));
        return steps;
    }

    size_t saleEntries_ = 0;
};

// The gateway closes the connection without a byte of reply, after it has
// acted. Nothing may send the step again: its log shows each step once.
TEST_F(LostReplyTest, EveryStepGoesOutOnceWhenItsReplyIsLost)
{
    struct Case {
        const char* step;
        Job job;
        Steps sent;
        QStringList notices;
        bool settled;
        size_t payments;   // held by the gateway afterwards: a step sent twice would make two
    };
    const Case cases[] = {
        {"activate", Job::Payment, {"activate"}, {kConnectFailed}, false, 0},
        {"listservice", Job::ServiceCheck, {"activate", "listservice", "deactivate"}, {kConnectFailed}, false, 0},
        {"request", Job::Payment, {"activate", "request", "deactivate"}, {kCommunicationError}, false, 1},
        {"paycheck", Job::Payment, {"activate", "request", "paycheck", "deactivate"}, {kCommunicationError}, false, 1},
        {"cancel", Job::Refund, {"activate", "cancel", "deactivate"}, {kCommunicationError}, false, 1},
        {"deactivate", Job::Payment, {"activate", "request", "deactivate"}, {}, true, 1},
        {"deactivate", Job::Refund, {"activate", "cancel", "deactivate"}, {}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.job == Job::Refund ? " (refund)" : ""));
        ASSERT_TRUE(sim_->Reset());
        SetLoginFlag(0);
        saleEntries_ = 0;
        const std::string sale = c.job == Job::Refund ? Sell(1500) : std::string();
        if (std::string(c.step) == "paycheck") {
            ASSERT_TRUE(sim_->Script({{"step", "request"}, {"captureAfter", 3}}));
        }
        ASSERT_TRUE(sim_->Script({{"step", c.step}, {"reply", "drop"}, {"act", true}}));

        ModalDriver driver;
        PaymentResult result = PaymentResultInitial();
        if (c.job == Job::ServiceCheck) {
            driver.On(QString::fromLatin1(platform::Notice::kObjectName),
                      [](QWidget* w) { ui::AnswerMessageBox(w, true); }, kConnectFailed);
            ShowDllServiseCheck();
        } else {
            if (c.job == Job::Refund)
                EnterRefund(driver);
            else
                driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
            for (const QString& text : c.notices)
                LeaveNotice(driver, text);
            result = c.job == Job::Refund ? Pay(-1500, sale.c_str()) : Pay(1500);
        }
        ExpectDriverDone(driver);

        EXPECT_EQ(Sent(), c.sent);
        const nlohmann::json log = SentLog();
        for (const auto& entry : log) {
            if (entry.value("step", "") == c.step) {
                EXPECT_EQ(entry["status"], 0) << entry.dump();
            }
        }
        const nlohmann::json state = sim_->State();
        EXPECT_EQ(Payments(state), c.payments) << state.dump();
        if (c.job == Job::Refund) {
            EXPECT_TRUE(Cancelled(state)) << state.dump();
        }
        if (c.settled)
            EXPECT_EQ(result.amount, c.job == Job::Refund ? -1500 : 1500);
        else
            EXPECT_TRUE(IsUnsettled(result, sale)) << TransIdOf(result).toStdString();
    }
}

// The cancel succeeded: the customer has the money back, whatever the
// terminal's logout does and whenever the operator stops. (A refund's
// processing stage takes no F1: the key stops nothing there, and the refund
// is booked once the logout is over.)
TEST_F(LostReplyTest, RefundTheGatewayDidIsBookedWhateverTheLogoutDoes)
{
    enum class Stop { None, Mouse, F1 };
    const char* failedLogout = "ログアウトに失敗しましたが、決済は完了しています。";
    const char* stopped = "決済は完了しています。";
    const nlohmann::json hang = {{"step", "deactivate"}, {"reply", "hang"}, {"hangMs", 3000}};
    const nlohmann::json slow = {{"step", "deactivate"}, {"delayMs", 3000}};
    struct Case {
        const char* name;
        nlohmann::json deactivate;
        Stop stop;
        const char* logLine;   // null: none of the two
    };
    const Case cases[] = {
        {"failure reply",
         {{"step", "deactivate"}, {"reply", "error"}, {"statusCode", "ERTM0010"}, {"statusMessage", "x"}},
         Stop::None, failedLogout},
        {"html page", {{"step", "deactivate"}, {"reply", "html500"}}, Stop::None, failedLogout},
        {"no reply", {{"step", "deactivate"}, {"reply", "drop"}}, Stop::None, failedLogout},
        {"hang, mouse stop", hang, Stop::Mouse, stopped},
        {"slow, mouse stop", slow, Stop::Mouse, stopped},
        {"hang, F1", hang, Stop::F1, failedLogout},
        {"slow, F1", slow, Stop::F1, nullptr},
    };
    Settings({{QStringLiteral("StopDisabledInterval"), QStringLiteral("1")},
              {QStringLiteral("RequestTimeout"), QStringLiteral("20")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim_->Reset());
        SetLoginFlag(0);
        const std::string sale = Sell(2000);
        ASSERT_FALSE(sale.empty());
        ASSERT_TRUE(sim_->Script(c.deactivate));

        ModalDriver driver;
        EnterRefund(driver);
        if (c.stop != Stop::None) {
            const bool mouse = c.stop == Stop::Mouse;
            driver.On(
                QStringLiteral("frmVelumo"),
                [&, mouse](QWidget* w) {
                    PumpUntilHeld(*sim_, "deactivate");
                    if (mouse)
                        ui::Click(w, QStringLiteral("btn2"));
                    else
                        ui::Key(Qt::Key_F1);
                },
                kStopGuidance);
            if (mouse)
                driver.On(QString::fromLatin1(platform::Notice::kObjectName),
                          [](QWidget* w) { ui::AnswerMessageBox(w, true); },
                          QStringLiteral("決済処理を中止してもよろしいですか？"));
        }
        const PaymentResult result = Pay(-2000, sale.c_str());
        ExpectDriverDone(driver);

        EXPECT_EQ(result.amount, -2000);
        EXPECT_TRUE(Cancelled(sim_->State()));
        EXPECT_EQ(Sent(), (Steps{"activate", "cancel", "deactivate"}));
        const QStringList messages = folder_->LogMessages();
        const QString all = messages.join('\n');
        if (c.logLine) {
            EXPECT_TRUE(messages.contains(QString::fromUtf8(c.logLine))) << all.toStdString();
        }
        EXPECT_TRUE(messages.contains(QStringLiteral("決済が完了しました。"))) << all.toStdString();
        EXPECT_FALSE(messages.contains(QStringLiteral("中止しました"))) << all.toStdString();
    }
}

// A job step (the request, a status poll, the cancel) whose reply the
// gateway loses, garbles, holds back or sends in the wrong shape, after it
// acted or not. Whatever the gateway then holds, nothing is booked that the
// till did not see done, and nothing that may have reached the gateway is
// offered again without the warning to check there first. Each row states
// the record the host gets and the log lines it leaves as they must be, so
// that a change of the rule shows as a failing row.
TEST_F(LostReplyTest, UnknownOutcomeIsNeitherBookedNorSentAgainBlindly)
{
    const QString hint = QStringLiteral("管理画面で決済状況の確認が必要です。");
    const QString notComplete = QStringLiteral("決済が完了していません！");
    struct Notice {
        QString text;   // the notice shows it (the memo keeps earlier notices too)
        bool retry;     // "もう一度決済" is offered
        bool hint;      // the warning line sends the cashier to check
    };
    const Notice unknown{kCommunicationError, false, true};
    const auto refused = [](const char* code, bool hinted) {
        return Notice{QStringLiteral("【確認コード】\n") + QLatin1String(code), true, hinted};
    };
    // The record the host gets back.
    struct Record {
        int32_t amount;
        int32_t recordId;
        const char* transId;   // "{sale}": the id of the sale the refund cancels
    };
    // Nothing booked, and nothing named: a payment not taken, or a cancel the
    // gateway refused or never got.
    const Record none{PAYMENT_RESULT_NOT_SETTLED, PAYMENT_RESULT_NO_RECORD, ""};
    // Nothing booked, but the host can tell which sale the cashier must check:
    // the cancel went out and its end was never seen.
    const Record saleToCheck{PAYMENT_RESULT_NOT_SETTLED, PAYMENT_RESULT_NO_RECORD, "{sale}"};
    const Record refunded{-1500, PAYMENT_RESULT_NO_RECORD, "{sale}"};
    // The log lines the table watches for.
    const QString unreadable = QStringLiteral("JSONレスポンスの解析に失敗しました。");
    const QString otherTransaction = QStringLiteral("応答の取引番号が要求した取引と異なります。");
    const QString tooLong = QStringLiteral("決済サーバの応答が長すぎるため読み込みを中止しました。");
    const QStringList watched{unreadable, otherTransaction, tooLong};
    struct Case {
        const char* what;
        Job job;
        nlohmann::json script;       // the faulty step, after any of `before`
        nlohmann::json before;
        std::vector<Notice> notices;
        Record record;
        QStringList logged;          // of the watched lines, those written (the others are not)
        size_t payments;             // held by the gateway afterwards
        bool captured;               // the payment (or the refunded sale) reads as captured
        bool cancelled;
        bool untrusted = false;      // the till does not trust the gateway's certificate
    };
    const nlohmann::json waitOnce = {{"step", "request"}, {"captureAfter", 1}};
    const nlohmann::json hang = {{"reply", "hang"}, {"hangMs", 3500}};
    const auto with = [](const char* step, nlohmann::json entry) {
        entry["step"] = step;
        return entry;
    };
    const auto acted = [](const char* step, nlohmann::json entry) {
        entry["step"] = step;
        entry["act"] = true;
        return entry;
    };
    const auto json = [](nlohmann::json body) { return nlohmann::json{{"reply", "json"}, {"json", body}}; };
    const auto raw = [](const char* body) {
        return nlohmann::json{{"reply", "raw"}, {"body", body}, {"contentType", "application/json"}};
    };
    const nlohmann::json bare = {{"statusCode", "0"}};
    // The payment's reply as the gateway sends it, naming `id` as its transaction.
    const auto captured = [&](nlohmann::json id, const char* job = "CAPTURE") {
        return json({{"statusCode", "0"}, {"statusMessage", ""}, {"transId", id}, {"serviceId", "14"},
                     {"amount", 1500}, {"job", job}});
    };
    const char* const ownTransId = "880000000000000042";
    const nlohmann::json waitOnceAs = {{"step", "request"}, {"captureAfter", 1}, {"transId", ownTransId}};
    const Case cases[] = {
        // The request: the gateway may have taken the money.
        {"request dropped after acting", Job::Payment, acted("request", {{"reply", "drop"}}), nullptr, {unknown},
         none, {}, 1, true, false},
        {"request held past the time-out", Job::Payment, acted("request", hang), nullptr, {unknown}, none, {}, 1,
         true, false},
        {"request dropped, not acted", Job::Payment, with("request", {{"reply", "drop"}}), nullptr, {unknown}, none,
         {}, 0, false, false},
        {"request answered with HTML", Job::Payment, acted("request", {{"reply", "html500"}}), nullptr, {unknown},
         none, {unreadable}, 1, true, false},
        {"request answered with text", Job::Payment, acted("request", {{"reply", "notjson"}}), nullptr, {unknown},
         none, {unreadable}, 1, true, false},
        {"request answered []", Job::Payment, acted("request", json(nlohmann::json::array())), nullptr, {unknown},
         none, {unreadable}, 1, true, false},
        {"request answered with an error object", Job::Payment, acted("request", json({{"error", "internal"}})),
         nullptr, {unknown}, none, {unreadable}, 1, true, false},
        {"request answered with a bare 0", Job::Payment, acted("request", json(bare)), nullptr, {unknown}, none,
         {unreadable}, 1, true, false},
        {"request WAIT without serviceId", Job::Payment,
         with("request", {{"captureAfter", 1}, {"omit", {"serviceId"}}}), nullptr, {unknown}, none, {unreadable}, 1,
         false, false},
        {"request WAIT without job", Job::Payment, with("request", {{"captureAfter", 1}, {"omit", {"job"}}}),
         nullptr, {unknown}, none, {unreadable}, 1, false, false},
        {"request CAPTURE without transId", Job::Payment, with("request", {{"omit", {"transId"}}}), nullptr,
         {unknown}, none, {unreadable}, 1, true, false},
        {"request CAPTURE followed by 2 MiB of blanks", Job::Payment,
         with("request", {{"padBytes", 2 << 20}, {"padChunked", true}}), nullptr, {unknown}, none, {tooLong}, 1,
         true, false},
        // The gateway took the money, but its reply names no id the record
        // can hold as it is: booked, it would name another transaction or none.
        {"request CAPTURE with transId \"\"", Job::Payment, acted("request", captured("")), nullptr, {unknown},
         none, {unreadable}, 1, true, false},
        {"request CAPTURE with transId null", Job::Payment, acted("request", captured(nullptr)), nullptr, {unknown},
         none, {unreadable}, 1, true, false},
        {"request CAPTURE with a number for transId", Job::Payment,
         acted("request", captured(880000000000000042LL)), nullptr, {unknown}, none, {unreadable}, 1, true, false},
        {"request CAPTURE with a transId of 19 characters", Job::Payment,
         acted("request", captured("8800000000000000421")), nullptr, {unknown}, none, {unreadable}, 1, true, false},
        {"request CAPTURE with a control character in transId", Job::Payment,
         acted("request", captured("88000000\a000042")), nullptr, {unknown}, none, {unreadable}, 1, true, false},
        {"request CAPTURE with a full-width digit in transId", Job::Payment,
         acted("request", captured("88000000000004\uff12")), nullptr, {unknown}, none, {unreadable}, 1, true, false},
        {"request CAPTURE with a blank in transId", Job::Payment, acted("request", captured("8800000 00000042")),
         nullptr, {unknown}, none, {unreadable}, 1, true, false},
        // Polled under no id, a capture of any would be taken for this one.
        {"request WAIT with transId \"\", then a paycheck CAPTURE naming an id", Job::Payment,
         acted("request", captured("", "WAIT")), with("paycheck", captured(kOtherTransId)), {unknown}, none,
         {unreadable}, 1, true, false},
        {"request refused without a message", Job::Payment, with("request", json({{"statusCode", "EGWCRD0004"}})),
         nullptr, {unknown}, none, {}, 0, false, false},
        {"request refused with its reason", Job::Payment,
         with("request", {{"reply", "error"}, {"statusCode", "EGWCRD0004"}, {"statusMessage", "残高不足"}}), nullptr,
         {refused("EGWCRD0004", false)}, none, {}, 0, false, false},
        // A status poll after "WAIT": the payment the gateway holds may still
        // be taken (or was, by the poll that lost its answer).
        {"paycheck answered with HTML", Job::Payment, acted("paycheck", {{"reply", "html500"}}), waitOnce, {unknown},
         none, {unreadable}, 1, true, false},
        {"paycheck answered with text", Job::Payment, acted("paycheck", {{"reply", "notjson"}}), waitOnce, {unknown},
         none, {unreadable}, 1, true, false},
        {"paycheck answered empty", Job::Payment, acted("paycheck", {{"reply", "empty"}}), waitOnce, {unknown}, none,
         {}, 1, true, false},
        {"paycheck held past the time-out", Job::Payment, acted("paycheck", hang), waitOnce, {unknown}, none, {}, 1,
         true, false},
        {"paycheck answered with a bare 0", Job::Payment, acted("paycheck", json(bare)), waitOnce, {unknown}, none,
         {unreadable}, 1, true, false},
        {"paycheck answered []", Job::Payment, acted("paycheck", json(nlohmann::json::array())), waitOnce, {unknown},
         none, {unreadable}, 1, true, false},
        {"paycheck CAPTURE about another transaction", Job::Payment,
         with("paycheck", json({{"statusCode", "0"}, {"transId", kOtherTransId}, {"serviceId", "14"},
                                {"job", "CAPTURE"}, {"amount", 1500}})),
         waitOnce, {unknown}, none, {otherTransaction}, 1, false, false},
        {"paycheck CAPTURE naming another transId first and this one second", Job::Payment,
         acted("paycheck", raw(R"({"statusCode":"0","transId":"999999999999999999","serviceId":"14","job":"CAPTURE",)"
                               R"("transId":"880000000000000042"})")),
         waitOnceAs, {unknown}, none, {unreadable}, 1, true, false},
        {"paycheck refused about another transaction", Job::Payment,
         with("paycheck", json({{"statusCode", "EGWPAY0002"}, {"statusMessage", "原因不明のエラーです。"},
                                {"transId", kOtherTransId}})),
         waitOnceAs, {unknown}, none, {otherTransaction}, 1, false, false},
        {"paycheck refused with its reason", Job::Payment,
         with("paycheck", {{"reply", "error"}, {"statusCode", "EGWPAY0002"}, {"statusMessage", "原因不明のエラーです。"}}),
         waitOnce, {refused("EGWPAY0002", true)}, none, {}, 1, false, false},
        {"paycheck refused without a message", Job::Payment, with("paycheck", json({{"statusCode", "EGWPAY0002"}})),
         waitOnce, {refused("EGWPAY0002", true)}, none, {}, 1, false, false},
        // The cancel: the gateway may have given the money back.
        {"cancel dropped after acting", Job::Refund, acted("cancel", {{"reply", "drop"}}), nullptr, {unknown},
         saleToCheck, {}, 1, true, true},
        {"cancel held past the time-out", Job::Refund, acted("cancel", hang), nullptr, {unknown}, saleToCheck, {}, 1,
         true, true},
        {"cancel answered with HTML", Job::Refund, acted("cancel", {{"reply", "html500"}}), nullptr, {unknown},
         saleToCheck, {unreadable}, 1, true, true},
        {"cancel answered with text", Job::Refund, acted("cancel", {{"reply", "notjson"}}), nullptr, {unknown},
         saleToCheck, {unreadable}, 1, true, true},
        {"cancel answered {result: ok}", Job::Refund, acted("cancel", json({{"result", "ok"}})), nullptr, {unknown},
         saleToCheck, {unreadable}, 1, true, true},
        {"cancel refused without a message", Job::Refund, with("cancel", json({{"statusCode", "EGWCNL0099"}})),
         nullptr, {unknown}, saleToCheck, {}, 1, true, false},
        {"cancel done, answered about another transaction", Job::Refund,
         acted("cancel", json({{"statusCode", "0"}, {"transId", kOtherTransId}, {"job", "CANCEL"}})), nullptr,
         {unknown}, saleToCheck, {otherTransaction}, 1, true, true},
        {"cancel not done, answered about another transaction", Job::Refund,
         with("cancel", json({{"statusCode", "0"}, {"transId", kOtherTransId}, {"job", "CANCEL"}})), nullptr,
         {unknown}, saleToCheck, {otherTransaction}, 1, true, false},
        {"cancel done, refused about another transaction", Job::Refund,
         acted("cancel", json({{"statusCode", "EGWCNL0001"}, {"statusMessage", "x"}, {"transId", kOtherTransId}})),
         nullptr, {unknown}, saleToCheck, {otherTransaction}, 1, true, true},
        {"cancel refused, then done, by a statusCode named twice", Job::Refund,
         acted("cancel", raw(R"({"statusCode":"EGWCNL0001","statusMessage":"取消できません","statusCode":"0",)"
                             R"("transId":"{sale}","job":"CANCEL"})")),
         nullptr, {unknown}, saleToCheck, {unreadable}, 1, true, true},
        {"cancel done, its answer followed by 2 MiB of blanks", Job::Refund, with("cancel", {{"padBytes", 2 << 20}}),
         nullptr, {unknown}, saleToCheck, {tooLong}, 1, true, true},
        {"cancel answered with a bare 0", Job::Refund, acted("cancel", json(bare)), nullptr, {}, refunded, {}, 1,
         true, true},
        {"cancel refused with its reason", Job::Refund,
         with("cancel", {{"reply", "error"}, {"statusCode", "EGWVLD0011"}, {"statusMessage", "パスワード誤り"}}),
         nullptr, {refused("EGWVLD0011", false)}, none, {}, 1, true, false},
        // Nothing reached the gateway: the cancel may be tried again.
        {"cancel refused at the TLS handshake", Job::Refund, nullptr, nullptr,
         {{kConnectFailed + QStringLiteral("\nerrcode=60"), true, false}}, none, {}, 1, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim_->Reset());
        Settings({});
        SetLoginFlag(0);
        saleEntries_ = 0;
        const std::string sale = c.job == Job::Refund ? Sell(1500) : std::string();
        if (c.untrusted) {
            // The system's trust store alone, and the terminal still active
            // from the sale's dialog, so that the cancel is the first step.
            Settings({{QStringLiteral("CAFile"), QString()}});
            SetLoginFlag(1);
        }
        if (!c.before.is_null()) {
            ASSERT_TRUE(sim_->Script(c.before));
        }
        if (!c.script.is_null()) {
            ASSERT_TRUE(sim_->Script(NamingTheSale(c.script, sale)));
        }
        const qsizetype logStart = folder_->LogMessages().size();

        struct Shown {
            QString text;
            bool retry;
            QString warning;
        };
        std::vector<Shown> shown;
        ModalDriver driver(20000);
        if (c.job == Job::Refund)
            EnterRefund(driver);
        else
            driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
        for (const Notice& notice : c.notices)
            driver.On(
                kRetry,
                [&](QWidget* w) {
                    shown.push_back({ModalDriver::WindowText(w), ui::Child(w, QStringLiteral("plButton2"))->isVisible(),
                                     w->findChild<TBlinkLabel*>(QStringLiteral("BlinkLabel1"))->Caption()});
                    ui::Click(w, QStringLiteral("plButton1"));
                },
                notice.text);
        const PaymentResult result = c.job == Job::Refund ? Pay(-1500, sale.c_str()) : Pay(1500);
        ExpectDriverDone(driver);

        EXPECT_EQ(shown.size(), c.notices.size());
        for (size_t i = 0; i < std::min(shown.size(), c.notices.size()); ++i) {
            SCOPED_TRACE("notice " + std::to_string(i + 1));
            EXPECT_TRUE(shown[i].text.contains(c.notices[i].text)) << shown[i].text.toStdString();
            EXPECT_FALSE(shown[i].text.contains(kPaymentFailed)) << shown[i].text.toStdString();
            EXPECT_EQ(shown[i].retry, c.notices[i].retry);
            EXPECT_EQ(shown[i].warning.toStdString(), (c.notices[i].hint ? hint : notComplete).toStdString());
        }
        EXPECT_EQ(result.amount, c.record.amount);
        EXPECT_EQ(result.recordId, c.record.recordId);
        EXPECT_EQ(TransIdOf(result).toStdString(), WithTheSale(c.record.transId, sale));
        if (c.record.amount == PAYMENT_RESULT_NOT_SETTLED) {
            EXPECT_EQ(result.payKind, 0);
        }

        const nlohmann::json state = sim_->State();
        EXPECT_EQ(Payments(state), c.payments) << state.dump();
        if (Payments(state) > 0 && c.payments > 0) {
            EXPECT_EQ(state["transactions"][0]["captured"], c.captured) << state.dump();
            EXPECT_EQ(state["transactions"][0]["cancelled"], c.cancelled) << state.dump();
        }
        // Each job step went out once, and the terminal was logged out after
        // it (when the gateway could be reached at all).
        const Steps sent = Sent();
        const char* job = c.job == Job::Refund ? "cancel" : "request";
        EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string(job)), c.untrusted ? 0 : 1)
            << ::testing::PrintToString(sent);
        if (!c.untrusted) {
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front(), "activate") << ::testing::PrintToString(sent);
            EXPECT_EQ(sent.back(), "deactivate") << ::testing::PrintToString(sent);
        }
        // A reply the sequence could not read, or that named another
        // transaction, or that ran past the limit, says so in the log.
        const QStringList logged = folder_->LogMessages().mid(logStart);
        for (const QString& line : watched) {
            EXPECT_EQ(logged.contains(line), c.logged.contains(line))
                << line.toStdString() << "\nlogged:\n" << logged.join('\n').toStdString();
        }
    }
}
