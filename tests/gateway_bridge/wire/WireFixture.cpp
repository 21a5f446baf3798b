/*
 * Runs payment-dialog calls against one gateway simulator process shared by the whole suite: it is
 * started once, then reset before each test. Each test gets a fresh work folder holding the
 * simulator's account registry, a settings file naming two distinct random local ports, and
 * Alverra settings pointing at the simulator. Helpers read or write the login flag, make a payment
 * call and read the simulator's log. Free functions compare payment records byte by byte against
 * the initial record and wait on the simulator.
 */
#include "WireFixture.h"

#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>

#include <cstring>
#include <random>

GatewaySimProcess* WireTest::sim_ = nullptr;

void WireTest::SetUpTestSuite()
{
    sim_ = new GatewaySimProcess;
    // The simulator's output is attached to the failure message when it cannot start.
    ASSERT_TRUE(sim_->Start()) << sim_->Output();
}

void WireTest::TearDownTestSuite()
{
    delete sim_;
    sim_ = nullptr;
}

void WireTest::SetUp()
{
    ASSERT_NE(sim_, nullptr);
    ASSERT_TRUE(sim_->Reset());
    folder_ = std::make_unique<VelumoWorkFolder>();
    folder_->WriteRegistry(GatewaySimProcess::AccountRegistry());
    localPort_ = FreeHighPort();
    displayPort_ = FreeHighPort();
    // Two separate draws can pick the same port, so the display port is redrawn until it differs
    // from the local one.
    while (displayPort_ == localPort_)
        displayPort_ = FreeHighPort();
    folder_->WriteViewmira(QStringLiteral("[System]\nSendPortAlipayDll=%1\nRcvPort=%2\n")
                               .arg(localPort_)
                               .arg(displayPort_));
    // Writes the default settings; a test that calls Settings again rewrites the whole file.
    Settings({});
}

void WireTest::TearDown()
{
    folder_.reset();
}

void WireTest::Settings(const AlipayKeys& extra)
{
    const QString base = QString::fromStdString(sim_->BaseUrl());
    AlipayKeys keys{
        {QStringLiteral("LoginURL"), base},
        {QStringLiteral("SettlementURL"), base},
        {QStringLiteral("CAFile"), QString::fromStdString(sim_->CaFile())},
        {QStringLiteral("ConnectTimeout"), QStringLiteral("2")},
        {QStringLiteral("RequestTimeout"), QStringLiteral("2")},
        {QStringLiteral("PayCheckRequestInterval"), QStringLiteral("1")},
    };
    // Extra entries replace defaults with the same key or add new ones, e.g.
    // {"ConnectTimeout","5"} turns the default "2" into "5".
    for (const auto& [key, value] : extra)
        keys[key] = value;
    folder_->WriteAlverra(keys);
}

int WireTest::LoginFlag() const
{
    platform::IniFile ini(folder_->Path() + QStringLiteral("/Alverra.ini"));
    return ini.ReadInteger(QStringLiteral("Alipay"), QStringLiteral("Login"), 0);
}

void WireTest::SetLoginFlag(int value)
{
    platform::IniFile ini(folder_->Path() + QStringLiteral("/Alverra.ini"));
    ini.WriteInteger(QStringLiteral("Alipay"), QStringLiteral("Login"), value);
}

PaymentResult WireTest::Pay(int32_t amount, const char* transNo)
{
    return ShowDllVelumo(amount, 0, false, "staff", transNo, 0);
}

std::vector<std::string> WireTest::SentSteps()
{
    std::vector<std::string> steps;
    const nlohmann::json log = sim_->Log();
    // A log that is not an array gives no steps; an entry without "step" is listed as "?".
    if (!log.is_array())
        return steps;
    for (const auto& entry : log)
        steps.push_back(entry.value("step", std::string("?")));
    return steps;
}

std::uint16_t FreeHighPort()
{
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(53000, 59999);
    // Up to 200 random tries in 53000–59999; the probe closes when it leaves scope, so the port is
    // only known to be free at that moment, and 0 means none was found.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<std::uint16_t>(pick(random));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

QString TransIdOf(const PaymentResult& result)
{
    // strnlen bounds the read, since a full transId buffer has no terminator.
    return QString::fromLatin1(result.transId, int(strnlen(result.transId, sizeof result.transId)));
}

bool IsInitial(const PaymentResult& result)
{
    const PaymentResult initial = PaymentResultInitial();
    // Compares the whole record, so any field that differs from the initial value fails.
    return std::memcmp(&result, &initial, sizeof result) == 0;
}

bool IsUnsettled(const PaymentResult& result, const std::string& transId)
{
    PaymentResult expected = PaymentResultInitial();
    // Copies at most the buffer size with no terminator added; every other byte keeps its initial
    // value.
    std::memcpy(expected.transId, transId.data(), std::min(transId.size(), sizeof expected.transId));
    return std::memcmp(&result, &expected, sizeof result) == 0;
}

void ExpectDriverDone(const ModalDriver& driver)
{
    EXPECT_TRUE(driver.Finished()) << "answered: " << driver.Seen().join(" | ").toStdString()
                                   << "\non screen: " << driver.Stuck().toStdString();
    EXPECT_FALSE(driver.TimedOut());
}

void ScanAndExecute(const QString& code)
{
    ui::Type(code);
    ui::Key(Qt::Key_Return);
}

void EnterRefund(ModalDriver& driver)
{
    driver.On(QStringLiteral("frmVelumo"), [](QWidget* w) {
        ui::Type(QStringLiteral("12"), ui::Child(w, QStringLiteral("ned1")));
        ui::Click(w, QStringLiteral("btn2"));
    });
}

void LeaveNotice(ModalDriver& driver, const QString& text)
{
    driver.On(QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton1")); }, text);
}

void PumpUntilHeld(GatewaySimProcess& sim, const std::string& step)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 8000) {
        const nlohmann::json log = sim.Log();
        // Returns once the newest log entry has the wanted step and a null status; after 8 seconds
        // it returns without any failure.
        if (log.is_array() && !log.empty() && log.back().value("step", "") == step && log.back()["status"].is_null())
            return;
        // Runs the dialog's events for up to 50 ms between polls, so the payment call keeps moving
        // while this waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}
