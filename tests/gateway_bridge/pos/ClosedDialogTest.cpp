// A dialog that has closed does nothing more: the POS host's refund closed by
// the customer display's "return" while the dialog posts the refund's amount
// to it, and a gateway reply that arrives while the dialog is torn down.
// Through the real entry point, local command server, POS database and
// development gateway, with a display that keeps a second connection open.
#include "GatewaySimProcess.h"
#include "ModalDriver.h"
#include "fixtures/PosDialogFixture.h"

#include "fakes/display/FakeCustomerDisplay.h"
#include "platform/IniFile.h"
#include "platform/Thread.h"
#include "shared/VelumoExports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

namespace {

const QString kSaleCode = QStringLiteral("2812345678901234");
const char* const kSaleTransId = "9876543213";
constexpr int kSlipNo = 42;

void ExpectDone(const ModalDriver& driver)
{
    EXPECT_TRUE(driver.Finished()) << "answered: " << driver.Seen().join(" | ").toStdString()
                                   << "\non screen: " << driver.Stuck().toStdString();
    EXPECT_FALSE(driver.TimedOut());
}

// The customer's code scanned and confirmed, as the cashier takes a payment.
void ScanAndExecute()
{
    ui::Type(kSaleCode);
    ui::Key(Qt::Key_Return);
}

// A free port of 127.0.0.1 that the settings keep for either end of the
// display channel (a display port that sorts before 52000 is replaced).
std::uint16_t FreePort()
{
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(53000, 59999);
    for (;;) {
        QTcpServer probe;
        const auto port = static_cast<std::uint16_t>(pick(random));
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
}

// Every window that appears, by name, in the order of its first showing.
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList names;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow() && !names.contains(widget->objectName()))
            names << widget->objectName();
        return false;
    }
};

// The display's commands, each from its own thread as the display sends them;
// the local server holds each until the dialog's thread has dealt with it.
class DisplayCommands {
public:
    ~DisplayCommands() { Join(); }
    void Send(std::uint16_t port, const std::string& cmd)
    {
        auto status = std::make_shared<std::atomic<int>>(0);
        statuses_.push_back(status);
        threads_.emplace_back(
            [port, cmd, status] { *status = fakes::FakeCustomerDisplay::SendCommand(port, "Alipay", cmd); });
    }
    void Join()
    {
        for (auto& thread : threads_)
            if (thread.joinable())
                thread.join();
    }
    std::vector<int> Statuses() const
    {
        std::vector<int> all;
        for (const auto& status : statuses_)
            all.push_back(*status);
        return all;
    }

private:
    std::vector<std::thread> threads_;
    std::vector<std::shared_ptr<std::atomic<int>>> statuses_;
};

// Holds the dialog's thread, serving nothing, until `count` calls of the
// display's connections wait for it (bounded).
void HoldUntilQueued(std::size_t count)
{
    QElapsedTimer clock;
    clock.start();
    while (platform::QueuedSynchronizeCalls() < count && clock.elapsed() < 5000)
        QThread::msleep(5);
}

bool IsUnsettledWithoutId(const PaymentResult& result)
{
    const PaymentResult initial = PaymentResultInitial();
    return std::memcmp(&result, &initial, sizeof result) == 0;
}

} // namespace

class ClosedDialogTest : public PosDialogTest {
protected:
    void SetUp() override
    {
        PosDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(sim_.Start()) << sim_.Output();
        commandPort_ = FreePort();
        display_ = std::make_unique<fakes::FakeCustomerDisplay>(FreePort());
        ASSERT_TRUE(display_->Start());
        folder_->WriteViewmira(QStringLiteral("[System]\nSendPortAlipayDll=%1\nRcvPort=%2\n")
                                   .arg(commandPort_)
                                   .arg(display_->Port()));
    }
    void TearDown() override
    {
        display_.reset();
        PosDialogTest::TearDown();
    }

