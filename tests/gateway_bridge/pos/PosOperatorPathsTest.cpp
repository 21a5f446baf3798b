// The POS host's dialog driven as its users drive it: the customer display
// through the real local command server, the cashier through the keyboard,
// the gateway through the development gateway, the rows in the real database.
#include "GatewaySimProcess.h"
#include "ModalDriver.h"
#include "fixtures/PosDialogFixture.h"

#include "platform/Thread.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QThread>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

const QString kQuestion = QStringLiteral("決済連動しないで信用売り上げを立てますか？");

void ExpectDone(const ModalDriver& driver)
{
    EXPECT_TRUE(driver.Finished()) << "answered: " << driver.Seen().join(" | ").toStdString()
                                   << "\non screen: " << driver.Stuck().toStdString();
    EXPECT_FALSE(driver.TimedOut());
}

// A free port of 127.0.0.1 at or above the lowest one the settings keep.
std::uint16_t FreeCommandPort()
{
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(52100, 64000);
    for (;;) {
        QTcpServer probe;
        const auto port = static_cast<std::uint16_t>(pick(random));
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
}

// One command of the display program, sent from its own thread: the local
// server holds the request until the dialog has handled the command.
class DisplayCommand {
public:
    DisplayCommand(std::uint16_t port, std::string cmd)
        : thread_([this, port, cmd] {
              httplib::Client client("127.0.0.1", port);
              client.set_connection_timeout(2, 0);
              client.set_read_timeout(60, 0);
              const auto reply = client.Get(("/?mode=Alipay&cmd=" + cmd).c_str());
              status_ = reply ? reply->status : -1;
              done_ = true;
          })
    {
    }
    ~DisplayCommand() { thread_.join(); }
    bool Done() const { return done_; }
    int Status() const { return status_; }

private:
    std::atomic<bool> done_{false};
    std::atomic<int> status_{0};
    std::thread thread_;
};

} // namespace

class PosOperatorPathsTest : public PosDialogTest {
protected:
    void SetUp() override
    {
        PosDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        commandPort_ = FreeCommandPort();
        // The display program is absent: its port is a closed one.
        folder_->WriteViewmira(QStringLiteral("[System]\nSendPortAlipayDll=%1\nRcvPort=%2\n")
                                   .arg(commandPort_)
                                   .arg(ClosedPort()));
    }

    int Rows() { return Scalar(QStringLiteral("SELECT count(*) FROM settlement")).toInt(); }

    // The dialogs made afterwards go to the development gateway.
    void PointAtGateway(const GatewaySimProcess& sim)
    {
        folder_->WriteRegistry(GatewaySimProcess::AccountRegistry()
            + QStringLiteral("[SOFTWARE\\MORVANE\\MVPOS]\nINSTALLDIR=\"%1\"\n").arg(installDir_));
        const QString base = QString::fromStdString(sim.BaseUrl());
        WriteAlverra({{QStringLiteral("LoginURL"), base},
                      {QStringLiteral("SettlementURL"), base},
                      {QStringLiteral("CAFile"), QString::fromStdString(sim.CaFile())},
                      {QStringLiteral("ConnectTimeout"), QStringLiteral("2")},
                      {QStringLiteral("RequestTimeout"), QStringLiteral("5")},
                      {QStringLiteral("PayCheckRequestInterval"), QStringLiteral("1")}});
    }

    // A sale through the dialog, on the slip the POS program then gives it
    // (settlement and journal); its transaction id.
    QString Sell(int32_t amount, const QDate& slipDate, int slipNo)
    {
        PosDialog sale;
        ModalDriver paying;
        paying.On(QStringLiteral("frmVelumo"), [](QWidget*) {
            ui::Type(QStringLiteral("2812345678901234"));
            ui::Key(Qt::Key_Return);
        });
        sale.Show(amount);
        ExpectDone(paying);
        EXPECT_GE(sale->PaymentResult.recordId, 1);
        const QString date = slipDate.toString(Qt::ISODate);
        Sql(QStringLiteral("UPDATE settlement SET slipdate = $1::date, slipno = $2::integer WHERE id = $3::integer"),
            {date, QString::number(slipNo), QString::number(sale->PaymentResult.recordId)});
        Sql(QStringLiteral("INSERT INTO journal_denpyo VALUES ($1::date, $2::integer, $3::integer)"),
            {date, QString::number(slipNo), QString::number(amount)});
        return QString::fromLatin1(sale->PaymentResult.transId);
    }

    std::uint16_t commandPort_ = 0;
};

