// gateway_sim: a development gateway on 127.0.0.1 over HTTPS. See README.md.
#include "SimServer.h"
#include "TestPki.h"

#include <nlohmann/json.hpp>

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Printed for --help and appended to every error message main reports.
constexpr const char* kUsage = R"(usage: gateway_sim --ca-out FILE [options]

  --ca-out FILE            write the test CA certificate (PEM) here; clients trust this file
  --port N                 port on 127.0.0.1 (default 0: a free port, printed at start)
  --config FILE            JSON object with any of: mid, key, password, passCode,
                           captureAfter, serviceId, transKeyWindow
  --mid TEXT --key TEXT --password TEXT --passcode TEXT
                           account values the gateway accepts (override --config)
  --capture-after N        paychecks before a new payment reads CAPTURE (default 0)
  --service-id ID          service id of a new payment (default 14)
  --transkey-window SEC    accepted clock difference for transKey (default 300; 0: form only)
  --script FILE            JSON array of script entries, loaded at start
  --cert-host NAME         name or IP in the server certificate (repeatable;
                           default 127.0.0.1 and localhost)
)";

// The port is kept as an int so that a value above 65535 can be rejected before it is narrowed to
// 16 bits.
struct Arguments {
    std::string caOut;
    int port = 0;
    std::string scriptFile;
    std::vector<std::string> certHosts;
    gateway_sim::GatewayConfig config;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Accepts only text that is entirely a non-negative int: "12x" stops with used 2 of 3 and "-1" is
// negative, and both are rejected; overflow from std::stoi is caught and reported with the same
// message.
int ToNumber(const std::string& text, const char* option)
{
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size() && value >= 0)
            return value;
    } catch (const std::exception&) {
    }
    throw std::runtime_error(std::string(option) + " needs a whole number");
}

// Keys that are absent keep their defaults; a value of the wrong JSON type, or text that is not
// JSON, throws a library exception that main's std::exception handler reports.
void ApplyConfigFile(const std::string& path, gateway_sim::GatewayConfig& config)
{
    const auto json = nlohmann::json::parse(ReadFile(path));
    if (!json.is_object())
        throw std::runtime_error(path + ": a JSON object is expected");
    auto text = [&](const char* key, std::string& target) {
        if (json.contains(key))
            target = json.at(key).get<std::string>();
    };
    text("mid", config.account.mid);
    text("key", config.account.key);
    text("password", config.account.password);
    text("passCode", config.account.passCode);
    text("serviceId", config.serviceId);
    if (json.contains("captureAfter"))
        config.captureAfter = json.at("captureAfter").get<int>();
    if (json.contains("transKeyWindow"))
        config.transKeyWindowSeconds = json.at("transKeyWindow").get<int>();
}

// Every option except --help takes the next argument as its value. Account and payment options are
// only collected during the loop and applied after the config file, so they win regardless of
// their position: "--mid A --config f.json" with mid B in f.json ends with A.
Arguments Parse(int argc, char** argv)
{
    Arguments args;
    std::vector<std::pair<std::string, std::string>> overrides;
    std::string configFile;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        // Catches an option given as the last argument with no value after it.
        if (i + 1 >= argc)
            throw std::runtime_error(option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--ca-out") args.caOut = value;
        else if (option == "--port") args.port = ToNumber(value, "--port");
        else if (option == "--config") configFile = value;
        else if (option == "--script") args.scriptFile = value;
        else if (option == "--cert-host") args.certHosts.push_back(value);
        else if (option == "--mid" || option == "--key" || option == "--password" || option == "--passcode"
                 || option == "--capture-after" || option == "--service-id" || option == "--transkey-window")
            overrides.emplace_back(option, value);
        else
            throw std::runtime_error("unknown option " + option);
    }
    if (args.caOut.empty())
        throw std::runtime_error("--ca-out is required");
    // Negative ports are already refused by ToNumber, so only the upper bound is checked here.
    if (args.port > 65535)
        throw std::runtime_error("--port is out of range");
    if (!configFile.empty())
        ApplyConfigFile(configFile, args.config);
    for (const auto& [option, value] : overrides) {
        if (option == "--mid") args.config.account.mid = value;
        else if (option == "--key") args.config.account.key = value;
        else if (option == "--password") args.config.account.password = value;
        else if (option == "--passcode") args.config.account.passCode = value;
        else if (option == "--capture-after") args.config.captureAfter = ToNumber(value, "--capture-after");
        else if (option == "--service-id") args.config.serviceId = value;
        else if (option == "--transkey-window") args.config.transKeyWindowSeconds = ToNumber(value, "--transkey-window");
    }
    // Defaults apply only when no --cert-host was given; any given host replaces both defaults.
    if (args.certHosts.empty())
        args.certHosts = {"127.0.0.1", "localhost"};
    return args;
}

// Written beside and renamed, so a reader never sees half a certificate.
void WriteCaFile(const std::string& path, const std::string& pem)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << pem;
        // Checked after the write so that a full disk or failed open is reported before the
        // rename.
        if (!out)
            throw std::runtime_error("cannot write " + temporary);
    }
    // On POSIX the rename replaces an existing file in one step.
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

int main(int argc, char** argv)
{
    // Signals are taken by one waiting thread; every other thread blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Done before any thread exists, because new threads inherit this mask; the server's threads
    // therefore never receive SIGINT or SIGTERM, and only sigwait in the waiter takes them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a client that has closed its connection then returns an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);

    try {
        const Arguments args = Parse(argc, argv);
        const gateway_sim::TestPki pki = gateway_sim::MakeTestPki(args.certHosts);
        gateway_sim::SimServer server(args.config, pki);
        if (!args.scriptFile.empty())
            server.AddScript(nlohmann::json::parse(ReadFile(args.scriptFile)));

        const int port = server.Bind(static_cast<std::uint16_t>(args.port));
        // Bind returns -1 on failure; 0 is refused too, since a successful bind always reports a
        // real port.
        if (port <= 0) {
            std::fprintf(stderr, "gateway_sim: cannot listen on 127.0.0.1:%d\n", args.port);
            return 1;
        }
        // Written only after the bind has succeeded, so a client that waits for this file finds
        // the port already bound.
        WriteCaFile(args.caOut, pki.caPem);

        std::thread signalWaiter([&] {
            int received = 0;
            sigwait(&stopSignals, &received);
            server.Stop();
        });
        // The printed port is the only way to learn the port chosen when --port was 0, hence the
        // flush.
        std::printf("listening on 127.0.0.1:%d\n", port);
        std::fflush(stdout);

        const bool served = server.Serve();
        // Called here as well so that shutdown runs the same way when Serve ended without any
        // signal.
        server.Stop();
        // SIGTERM is in the blocked set, so sending it to that thread is taken by its sigwait
        // instead of ending the process; the waiter then returns after one more Stop.
        pthread_kill(signalWaiter.native_handle(), SIGTERM);   // releases the waiter if no signal came
        signalWaiter.join();
        std::printf("stopped\n");
        // Exit codes: 0 after a normal stop, 1 when serving or binding failed, 2 for any
        // exception, including bad arguments.
        return served ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gateway_sim: %s\n%s", error.what(), kUsage);
        return 2;
    }
}