    // The dialogs made afterwards go to the development gateway.
    void PointAtGateway(bool refundPassword, const AlipayKeys& extra = {})
    {
        QString registry = GatewaySimProcess::AccountRegistry();
        if (!refundPassword)
            registry.remove(QRegularExpression(QStringLiteral("ac=\"[^\"]*\"\n")));
        folder_->WriteRegistry(registry
                               + QStringLiteral("[SOFTWARE\\MORVANE\\MVPOS]\nINSTALLDIR=\"%1\"\n").arg(installDir_));
        const QString base = QString::fromStdString(sim_.BaseUrl());
        AlipayKeys keys{{QStringLiteral("LoginURL"), base},
                        {QStringLiteral("SettlementURL"), base},
                        {QStringLiteral("CAFile"), QString::fromStdString(sim_.CaFile())},
                        {QStringLiteral("ConnectTimeout"), QStringLiteral("2")},
                        {QStringLiteral("RequestTimeout"), QStringLiteral("10")},
                        {QStringLiteral("PayCheckRequestInterval"), QStringLiteral("1")}};
        for (const auto& [key, value] : extra)
            keys[key] = value;
        WriteAlverra(keys);
    }

    // A sale of `amount` through the entry point, on today's slip 42 with
    // the journal's credit `credit`, as the POS program books it. The
    // terminal's logout gets no answer, so the terminal stays logged in at
    // the gateway, as the flag `Login` (1) says.
    void Sell(int32_t amount, int credit)
    {
        ASSERT_TRUE(sim_.Script({{{"step", "request"}, {"transId", kSaleTransId}},
                                 {{"step", "deactivate"}, {"reply", "drop"}}}));
        ModalDriver paying;
        paying.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(); });
        const PaymentResult paid = ShowDllVelumo(amount, 0, false, "staff", "", 0);
        ExpectDone(paying);
        ASSERT_EQ(paid.amount, amount);
        ASSERT_GE(paid.recordId, 1);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        Sql(QStringLiteral("UPDATE settlement SET slipdate = $1::date, slipno = $2::integer WHERE id = $3::integer"),
            {today, QString::number(kSlipNo), QString::number(paid.recordId)});
        Sql(QStringLiteral("INSERT INTO journal_denpyo VALUES ($1::date, $2::integer, $3::integer)"),
            {today, QString::number(kSlipNo), QString::number(credit)});
    }

    int Login() const
    {
        platform::IniFile ini(folder_->Path() + QStringLiteral("/Alverra.ini"));
        return ini.ReadInteger(QStringLiteral("Alipay"), QStringLiteral("Login"), -1);
    }
    void SetLogin(int value)
    {
        platform::IniFile ini(folder_->Path() + QStringLiteral("/Alverra.ini"));
        ini.WriteInteger(QStringLiteral("Alipay"), QStringLiteral("Login"), value);
    }
    std::vector<std::string> Steps()
    {
        std::vector<std::string> steps;
        for (const auto& entry : sim_.Log())
            steps.push_back(entry.value("step", ""));
        return steps;
    }
    bool AmountPosted(const std::string& yen) const
    {
        for (const auto& request : display_->Requests())
            if (request.method == "POST" && request.body.find(yen) != std::string::npos)
                return true;
        return false;
    }
    // A display that keeps a connection to the command port open without
    // sending anything on it.
    std::unique_ptr<QTcpSocket> IdleConnection() const
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, commandPort_);
        EXPECT_TRUE(socket->waitForConnected(2000));
        return socket;
    }
    int Rows() { return Scalar(QStringLiteral("SELECT count(*) FROM settlement")).toInt(); }

    GatewaySimProcess sim_;
    std::uint16_t commandPort_ = 0;
    std::unique_ptr<fakes::FakeCustomerDisplay> display_;
};