// A second command that arrives while the no-coordination question waits for
// the cashier is ignored: the sale is booked once, and the dialog stays until
// the question is answered.
TEST_F(PosOperatorPathsTest, DisplayCommandsWaitWhileTheQuestionIsOpen)
{
    for (const char* second : {"pay", "return"}) {
        SCOPED_TRACE(second);
        Sql(QStringLiteral("DELETE FROM settlement"));
        PosDialog dlg;
        std::unique_ptr<DisplayCommand> first;
        int secondStatus = 0;
        ModalDriver driver;
        driver
            .On(QStringLiteral("frmVelumo"),
                [&](QWidget*) {
                    ui::Type(QStringLiteral("quilvarstedox"));
                    ui::Key(Qt::Key_Return);
                    first = std::make_unique<DisplayCommand>(commandPort_, "pay");
                })
            .On(QStringLiteral("Notice"),
                [&](QWidget* box) {
                    {
                        DisplayCommand again(commandPort_, second);
                        platform::WaitServingSynchronize([&] { return again.Done(); });
                        secondStatus = again.Status();
                    }
                    // Still the one question, still waiting.
                    EXPECT_EQ(QApplication::activeModalWidget(), box);
                    ui::AnswerMessageBox(box, true);
                },
                kQuestion);
        dlg.Show(3000);
        ExpectDone(driver);
        ASSERT_NE(first, nullptr);
        while (!first->Done())
            QThread::msleep(10);
        EXPECT_EQ(first->Status(), 200);
        first.reset();

        EXPECT_EQ(secondStatus, 200);
        EXPECT_EQ(Rows(), 1);
        EXPECT_EQ(dlg->PaymentResult.amount, 3000);
        EXPECT_GE(dlg->PaymentResult.recordId, 1);
        const QStringList log = LogMessages();
        EXPECT_TRUE(log.contains(QStringLiteral("応答待ちのため客面表示のコマンドを無視しました：") + QLatin1String(second)))
            << log.join(u'\n').toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("中止しました")));
    }
}

// A refund on the POS host: the transaction number fills the slip, and the
// cashier confirms it with Enter or F10 in the slip-number field. The cancel
// goes out for the sale's transaction and the refund row names its slip, on
// the fixture's text columns and on a site's numeric ones.
TEST_F(PosOperatorPathsTest, RefundConfirmedWithTheKeyboardCancelsTheSale)
{
    GatewaySimProcess sim;
    ASSERT_TRUE(sim.Start()) << sim.Output();
    PointAtGateway(sim);

    struct Case {
        const char* what;
        int key;
        bool numericLayout;
        int slipNo;
        const char* transId; // as a POS site's gateway gives them: 7 to 11 digits
    };
    const Case cases[] = {
        {"Enter, text columns", Qt::Key_Return, false, 41, "9876543210"},
        {"F10, numeric columns", Qt::Key_F10, true, 42, "9876543211"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.numericLayout)
            UseNumericLayout();

        ASSERT_TRUE(sim.Script({{"step", "request"}, {"transId", c.transId}}));
        const QString transId = Sell(2500, QDate(2026, 12, 1), c.slipNo);
        ASSERT_EQ(transId, QLatin1String(c.transId));

        PosDialog refund;
        QString focusedField, shownSlip;
        ModalDriver refunding;
        refunding.On(QStringLiteral("frmVelumo"), [&](QWidget* w) {
            if (QWidget* focus = QApplication::focusWidget())
                focusedField = focus->objectName();
            shownSlip = qobject_cast<QLineEdit*>(ui::Child(w, QStringLiteral("ned1")))->text();
            ui::Key(c.key);
        });
        refund.Show(-2500, transId);
        ExpectDone(refunding);
        EXPECT_EQ(focusedField, QStringLiteral("ned1"));
        EXPECT_EQ(shownSlip, QString::number(c.slipNo));
        EXPECT_EQ(refund->PaymentResult.amount, -2500) << LogMessages().join(u'\n').toStdString();
        ASSERT_GE(refund->PaymentResult.recordId, 1);

        const nlohmann::json log = sim.Log();
        ASSERT_TRUE(log.is_array());
        const nlohmann::json* cancel = nullptr;
        for (const auto& entry : log)
            if (entry.value("step", "") == "cancel")
                cancel = &entry;
        ASSERT_NE(cancel, nullptr) << log.dump();
        EXPECT_NE(cancel->value("query", "").find("transId=" + transId.toStdString() + "&"), std::string::npos)
            << cancel->value("query", "");
        EXPECT_EQ(cancel->value("status", 0), 200);

        const platform::PgResult row = Admin().Exec(
            QStringLiteral("SELECT cancel_slipdate, cancel_slipno, paykubun FROM settlement WHERE id = $1"),
            {platform::PgParam::Of(platform::PgType::Int8, QString::number(refund->PaymentResult.recordId))});
        ASSERT_EQ(row.RowCount(), 1);
        EXPECT_EQ(row.Value(0, 0), QStringLiteral("2026-12-01"));
        EXPECT_EQ(row.Value(0, 1), QString::number(c.slipNo));
        EXPECT_EQ(row.Value(0, 2), QStringLiteral("14"));

        // The record names the sale given back. The refund's row leaves the
        // transaction id to its sale, so that the number still finds the
        // sale's slip, not the refund (the newer row).
        EXPECT_EQ(QString::fromLatin1(refund->PaymentResult.transId), transId);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM settlement WHERE kameiteninfo = '%1'").arg(transId)),
                  QStringLiteral("1"));
        PosDialog again;
        again.Prepare(-2500, transId);
        EXPECT_TRUE(again->FindSlipByTransNo(transId));
        EXPECT_EQ(again->ned1->text(), QString::number(c.slipNo));
    }
}

