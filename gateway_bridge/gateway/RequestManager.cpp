#include "gateway/RequestManager.h"

#include "gateway/GatewayTexts.h"
#include "gateway/HttpRequest.h"
#include "dialog/Velumo.h"

#include "platform/DateFormat.h"
#include "platform/HttpClient.h"
#include "platform/IniFile.h"
#include "platform/Url.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace {

const QString kSection = QStringLiteral("Alipay");
constexpr int kStepGapMs = 5;
constexpr int kDefaultConnectTimeout = 10;
constexpr int kDefaultRequestTimeout = 30;
constexpr int kMaxTimeout = 300;

// A reply value as text: strings as they are, anything else as JSON.
QString ValueText(const nlohmann::json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

int TimeoutSetting(const QString& key, int fallback)
{
    if (!frmVelumo || !frmVelumo->SettingsFile)
        return fallback;
    const int value = frmVelumo->SettingsFile->ReadInteger(kSection, key, fallback);
    return (value < 1 || value > kMaxTimeout) ? fallback : value;
}

QString CaFileSetting()
{
    if (!frmVelumo || !frmVelumo->SettingsFile)
        return QString();
    const QString file = frmVelumo->SettingsFile->ReadString(kSection, QStringLiteral("CAFile"), QString()).trimmed();
    if (file.isEmpty() || QDir::isAbsolutePath(file))
        return file;
    return QDir(frmVelumo->CurrentDir).filePath(file);
}

void Log(const QString& text, int level)
{
    if (frmVelumo)
        frmVelumo->WriteLog(text, level);
}

} // namespace

QString RequestManager::TransKey(const QString& terminalKey, const QString& timeStamp)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((terminalKey + timeStamp).toLatin1(), QCryptographicHash::Md5).toHex().toLower());
}

RequestManager::RequestManager(bool, int operation)
    : Operation(operation)
{
    if (frmVelumo && frmVelumo->SettingsFile
        && frmVelumo->SettingsFile->ReadInteger(kSection, QStringLiteral("Login"), 0) != 0) {
        Log(QStringLiteral("ログイン済なので、ログイン処理をスキップします。"), LogInfo);
        Step = StepAfterLogin();
    }
    StepTimer = std::make_unique<QTimer>();
    StepTimer->setSingleShot(true);
    StepTimer->setInterval(kStepGapMs);
    QObject::connect(StepTimer.get(), &QTimer::timeout, StepTimer.get(), [this] { OnStepTimer(); });
}

RequestManager::~RequestManager()
{
    Terminate();
    WaitFor();
    StepTimer.reset();
    if (CurrentRequest) {
        CurrentRequest->Terminate();
        CurrentRequest.reset();
    }
}

int RequestManager::StepAfterLogin() const
{
    if (Operation == 0)
        return StepListService;
    if (Operation == 1)
        return StepRequest;
    return StepCancel;
}

void RequestManager::Execute()
{
    // The first step, too, is built on the dialog's thread: it reads the
    // dialog's fields and writes its log, which belong to that thread.
    Synchronize([this] {
        if (!Terminated())
            IssueStep();
    });
}

void RequestManager::OnTerminate()
{
    // Called by the owner on the dialog's thread: no later step, and the
    // request in flight is cut off at once.
    if (StepTimer)
        StepTimer->stop();
    if (CurrentRequest)
        CurrentRequest->Terminate();
}

void RequestManager::OnStepTimer()
{
    StepTimer->stop();
    if (!Terminated())
        IssueStep();
}

void RequestManager::IssueStep()
{
    if (!frmVelumo)
        return;
    if (CurrentRequest) {
        CurrentRequest->Terminate();
        QCoreApplication::processEvents();
        CurrentRequest.reset();
        if (Terminated())
            return;
    }

    auto request = std::make_unique<HttpRequest>(true, true);
    request->OnComplete = [this](const QString& reply, HttpRequest*) { OnStepResponse(reply); };
    request->RequireHttps = true;
    if (!sessions_)
        sessions_ = std::make_shared<platform::HttpSessionShare>();
    request->Sessions = sessions_;
    request->CaFile = CaFileSetting();
    request->ConnectTimeoutSeconds = TimeoutSetting(QStringLiteral("ConnectTimeout"), kDefaultConnectTimeout);
    request->RequestTimeoutSeconds = TimeoutSetting(QStringLiteral("RequestTimeout"), kDefaultRequestTimeout);

    const TfrmVelumo& dialog = *frmVelumo;
    const auto text = [](const QString& value) { return value.toStdString(); };
    const std::string mid = text(dialog.MerchantId);
    const std::string key = text(dialog.TerminalKey);
    platform::Url::QueryItems query;
    switch (Step) {
    case StepActivate:
        query = {{"mid", mid}, {"key", key}, {"password", text(dialog.TerminalPassword)}, {"os", "7"}};
        break;
    case StepDeactivate:
        query = {{"mid", mid}, {"key", key}, {"password", text(dialog.TerminalPassword)}};
        break;
    case StepListService:
        query = {{"mid", mid}, {"key", key}};
        break;
    case StepRequest: {
        const QString stamp = platform::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), platform::Now());
        query = {{"mid", mid},
                 {"key", key},
                 {"transKey", text(TransKey(dialog.TerminalKey, stamp))},
                 {"amount", text(Amount)},
                 {"qrCode", text(PayCode)}};
        break;
    }
    case StepPayCheck:
        query = {{"mid", mid}, {"key", key}, {"transId", text(dialog.transId)}, {"serviceId", text(dialog.serviceId)}};
        break;
    case StepCancel:
        query = {{"mid", mid},
                 {"key", key},
                 {"transId", text(PayCode)},
                 {"serviceId", IsProduction ? "14" : "99"},
                 {"passCode", text(dialog.RefundPassCode)}};
        break;
    default:
        return;
    }
    const QString& base = Step <= StepListService ? dialog.LoginURL : dialog.SettlementURL;
    request->Url = QString::fromStdString(
        platform::Url::Build(text(base), text(ApiPaths[Step].toString()), query));
    // Failures of these steps are logged only; the sequence tells the
    // operator what matters about them.
    request->ShowError = !(Step == StepDeactivate || Step == StepRequest || Step == StepPayCheck);

    Log(OperationNames[Step].toString() + QStringLiteral(" 開始")
            + (IsProduction ? QStringLiteral("(本番サーバ)") : QStringLiteral("(テストサーバ)")),
        LogInfo);
    CurrentRequest = std::move(request);
    CurrentRequest->Start();
}