// A refund keyed for less than the sale: the difference question answered
// "実行", and the display's "return" served while the dialog posts the sale's
// amount to it. The dialog closes unrefunded, and nothing of the refund
// happens after that: no step at the gateway (neither login nor cancel), no
// setting written, no further window, no row, nothing settled in the record.
TEST_F(ClosedDialogTest, DisplayReturnDuringTheRefundAmountsPostEndsTheRefund)
{
    struct Case {
        const char* name;
        int login;              // the terminal's login flag before the refund
        bool dispConfirm;       // the confirmation would open before the cancel
        bool refundPassword;    // without it the password input would open
        int returns;            // "return" commands waiting when the post begins
    };
    const Case cases[] = {
        {"terminal logged in", 1, false, true, 1},
        {"terminal logged out: no login goes out", 0, false, true, 1},
        {"confirmation on: it does not open", 1, true, true, 1},
        {"no refund password: its input does not open", 1, false, false, 1},
        {"a second return waiting behind the first is dropped", 1, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim_.Reset());
        Sql(QStringLiteral("DELETE FROM settlement"));
        Sql(QStringLiteral("DELETE FROM journal_denpyo"));
        PointAtGateway(true);
        Sell(1500, 1500);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Login(), 1);
        AlipayKeys extra;
        if (c.dispConfirm)
            extra[QStringLiteral("DispConfirm")] = QStringLiteral("YES");
        PointAtGateway(c.refundPassword, extra);
        SetLogin(c.login);
        const size_t stepsOfSale = Steps().size();
        const qsizetype logOfSale = LogMessages().size();

        ShownWindows shown;
        std::unique_ptr<QTcpSocket> idle;
        DisplayCommands commands;
        ModalDriver driver(20000);
        driver
            .On(QStringLiteral("frmVelumo"),
                [&](QWidget* w) {
                    idle = IdleConnection();
                    ui::Type(QString::number(kSlipNo), ui::Child(w, QStringLiteral("ned1")));
                    ui::Key(Qt::Key_Return);
                })
            .On(QStringLiteral("frmConfirmDiff"), [&](QWidget* w) {
                // The commands wait for the dialog's thread when "実行" is
                // pressed, so the first wait that serves them is the post of
                // the new amount.
                for (int i = 0; i < c.returns; ++i)
                    commands.Send(commandPort_, "return");
                HoldUntilQueued(size_t(c.returns));
                ui::Click(w, QStringLiteral("plButton2"));
            });
        const PaymentResult result = ShowDllVelumo(-1000, 0, false, "staff", "", 0);
        ExpectDone(driver);
        commands.Join();
        EXPECT_EQ(commands.Statuses(), std::vector<int>(size_t(c.returns), 200));

        // The sale's amount was posted, and the "return" closed the dialog then.
        EXPECT_TRUE(AmountPosted("\xEF\xBF\xA5-1,500"));
        EXPECT_TRUE(IsUnsettledWithoutId(result)) << result.amount << " " << result.transId;
        const std::vector<std::string> steps = Steps();
        EXPECT_EQ(steps.size(), stepsOfSale) << ::testing::PrintToString(steps);
        const nlohmann::json state = sim_.State();
        ASSERT_EQ(state["transactions"].size(), 1u) << state.dump();
        EXPECT_NE(state["transactions"][0]["cancelled"], true);
        EXPECT_EQ(Rows(), 1);
        EXPECT_EQ(Login(), c.login);
        EXPECT_EQ(shown.names, (QStringList{QStringLiteral("frmVelumo"), QStringLiteral("frmConfirmDiff")}));
        const QStringList log = LogMessages().mid(logOfSale);
        EXPECT_EQ(log.count(QStringLiteral("中止しました")), 1) << log.join(u'\n').toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("決済リクエスト開始"))) << log.join(u'\n').toStdString();
    }
}

// The operator stops while the terminal's login is held at the gateway. Its
// reply arrives only while the closed dialog is torn down, which takes a
// while because the display keeps a connection to the command port open: the
// reply is dropped, so the login flag stays unwritten and no step follows.
TEST_F(ClosedDialogTest, ReplyArrivingWhileTheDialogIsTornDownIsDropped)
{
    PointAtGateway(true, {{QStringLiteral("StopDisabledInterval"), QStringLiteral("1")}});
    SetLogin(0);
    ASSERT_TRUE(sim_.Script({{"step", "activate"}, {"delayMs", 4000}}));

    std::unique_ptr<QTcpSocket> idle;
    ModalDriver driver(20000);
    driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ScanAndExecute(); })
        .On(
            QStringLiteral("frmVelumo"),
            [&](QWidget* w) {
                idle = IdleConnection();
                ui::Click(w, QStringLiteral("btn2"));
            },
            QStringLiteral("中止する場合はご注意ください"))
        .On(QStringLiteral("Notice"), [](QWidget* w) { ui::AnswerMessageBox(w, true); },
            QStringLiteral("決済処理を中止してもよろしいですか？"))
        .On(QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton1")); },
            QStringLiteral("中止しました"));
    QElapsedTimer clock;
    clock.start();
    const PaymentResult result = ShowDllVelumo(1500, 0, false, "staff", "", 0);
    ExpectDone(driver);
    // Torn down after the reply was due: it arrived while the dialog went.
    EXPECT_GT(clock.elapsed(), 4000);

    EXPECT_TRUE(IsUnsettledWithoutId(result));
    EXPECT_EQ(Steps(), std::vector<std::string>{"activate"});
    EXPECT_EQ(Login(), 0);
    EXPECT_EQ(Rows(), 0);
}
