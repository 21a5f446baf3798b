// Runs tools/gateway_sim as a child process for a test: on a free port of
// 127.0.0.1, with a fresh test CA in a temporary folder, with known account
// values. Scripts it and reads its log through its control paths.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <map>
#include <string>

class GatewaySimProcess {
public:
    // The account values the simulator is started with.
    static constexpr const char* kMid = "TEST-MID-0001";
    static constexpr const char* kKey = "9A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9";
    static constexpr const char* kPassword = "test-terminal-pass";
    static constexpr const char* kPassCode = "test-refund-pass";

    GatewaySimProcess();
    ~GatewaySimProcess();   // stops the process
    GatewaySimProcess(const GatewaySimProcess&) = delete;
    GatewaySimProcess& operator=(const GatewaySimProcess&) = delete;

    // Starts build/bin/gateway_sim with the account values above plus extraArgs,
    // and waits (at most 15 s) for its "listening on" line.
    bool Start(const QStringList& extraArgs = {});
    // SIGTERM, then a bounded wait; killed if it does not end.
    void Stop();
    bool Running() const;

    int Port() const { return port_; }
    std::string BaseUrl() const;          // "https://127.0.0.1:PORT"
    std::string CaFile() const;           // PEM of the test CA, to trust
    std::string Output() const;           // the simulator's console output so far

    // The registry store's text holding the simulator's account values.
    static QString AccountRegistry();
    // Keys of section "Alipay" in Alverra.ini that point the library here.
    std::map<QString, QString> AlverraKeys() const;

    // Control paths. Each call is one bounded request; false / null on failure.
    bool Script(const nlohmann::json& entries);   // one entry or an array
    bool Reset();
    nlohmann::json Log();
    nlohmann::json State();

private:
    bool Control(const std::string& method, const std::string& path, const std::string& body,
                 nlohmann::json* reply);

    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};