void RequestManager::OnStepResponse(const QString& reply)
{
    if (Terminated() || Step < StepActivate || Step >= StepFinished)
        return;
    Log(OperationNames[Step].toString() + QStringLiteral(" 終了"), LogInfo);
    StepTimer->setInterval(kStepGapMs);

    enum class Outcome { Success, Failure, Empty } outcome = Outcome::Empty;
    bool capture = false;
    bool isJson = false;
    nlohmann::json json;
    if (!reply.isEmpty()) {
        Log(reply, LogInfo);
        LastResponse = reply;
        outcome = Outcome::Failure;
        try {
            json = nlohmann::json::parse(reply.toStdString());
            isJson = true;
            if (ValueText(json.at("statusCode")) == QLatin1String("0")) {
                if (Step == StepRequest) {
                    json.at("transId");
                    json.at("serviceId");
                }
                if (Step == StepRequest || Step == StepPayCheck)
                    capture = ValueText(json.at("job")) == QLatin1String("CAPTURE");
                outcome = Outcome::Success;
            }
        } catch (const std::exception&) {
            Log(QStringLiteral("JSONレスポンスの解析に失敗しました。"), LogError);
            outcome = Outcome::Failure;
        }
    }

    switch (Step) {
    case StepActivate:
        if (outcome == Outcome::Success) {
            WriteLogin(1);
            Step = StepAfterLogin();
        } else if (outcome == Outcome::Failure) {
            // Kept so that the cashier learns why the terminal was refused,
            // also when the deactivate that follows succeeds.
            SavedResponse = reply;
            Step = StepDeactivate;
        } else {
            Step = StepFinished;
        }
        break;
    case StepDeactivate:
        if (outcome == Outcome::Success) {
            LastResponse = SavedResponse;
        } else if (settled_) {
            // The money is taken or given back; a terminal that stays logged
            // in is no reason to tell the cashier otherwise.
            Log(QStringLiteral("ログアウトに失敗しましたが、決済は完了しています。"), LogError);
            LastResponse = settledReply_;
        }
        if (outcome != Outcome::Empty)
            WriteLogin(0);
        Step = StepFinished;
        break;
    case StepListService:
        if (outcome == Outcome::Success) {
            SavedResponse = reply;
            Step = StepDeactivate;
        } else if (outcome == Outcome::Failure) {
            WriteLogin(0);
            Step = StepFinished;
        } else {
            Step = StepDeactivate;
        }
        break;
    case StepRequest:
    case StepPayCheck:
        if (outcome == Outcome::Success) {
            if (Step == StepRequest && frmVelumo) {
                frmVelumo->transId = ValueText(json.at("transId"));
                frmVelumo->serviceId = ValueText(json.at("serviceId"));
            }
            SavedResponse = reply;
            if (capture) {
                Settle(reply);
                Step = StepDeactivate;
            } else {
                StepTimer->setInterval(PollInterval * 1000);
                Step = StepPayCheck;
            }
        } else if (outcome == Outcome::Failure) {
            SavedResponse = reply;
            if (Step == StepRequest && !isJson)
                ShowOutcomeUnknown();
            Step = StepDeactivate;
        } else {
            // Whether the customer paid is unknown: settle nothing.
            CommunicationErrorNotice();
            Step = StepDeactivate;
        }
        break;
    case StepCancel:
        if (outcome == Outcome::Empty) {
            CommunicationErrorNotice();
        } else {
            SavedResponse = reply;
            if (outcome == Outcome::Success)
                Settle(reply);
            else if (!isJson)
                ShowOutcomeUnknown();
        }
        Step = StepDeactivate;
        break;
    }

    if (Terminated())
        return;
    if (Step == StepFinished)
        DeliverResult();
    else
        StepTimer->start();
}

void RequestManager::Settle(const QString& reply)
{
    settled_ = true;
    settledReply_ = reply;
}

void RequestManager::CommunicationErrorNotice()
{
    LastResponse.clear();
    SavedResponse.clear();
    Log(QStringLiteral("決済サーバへの接続に失敗しました。管理画面で決済状況の確認が必要です。"), LogError);
    ShowOutcomeUnknown();
}

void RequestManager::ShowOutcomeUnknown()
{
    outcomeUnknownShown_ = true;
    if (frmVelumo)
        frmVelumo->ShowNotice(QStringLiteral("【内容】\n通信エラーが発生しました。\n\n【対処方法】\n"
                                             "管理画面で決済が行われているか確認してください。"),
                              true, true);
}

void RequestManager::DeliverResult()
{
    if (!Terminated() && frmVelumo)
        frmVelumo->OnGatewayResult(LastResponse);
}

void RequestManager::WriteLogin(int value)
{
    if (frmVelumo && frmVelumo->SettingsFile)
        frmVelumo->SettingsFile->WriteInteger(kSection, QStringLiteral("Login"), value);
}
