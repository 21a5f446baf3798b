/*
 * Runs the gateway simulator as a child process, with its console written to a file in a private
 * temporary folder. Start reads the port the simulator chose from that file, and the control calls
 * reach it over TLS, checked against the CA it wrote into the same folder. Control fails at once
 * while port_ is 0, so Start has to succeed first. Stop resets port_ to 0, and the destructor
 * calls Stop.
 */
#include "GatewaySimProcess.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

GatewaySimProcess::GatewaySimProcess() = default;

GatewaySimProcess::~GatewaySimProcess()
{
    Stop();
}

bool GatewaySimProcess::Start(const QStringList& extraArgs)
{
    // Without a valid folder there is no place for the CA or the output. A second start is refused
    // while one runs, so port_ and the output belong to a single process.
    if (!dir_.isValid() || Running())
        return false;
    // Port 0 lets the simulator pick a free port, which is then read from its "listening on" line.
    QStringList args{"--port", "0",
                     "--ca-out", QString::fromStdString(CaFile()),
                     "--mid", kMid, "--key", kKey, "--password", kPassword, "--passcode", kPassCode};
    args += extraArgs;
    // The console goes to a file: a pipe nobody drains would stall the simulator.
    process_.setStandardOutputFile(dir_.filePath("output.txt"));
    // stderr is appended to the same file as stdout, so Output and the port search see both
    // streams.
    process_.setStandardErrorFile(dir_.filePath("output.txt"), QIODevice::Append);
    process_.start(QStringLiteral(TEST_BIN_DIR "/gateway_sim"), args);
    if (!process_.waitForStarted(5000))
        return false;

    static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        const auto match = listening.match(QString::fromStdString(Output()));
        if (match.hasMatch()) {
            port_ = match.captured(1).toInt();
            return true;
        }
        if (process_.waitForFinished(20))
            return false;   // it ended: bad arguments or no port
    }
    // After 15 s with no line, the process is stopped so it does not outlive a failed start.
    Stop();
    return false;
}

void GatewaySimProcess::Stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // The process gets 10 s to end after terminate, then it is killed and waited on for up to 5 s
    // more.
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // With port_ at 0, later control calls fail without trying to connect.
    port_ = 0;
}

bool GatewaySimProcess::Running() const
{
    return process_.state() != QProcess::NotRunning;
}

std::string GatewaySimProcess::BaseUrl() const
{
    return "https://127.0.0.1:" + std::to_string(port_);
}

QString GatewaySimProcess::AccountRegistry()
{
    // The four account constants fill %1 to %4 in order: mid, key, password, passcode.
    return QStringLiteral("[SOFTWARE\\MORVANE\\MV]\nam=\"%1\"\nag=\"%2\"\nap=\"%3\"\nac=\"%4\"\n")
        .arg(QLatin1String(kMid), QLatin1String(kKey), QLatin1String(kPassword), QLatin1String(kPassCode));
}

std::map<QString, QString> GatewaySimProcess::AlverraKeys() const
{
    const QString base = QString::fromStdString(BaseUrl());
    return {{QStringLiteral("LoginURL"), base},
        {QStringLiteral("SettlementURL"), base},
        {QStringLiteral("CAFile"), QString::fromStdString(CaFile())}};
}

std::string GatewaySimProcess::CaFile() const
{
    return dir_.filePath("ca.pem").toStdString();
}

std::string GatewaySimProcess::Output() const
{
    QFile file(dir_.filePath("output.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

bool GatewaySimProcess::Control(const std::string& method, const std::string& path, const std::string& body,
                                nlohmann::json* reply)
{
    if (port_ == 0)
        return false;
    // A new client is made for each call, so no connection is kept between calls. The timeouts
    // bound every request, and the server certificate must match the test CA.
    httplib::SSLClient client("127.0.0.1", port_);
    client.set_ca_cert_path(CaFile().c_str());
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(10, 0);
    client.set_write_timeout(5, 0);
    // Any method other than "POST" is sent as a GET.
    const auto result = method == "POST" ? client.Post(path.c_str(), body, "application/json")
                                         : client.Get(path.c_str());
    // Any status other than 200 counts as a failure.
    if (!result || result->status != 200)
        return false;
    if (reply) {
        *reply = nlohmann::json::parse(result->body, nullptr, false);
        return !reply->is_discarded();
    }
    return true;
}

bool GatewaySimProcess::Script(const nlohmann::json& entries)
{
    return Control("POST", "/_sim/script", entries.dump(), nullptr);
}

bool GatewaySimProcess::Reset()
{
    return Control("POST", "/_sim/reset", "", nullptr);
}

nlohmann::json GatewaySimProcess::Log()
{
    nlohmann::json log;
    // On failure an empty (null) json is returned, not a partial reply.
    return Control("GET", "/_sim/log", "", &log) ? log : nlohmann::json();
}

nlohmann::json GatewaySimProcess::State()
{
    nlohmann::json state;
    return Control("GET", "/_sim/state", "", &state) ? state : nlohmann::json();
}
