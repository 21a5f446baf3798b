// What the sequence costs on top of the wire: a whole payment through the
// dialog (activate, request captured at once, deactivate; the display POST
// with its fixed 100 ms pause included, no display listening) against the
// same three requests sent bare with the two 5 ms step gaps. Every request
// opens a connection of its own (none is kept, so none can be sent twice),
// resuming the TLS session of the one before. Every payment starts without a
// session, so the bare round starts with a new client too; the rounds on one
// client show what the full handshake costs, and the single request what the
// development gateway takes to answer.
#include "GatewaySimProcess.h"
#include "gateway/RequestManager.h"
#include "VelumoWorkFolder.h"

#include "../support/Cashier.h"

#include "platform/DateFormat.h"
#include "platform/HttpClient.h"
#include "platform/Url.h"
#include "shared/VelumoExports.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

GatewaySimProcess* sim = nullptr;

void DialogPaymentRound(benchmark::State& state)
{
    VelumoWorkFolder folder(sim->AlverraKeys());
    folder.WriteRegistry(GatewaySimProcess::AccountRegistry());
    folder.WriteViewmira(QStringLiteral("[System]\nSendPortAlipayDll=58731\nRcvPort=58732\n"));
    Cashier cashier(QStringLiteral("2812345678901234"));
    for (auto _ : state) {
        const PaymentResult result = ShowDllVelumo(1000, 0, false, "staff", "", 0);
        if (result.amount != 1000) {
            state.SkipWithError("payment not captured");
            break;
        }
    }
}

// state.range(0): 1 starts every round with a new client (full handshake), 0 keeps one.
void BareRequestsRound(benchmark::State& state)
{
    const bool freshClient = state.range(0) != 0;
    platform::HttpOptions options;
    options.caFile = sim->CaFile();
    auto client = std::make_unique<platform::HttpClient>(options);
    const std::string base = sim->BaseUrl();
    const platform::Url::QueryItems account = {{"mid", GatewaySimProcess::kMid},
                                               {"key", GatewaySimProcess::kKey},
                                               {"password", GatewaySimProcess::kPassword}};
    platform::Url::QueryItems activate = account;
    activate.emplace_back("os", "7");
    const auto gap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    for (auto _ : state) {
        if (freshClient)
            client = std::make_unique<platform::HttpClient>(options);
        const QString stamp = platform::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), platform::Now());
        const std::string transKey =
            RequestManager::TransKey(QString::fromLatin1(GatewaySimProcess::kKey), stamp).toStdString();
        const auto a = client->Get(platform::Url::Build(base, "/Terminal/activate", activate));
        gap();
        const auto r = client->Get(platform::Url::Build(
            base, "/gw/request",
            {{"mid", GatewaySimProcess::kMid}, {"key", GatewaySimProcess::kKey}, {"transKey", transKey},
             {"amount", "1000"}, {"qrCode", "2812345678901234"}}));
        gap();
        const auto d = client->Get(platform::Url::Build(base, "/Terminal/deactivate", account));
        if (!a.Ok() || !r.Ok() || !d.Ok() || r.body.find("CAPTURE") == std::string::npos) {
            state.SkipWithError("round failed");
            break;
        }
    }
}

// One gateway request on a new connection with a resumed TLS session: what
// every step costs on loopback, the development gateway's answer included.
void GatewayLoopbackRequest(benchmark::State& state)
{
    platform::HttpOptions options;
    options.caFile = sim->CaFile();
    platform::HttpClient client(options);
    const std::string url = platform::Url::Build(sim->BaseUrl(), "/Terminal/listservice",
                                                 {{"mid", GatewaySimProcess::kMid}, {"key", GatewaySimProcess::kKey}});
    for (auto _ : state) {
        if (!client.Get(url).Ok()) {
            state.SkipWithError("request failed");
            break;
        }
    }
}

} // namespace

BENCHMARK(DialogPaymentRound)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BareRequestsRound)->ArgName("fresh_client")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(GatewayLoopbackRequest)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    GatewaySimProcess gateway;
    if (!gateway.Start())
        return 1;
    sim = &gateway;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sim = nullptr;
    return 0;
}