// A POS refund keyed by its slip for another amount than the sale's: the
// difference question says the sale's amount is given back, and "実行"
// cancels the whole sale at the gateway, so the record holds that amount.
TEST_F(PosOperatorPathsTest, RefundBySlipForAnotherAmountGivesBackTheSale)
{
    GatewaySimProcess sim;
    ASSERT_TRUE(sim.Start()) << sim.Output();
    PointAtGateway(sim);
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(sim.Script({{"step", "request"}, {"transId", "9876543212"}}));
    const QString transId = Sell(2500, today, 43);
    ASSERT_FALSE(transId.isEmpty());

    PosDialog refund;
    QString saleShown, refundShown;
    ModalDriver driver;
    driver
        .On(QStringLiteral("frmVelumo"),
            [](QWidget* w) {
                ui::Type(QStringLiteral("43"), ui::Child(w, QStringLiteral("ned1")));
                ui::Key(Qt::Key_Return);
            })
        .On(QStringLiteral("frmConfirmDiff"), [&](QWidget* w) {
            saleShown = qobject_cast<QLineEdit*>(ui::Child(w, QStringLiteral("edt1")))->text();
            refundShown = qobject_cast<QLineEdit*>(ui::Child(w, QStringLiteral("edt2")))->text();
            ui::Click(w, QStringLiteral("plButton2"));
        });
    refund.Show(-2000);
    ExpectDone(driver);
    EXPECT_EQ(saleShown.toStdString(), "¥2,500");
    EXPECT_EQ(refundShown.toStdString(), "¥2,000");
    // The dialog shows what it gives back.
    EXPECT_EQ(refund->Label1->text().toStdString(), "¥-2,500");

    EXPECT_EQ(refund->PaymentResult.amount, -2500) << LogMessages().join(u'\n').toStdString();
    EXPECT_EQ(refund->PaymentResult.transId, transId.toStdString());
    ASSERT_GE(refund->PaymentResult.recordId, 1);
    const platform::PgResult row =
        Admin().Exec(QStringLiteral("SELECT cancel_slipdate, cancel_slipno FROM settlement WHERE id = $1"),
                     {platform::PgParam::Of(platform::PgType::Int8, QString::number(refund->PaymentResult.recordId))});
    ASSERT_EQ(row.RowCount(), 1);
    EXPECT_EQ(row.Value(0, 0), today.toString(Qt::ISODate));
    EXPECT_EQ(row.Value(0, 1), QStringLiteral("43"));
    const nlohmann::json state = sim.State();
    ASSERT_EQ(state["transactions"].size(), 1u) << state.dump();
    EXPECT_EQ(state["transactions"][0]["amount"], "2500");
    EXPECT_EQ(state["transactions"][0]["cancelled"], true);
}

// A communication test on the POS host settles nothing, so it books nothing,
// however well the gateway answers.
TEST_F(PosOperatorPathsTest, CommunicationTestBooksNoSettlement)
{
    GatewaySimProcess sim;
    ASSERT_TRUE(sim.Start()) << sim.Output();
    PointAtGateway(sim);
    PosDialog test(0, false, true);
    ASSERT_TRUE(test->SettingsOk);
    ModalDriver driver;
    driver.On(QStringLiteral("Notice"), [](QWidget* w) { ui::AnswerMessageBox(w, true); },
              QStringLiteral("決済サーバとの通信に成功しました。"));
    test->StartServiceCheck();
    ExpectDone(driver);

    std::vector<std::string> steps;
    for (const auto& entry : sim.Log())
        steps.push_back(entry.value("step", ""));
    EXPECT_EQ(steps, (std::vector<std::string>{"activate", "listservice", "deactivate"}));
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(test->PaymentResult.recordId, PAYMENT_RESULT_NO_RECORD);
}
