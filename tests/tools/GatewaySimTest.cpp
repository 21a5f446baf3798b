// The development gateway as the library meets it: a process on loopback,
// spoken to over verified TLS, scripted through its control paths.
#include "platform/HttpClient.h"
#include "platform/Url.h"

#include "GatewaySimProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDateTime>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>

using namespace platform;
using namespace std::chrono_literals;
using Sim = GatewaySimProcess;

namespace {

// Returns the MD5 hex of the key followed by the local time to the second, e.g. key +
// "20221124123456". toHex gives lower-case digits, and the upper-case case below relies on that.
// Two calls within one second give the same value.
std::string TransKey(const std::string& key = Sim::kKey)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    return QCryptographicHash::hash((QString::fromStdString(key) + stamp).toLatin1(), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

class Gateway {
public:
    explicit Gateway(Sim& sim)
        : sim_(sim)
    {
    }

    // Each call builds its own client, which trusts the simulator's CA and gives up after 10 s. A
    // failed transfer is recorded as a test failure, but the call still returns. A body that is
    // not JSON comes back as a JSON string, so callers can compare it with plain text such as
    // "maintenance". The HTTP status goes to `status` when a pointer is given.
    nlohmann::json Call(const std::string& path, const Url::QueryItems& items, long* status = nullptr)
    {
        HttpOptions options;
        options.caFile = sim_.CaFile();
        options.totalTimeout = 10s;
        HttpClient client(options);
        const auto response = client.Get(Url::Build(sim_.BaseUrl(), path, items));
        if (status)
            *status = response.status;
        EXPECT_TRUE(response.Ok()) << path << ": " << response.errorText;
        const auto json = nlohmann::json::parse(response.body, nullptr, false);
        return json.is_discarded() ? nlohmann::json(response.body) : json;
    }
    nlohmann::json Activate(const std::string& password = Sim::kPassword)
    {
        return Call("/Terminal/activate", {{"mid", Sim::kMid}, {"key", Sim::kKey}, {"password", password}, {"os", "7"}});
    }
    nlohmann::json Deactivate()
    {
        return Call("/Terminal/deactivate", {{"mid", Sim::kMid}, {"key", Sim::kKey}, {"password", Sim::kPassword}});
    }
    // The default transKey is made afresh at each call from the simulator's key.
    nlohmann::json Request(const std::string& amount, const std::string& qrCode, const std::string& transKey = TransKey())
    {
        return Call("/gw/request", {{"mid", Sim::kMid}, {"key", Sim::kKey}, {"transKey", transKey},
                                    {"amount", amount}, {"qrCode", qrCode}});
    }
    nlohmann::json PayCheck(const std::string& transId, const std::string& serviceId)
    {
        return Call("/gw/paycheck", {{"mid", Sim::kMid}, {"key", Sim::kKey}, {"transId", transId}, {"serviceId", serviceId}});
    }
    nlohmann::json Cancel(const std::string& transId, const std::string& passCode = Sim::kPassCode)
    {
        return Call("/gw/cancel", {{"mid", Sim::kMid}, {"key", Sim::kKey}, {"transId", transId},
                                   {"serviceId", "99"}, {"passCode", passCode}});
    }

private:
    Sim& sim_;
};

class GatewaySimTest : public ::testing::Test {
protected:
    // One simulator process serves the whole suite. Its start result is kept so that every test
    // fails with the console output, rather than each test starting its own process.
    static void SetUpTestSuite()
    {
        sim_ = new Sim;
        started_ = sim_->Start();
    }
    static void TearDownTestSuite()
    {
        delete sim_;
        sim_ = nullptr;
    }
    void SetUp() override
    {
        // Reset discards the script, transactions, log and activation left by the previous test,
        // so each test starts from the rules alone.
        ASSERT_TRUE(started_) << sim_->Output();
        ASSERT_TRUE(sim_->Reset());
    }

    static inline Sim* sim_ = nullptr;
    static inline bool started_ = false;
    // Built with each test object, after SetUpTestSuite has set sim_. It holds a reference to the
    // simulator, so it must not be used after TearDownTestSuite.
    Gateway gateway_{*sim_};
};

TEST_F(GatewaySimTest, PaymentIsPolledUntilCapturedAndTheLogHidesTheSecrets)
{
    // The scripted request step fixes serviceId 56. The test expects the request and the first
    // poll to answer WAIT, and only the second poll to carry the wallet and data.
    ASSERT_TRUE(sim_->Script({{"step", "request"}, {"captureAfter", 2}, {"serviceId", "56"},
                              {"wallet", "AlipayHK"}, {"data", {{"store", "銀座店"}}}}));
    EXPECT_EQ(gateway_.Activate()["statusCode"], "0");

    const auto request = gateway_.Request("1234567", "281234567890123456");
    ASSERT_EQ(request["statusCode"], "0") << request.dump();
    EXPECT_EQ(request["job"], "WAIT");
    EXPECT_EQ(request["serviceId"], "56");
    EXPECT_FALSE(request.contains("wallet")) << "the wallet belongs to the final reply";
    const std::string transId = request["transId"];

    EXPECT_EQ(gateway_.PayCheck(transId, "56")["job"], "WAIT");
    const auto captured = gateway_.PayCheck(transId, "56");
    EXPECT_EQ(captured["job"], "CAPTURE");
    EXPECT_EQ(captured["wallet"], "AlipayHK");
    EXPECT_EQ(captured["data"]["store"], "銀座店");
    EXPECT_EQ(gateway_.Deactivate()["statusCode"], "0");

    const auto state = sim_->State();
    EXPECT_FALSE(state["activated"]);
    ASSERT_EQ(state["transactions"].size(), 1u);
    EXPECT_EQ(state["transactions"][0]["amount"], "1234567");
    EXPECT_TRUE(state["transactions"][0]["captured"]);

    const auto log = sim_->Log();
    // There are five entries: the activation, the request, the two polls and the deactivation,
    // each with HTTP 200.
    ASSERT_EQ(log.size(), 5u);
    // The log shows key and password as ***. The 18-digit code keeps only its last four digits: 14
    // asterisks, then 3456.
    EXPECT_EQ(log[0]["query"], std::string("mid=") + Sim::kMid + "&key=***&password=***&os=7");
    EXPECT_EQ(log[1]["step"], "request");
    EXPECT_NE(log[1]["query"].get<std::string>().find("qrCode=**************3456"), std::string::npos)
        << log[1]["query"];
    for (const auto& entry : log)
        EXPECT_EQ(entry["status"], 200) << entry.dump();
    const std::string console = sim_->Output();
    // The process's console output is searched too, so the masking must hold for what it prints as
    // well as for its log.
    for (const std::string secret : {Sim::kKey, Sim::kPassword, "281234567890123456"})
        EXPECT_EQ(console.find(secret), std::string::npos) << "console shows " << secret;
}

TEST_F(GatewaySimTest, CaptureIsCancelledOnceAndOnlyWithTheRefundPassCode)
{
    gateway_.Activate();
    const std::string transId = gateway_.Request("5000", "28000000000001")["transId"];
    // A wrong pass code is refused, and the capture stays cancellable for the correct one.
    EXPECT_EQ(gateway_.Cancel(transId, "wrong")["statusCode"], "EGWVLD0011");
    const auto cancelled = gateway_.Cancel(transId);
    EXPECT_EQ(cancelled["statusCode"], "0") << cancelled.dump();
    EXPECT_EQ(cancelled["job"], "CANCEL");
    // The reply carries serviceId 14, although Cancel sends 99.
    EXPECT_EQ(cancelled["serviceId"], "14");
    // A second cancel of the same transaction gets the same code as an unknown id.
    EXPECT_EQ(gateway_.Cancel(transId)["statusCode"], "EGWCNL0099");
    EXPECT_EQ(gateway_.Cancel("SIM-NO-SUCH-ID")["statusCode"], "EGWCNL0099");
    EXPECT_TRUE(sim_->State()["transactions"][0]["cancelled"]);
}

TEST_F(GatewaySimTest, RequestsAreCheckedAgainstTheAccountAndTheirForm)
{
    // This runs right after Reset, so no terminal is active yet.
    EXPECT_EQ(gateway_.Request("1000", "28001")["statusCode"], "ERTM0005") << "a payment before activation";
    EXPECT_EQ(gateway_.Activate("wrong")["statusCode"], "ERTM0002");
    EXPECT_EQ(gateway_.Call("/Terminal/activate", {{"mid", Sim::kMid}, {"key", "other"},
                                                   {"password", Sim::kPassword}, {"os", "7"}})["statusCode"],
              "ERTM0001");
    ASSERT_EQ(gateway_.Activate()["statusCode"], "0");

    // Upper-casing the lower-case hex keeps the same digest but changes its form, which the
    // simulator refuses as a format error.
    std::string upper = TransKey();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Every reply in the table is fetched while the array is built, in order, before any is
    // checked. The raw case puts its whole query in the path with no items, so amount arrives
    // twice.
    const struct {
        const char* what;
        nlohmann::json reply;
        const char* code;
    } cases[] = {
        {"upper-case transKey", gateway_.Request("1000", "28001", upper), "EGWFMT0001"},
        {"short transKey", gateway_.Request("1000", "28001", "abc123"), "EGWFMT0001"},
        {"transKey of another key", gateway_.Request("1000", "28001", TransKey("OTHER-KEY")), "EGWVLD0002"},
        {"zero amount", gateway_.Request("0", "28001"), "EGWINP0002"},
        {"negative amount", gateway_.Request("-100", "28001"), "EGWINP0002"},
        {"amount with separator", gateway_.Request("1,000", "28001"), "EGWINP0002"},
        {"empty code", gateway_.Request("1000", ""), "EGWRQT0001"},
        {"unencoded code split into two values",
         gateway_.Call("/gw/request?mid=" + std::string(Sim::kMid) + "&key=" + Sim::kKey + "&transKey=" + TransKey()
                           + "&amount=1000&qrCode=28001&amount=1",
                       {}),
         "EGWINP0001"},
        {"unknown transaction", gateway_.PayCheck("SIM-NO-SUCH-ID", "14"), "EGWPCK0099"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.reply["statusCode"], c.code) << c.what << ": " << c.reply.dump();
        // Each refusal must carry a text message as well as its code.
        EXPECT_TRUE(c.reply["statusMessage"].is_string()) << c.what;
    }

    const std::string transId = gateway_.Request("1000", "28001")["transId"];
    EXPECT_EQ(gateway_.PayCheck(transId, "22")["statusCode"], "EGWSID0001") << "another service id";
    // Only the last, accepted request may leave a transaction; the refused requests and the poll
    // with service id 22 must add none.
    EXPECT_EQ(sim_->State()["transactions"].size(), 1u) << "a refused request left a transaction";
}

TEST_F(GatewaySimTest, ScriptedRepliesComeInOrderThenTheRulesReturn)
{
    // Entries answer in order: the first answers twice through "times", and each later one answers
    // once. After the last entry the normal rules answer again, as the final activation shows.
    ASSERT_TRUE(sim_->Script(nlohmann::json::array({
        {{"step", "activate"}, {"reply", "error"}, {"statusCode", "ERTM0007"}, {"statusMessage", "契約が無効です。"},
         {"times", 2}},
        {{"step", "activate"}, {"reply", "html500"}},
        {{"step", "activate"}, {"reply", "notjson"}, {"body", "maintenance"}},
        {{"step", "activate"}, {"reply", "raw"}, {"status", 503}, {"body", "{\"statusCode\":"}},
        {{"step", "activate"}, {"reply", "json"}, {"json", {{"statusCode", "ERTM0002"}}}},
        {{"step", "activate"}, {"reply", "json"}, {"json", nlohmann::json::array()}},
    })));
    for (int i = 0; i < 2; ++i) {
        const auto reply = gateway_.Activate();
        EXPECT_EQ(reply["statusCode"], "ERTM0007");
        EXPECT_EQ(reply["statusMessage"], "契約が無効です。");
    }
    long status = 0;
    // The html500 page is not JSON, so Call returns it as a string.
    EXPECT_NE(gateway_.Activate().get<std::string>().find("Internal Server Error"), std::string::npos);
    EXPECT_EQ(gateway_.Activate(), "maintenance");
    // Called directly with no query so the raw reply's status can be read: 503, with a cut-off
    // JSON body.
    EXPECT_EQ(gateway_.Call("/Terminal/activate", {}, &status), "{\"statusCode\":");
    EXPECT_EQ(status, 503);
    // A refusal without its message, and JSON of no gateway's form.
    EXPECT_EQ(gateway_.Activate(), nlohmann::json({{"statusCode", "ERTM0002"}}));
    EXPECT_EQ(gateway_.Activate(), nlohmann::json::array());
    EXPECT_EQ(gateway_.Activate()["statusCode"], "0");

    // An entry without a count of its own answers until the reset.
    ASSERT_TRUE(sim_->Script({{"step", "listservice"}, {"reply", "empty"}, {"times", 0}}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gateway_.Call("/Terminal/listservice", {{"mid", Sim::kMid}, {"key", Sim::kKey}}), "");
    // Reset removes the unlimited entry but also the activation, so the terminal is activated
    // again before listservice answers by the rules.
    ASSERT_TRUE(sim_->Reset());
    gateway_.Activate();
    EXPECT_EQ(gateway_.Call("/Terminal/listservice", {{"mid", Sim::kMid}, {"key", Sim::kKey}})["statusCode"], "0");
}

TEST_F(GatewaySimTest, ScriptWithAnyBadEntryIsRefusedWhole)
{
    for (const auto& bad : {
             // Only the first entry of this script is bad, in its second element. The activation
             // at the end still answering "0" shows that nothing of any refused script was
             // applied.
             nlohmann::json::array({{{"step", "activate"}, {"reply", "error"}}, {{"step", "nosuch"}}}),
             nlohmann::json({{"step", "activate"}, {"reply", "explode"}}),
             nlohmann::json({{"step", "activate"}, {"reply", "hang"}, {"hangMs", -1}}),
             nlohmann::json({{"reply", "empty"}}),
             nlohmann::json({{"step", "request"}, {"reply", "drop"}, {"act", "yes"}}),
             nlohmann::json({{"step", "request"}, {"reply", "json"}}),
             nlohmann::json({{"step", "request"}, {"omit", "job"}}),
             nlohmann::json({{"step", "request"}, {"padBytes", -1}}),
             nlohmann::json({{"step", "request"}, {"padBytes", (std::uint64_t(1) << 34) + 1}}),
             nlohmann::json({{"step", "request"}, {"padBytes", 10}, {"padChunked", "yes"}}),
             nlohmann::json("activate"),
         }) {
        EXPECT_FALSE(sim_->Script(bad)) << bad.dump();
    }
    EXPECT_EQ(gateway_.Activate()["statusCode"], "0") << "part of a refused script was applied";
}

// A gateway that acted and then lost or garbled its answer: the payment is
// taken, and the client gets a closed connection without a byte, or a page.
TEST_F(GatewaySimTest, ActedStepCanLoseOrGarbleItsReply)
{
    gateway_.Activate();
    // "act": true makes the simulator take the payment before it spoils the reply. The third entry
    // drops without acting. The last entry follows the rules but leaves serviceId and job out of
    // its reply.
    ASSERT_TRUE(sim_->Script(nlohmann::json::array({
        {{"step", "request"}, {"reply", "drop"}, {"act", true}},
        {{"step", "request"}, {"reply", "html500"}, {"act", true}},
        {{"step", "request"}, {"reply", "drop"}},
        {{"step", "request"}, {"reply", "json"}, {"json", {{"statusCode", "0"}}}, {"act", true}},
        {{"step", "request"}, {"omit", {"serviceId", "job"}}},
    })));
    // This client has none of Call's expectation of success or its JSON fallback, so transfer
    // errors and raw bodies can be checked as they come.
    HttpOptions options;
    options.caFile = sim_->CaFile();
    HttpClient client(options);
    const auto request = [&] {
        return client.Get(Url::Build(sim_->BaseUrl(), "/gw/request",
                                     {{"mid", Sim::kMid}, {"key", Sim::kKey}, {"transKey", TransKey()},
                                      {"amount", "700"}, {"qrCode", "2812345678901234"}}));
    };
    // A drop closes the connection without sending anything, which gives a transfer error, status
    // 0 and an empty body.
    const auto dropped = request();
    EXPECT_EQ(dropped.error, HttpError::Transfer) << dropped.errorText;
    EXPECT_EQ(dropped.status, 0);
    EXPECT_TRUE(dropped.body.empty());
    const auto page = request();
    EXPECT_EQ(page.status, 500);
    EXPECT_NE(page.body.find("Internal Server Error"), std::string::npos);
    // Without "act" a faulty reply changes nothing.
    EXPECT_EQ(request().error, HttpError::Transfer);
    // Taken, and answered with less than the till needs.
    EXPECT_EQ(nlohmann::json::parse(request().body), nlohmann::json({{"statusCode", "0"}}));
    const auto lacking = nlohmann::json::parse(request().body);
    EXPECT_EQ(lacking["statusCode"], "0");
    EXPECT_TRUE(lacking.contains("transId")) << lacking.dump();
    EXPECT_FALSE(lacking.contains("serviceId")) << lacking.dump();
    EXPECT_FALSE(lacking.contains("job")) << lacking.dump();

    const nlohmann::json state = sim_->State();
    // Four of the five requests took the payment: every one except the drop without "act".
    ASSERT_EQ(state["transactions"].size(), 4u) << state.dump();
    for (const auto& payment : state["transactions"]) {
        EXPECT_EQ(payment["amount"], "700");
        EXPECT_EQ(payment["captured"], true);
    }
    // Each request once, the dropped ones with status 0; no client sent one again.
    const nlohmann::json log = sim_->Log();
    // Only request steps are collected, because the log holds the activation too.
    std::vector<int> statuses;
    for (const auto& entry : log)
        if (entry["step"] == "request")
            statuses.push_back(entry["status"].get<int>());
    // Exactly one log entry per request shows that the client made no retries of its own after the
    // dropped connections.
    EXPECT_EQ(statuses, (std::vector<int>{0, 500, 0, 200, 200})) << log.dump();
}

TEST(GatewaySimProcessTest, HangIsCutShortBySigtermAndTheProcessEnds)
{
    Sim sim;
    ASSERT_TRUE(sim.Start()) << sim.Output();
    // The hang lasts ten minutes, far longer than the test.
    ASSERT_TRUE(sim.Script({{"step", "activate"}, {"reply", "hang"}, {"hangMs", 600000}}));
    HttpOptions options;
    options.caFile = sim.CaFile();
    // With 300 ms the client gives up while the simulator is still hanging.
    options.totalTimeout = 300ms;
    HttpClient client(options);
    EXPECT_EQ(client.Get(sim.BaseUrl() + "/Terminal/activate").error, HttpError::Timeout);

    // Stop must end the process despite the hanging reply; eight seconds bounds how long that may
    // take.
    const auto stopping = std::chrono::steady_clock::now();
    sim.Stop();
    EXPECT_FALSE(sim.Running());
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 8s) << "the hang held the stop up";
    EXPECT_NE(sim.Output().find("stopped"), std::string::npos) << sim.Output();
}

TEST(GatewaySimProcessTest, StartsFromFilesAndRefusesATakenPort)
{
    QTemporaryDir dir;
    const std::string config = dir.filePath("config.json").toStdString();
    const std::string script = dir.filePath("script.json").toStdString();
    // The config sets serviceId 59 for requests, and the script's single entry answers only the
    // first activation.
    std::ofstream(config) << R"({"captureAfter": 1, "serviceId": "59"})";
    std::ofstream(script) << R"([{"step": "activate", "reply": "error", "statusCode": "ERTM0014"}])";

    Sim sim;
    ASSERT_TRUE(sim.Start({"--config", QString::fromStdString(config), "--script", QString::fromStdString(script)}))
        << sim.Output();
    Gateway gateway(sim);
    EXPECT_EQ(gateway.Activate()["statusCode"], "ERTM0014");
    EXPECT_EQ(gateway.Activate()["statusCode"], "0");
    const auto request = gateway.Request("800", "28009");
    EXPECT_EQ(request["job"], "WAIT");
    EXPECT_EQ(request["serviceId"], "59");

    Sim second;
    // A second simulator on the first one's port must fail to start and must say why.
    EXPECT_FALSE(second.Start({"--port", QString::number(sim.Port())}));
    EXPECT_NE(second.Output().find("cannot listen"), std::string::npos) << second.Output();
}

} // namespace
