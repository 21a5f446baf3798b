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

enum class Job { Payment, Refund, ServiceCheck };

// The slip number typed and confirmed, as the operator starts a refund.
void EnterRefund(ModalDriver& driver)
{
    driver.On(QStringLiteral("frmVelumo"), [](QWidget* w) {
        ui::Type(QStringLiteral("12"), ui::Child(w, QStringLiteral("ned1")));
        ui::Click(w, QStringLiteral("btn2"));
    });
}

bool Cancelled(const nlohmann::json& state)
{
    return state.dump().find("\"cancelled\":true") != std::string::npos;
}

size_t Payments(const nlohmann::json& state)
{
    return state.contains("transactions") ? state["transactions"].size() : 0;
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
        {"cancel", Job::Refund, {"activate", "cancel", "deactivate"}, {kConnectFailed, kCommunicationError}, false, 1},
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
            EXPECT_TRUE(IsInitial(result));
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

// An HTML page in place of the request's or the cancel's reply: the gateway
// may have acted before its server failed, so the cashier is sent to check
// rather than told that it failed.
TEST_F(LostReplyTest, GarbledJobReplySendsTheCashierToCheck)
{
    struct Case {
        const char* step;
        const char* reply;
        bool refund;
    };
    const Case cases[] = {
        {"request", "html500", false},
        {"request", "notjson", false},
        {"cancel", "html500", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + c.reply);
        ASSERT_TRUE(sim_->Reset());
        SetLoginFlag(0);
        saleEntries_ = 0;
        const std::string sale = c.refund ? Sell(1200) : std::string();
        ASSERT_TRUE(sim_->Script({{"step", c.step}, {"reply", c.reply}, {"act", true}}));

        QStringList shown;
        ModalDriver driver;
        if (c.refund)
            EnterRefund(driver);
        else
            driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(kScanned); });
        QString warning;
        driver.On(kRetry, [&](QWidget* w) {
            shown << ModalDriver::WindowText(w);
            if (auto* label = w->findChild<TBlinkLabel*>(QStringLiteral("BlinkLabel1")))
                warning = label->Caption();
            ui::Click(w, QStringLiteral("plButton1"));
        });
        const PaymentResult result = c.refund ? Pay(-1200, sale.c_str()) : Pay(1200);
        ExpectDriverDone(driver);

        // Nothing is booked: the cashier checks first.
        EXPECT_TRUE(IsInitial(result));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(kCommunicationError)) << shown[0].toStdString();
        EXPECT_EQ(warning, QStringLiteral("管理画面で決済状況の確認が必要です。"));
        EXPECT_FALSE(shown[0].contains(kPaymentFailed)) << shown[0].toStdString();
        // The flow is kept: logged, then the terminal's logout.
        EXPECT_EQ(Sent(), (Steps{"activate", c.step, "deactivate"}));
        const QStringList messages = folder_->LogMessages();
        EXPECT_TRUE(messages.contains(QStringLiteral("JSONレスポンスの解析に失敗しました。")));
    }
}
