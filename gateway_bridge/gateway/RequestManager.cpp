#include "gateway/RequestManager.h"

#include "gateway/GatewayReply.h"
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

#include <stdexcept>

namespace {

const QString kSection = QStringLiteral("Alipay");
constexpr int kStepGapMs = 5;
constexpr int kDefaultConnectTimeout = 10;
constexpr int kDefaultRequestTimeout = 30;
constexpr int kMaxTimeout = 300;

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

// The sequence belongs to its dialog: once that has closed, whatever a wait
// brings back (the first step's turn, a reply, the step timer) ends here.
bool DialogGone()
{
    return !frmVelumo || frmVelumo->IsClosed();
}

// What a step's reply says. A refusal is a reply with a status code other
// than "0"; a reply that is no JSON object, names a key twice, lacks the
// status code, or says "0" without the members the step goes on with cannot
// be read. A reply naming another transaction than the one the step asked
// about says nothing about this one, whatever its status.
enum class Reading { Success, Refusal, Unreadable, Empty, OtherTransaction };

struct StepReply {
    Reading reading = Reading::Empty;
    GatewayJson json;
    bool capture = false;
    // A refusal that carries its message.
    bool explained = false;
};

// askedTransId: the transaction the step named (a poll's payment, the
// cancelled sale); null for the steps that name none.
StepReply ReadReply(int step, const QString& reply, const QString* askedTransId)
{
    StepReply read;
    if (reply.isEmpty())
        return read;
    try {
        read.json = ParseGatewayReply(reply);
        if (askedTransId && read.json.is_object() && read.json.contains("transId")) {
            const GatewayJson& named = read.json["transId"];
            if (!named.is_string() || GatewayValueText(named) != *askedTransId) {
                Log(QStringLiteral("応答の取引番号が要求した取引と異なります。"), LogError);
                read.reading = Reading::OtherTransaction;
                return read;
            }
        }
        if (GatewayValueText(read.json.at("statusCode")) != QLatin1String("0")) {
            read.explained = read.json.contains("statusMessage");
            read.reading = Reading::Refusal;
            return read;
        }
        // A payment goes on (and is booked) under the id its replies name:
        // one the record could not hold as it is would book or later cancel
        // another transaction, or none.
        if ((step == StepRequest || step == StepPayCheck) && !IsUsableTransId(read.json.at("transId")))
            throw std::invalid_argument("no usable transaction id");
        if (step == StepRequest)
            read.json.at("serviceId");
        if (step == StepRequest || step == StepPayCheck)
            read.capture = GatewayValueText(read.json.at("job")) == QLatin1String("CAPTURE");
        read.reading = Reading::Success;
    } catch (const std::exception&) {
        Log(QStringLiteral("JSONレスポンスの解析に失敗しました。"), LogError);
        read.reading = Reading::Unreadable;
    }
    return read;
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

void RequestManager::Stop()
{
    stopped_ = true;
    if (StepTimer)
        StepTimer->stop();
    // The operator has been told already; a late connection failure of the
    // step in flight would only stack a second notice on the first.
    if (CurrentRequest)
        CurrentRequest->ShowError = false;
}

bool RequestManager::OutcomeOpen() const
{
    if (!jobSent_ || settled_ || jobRefused_ || jobUnsent_)
        return false;
    // The job's request failed before a byte of it went out; its failure is
    // being reported ahead of its (empty) reply.
    const bool jobStep = Step == StepRequest || Step == StepCancel;
    return !(jobStep && CurrentRequest && CurrentRequest->NothingSent);
}

void RequestManager::IssueStep()
{
    if (DialogGone() || stopped_)
        return;
    if (CurrentRequest) {
        CurrentRequest->Terminate();
        // A stop the operator gives now (or a close) is served here: it must
        // keep the next step from going out at all.
        QCoreApplication::processEvents();
        CurrentRequest.reset();
        if (Terminated() || stopped_ || DialogGone())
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
    // The steps that move money: once they went out, a lost reply is an
    // unknown outcome, never a failure to try again.
    const bool jobStep = Step == StepRequest || Step == StepCancel;
    request->ShowErrorAfterSending = !jobStep;

    Log(OperationNames[Step].toString() + QStringLiteral(" 開始")
            + (IsProduction ? QStringLiteral("(本番サーバ)") : QStringLiteral("(テストサーバ)")),
        LogInfo);
    CurrentRequest = std::move(request);
    if (jobStep)
        jobSent_ = true;
    CurrentRequest->Start();
}

void RequestManager::OnStepResponse(const QString& reply)
{
    if (Terminated() || DialogGone() || Step < StepActivate || Step >= StepFinished)
        return;
    Log(OperationNames[Step].toString() + QStringLiteral(" 終了"), LogInfo);
    StepTimer->setInterval(kStepGapMs);

    if (!reply.isEmpty()) {
        Log(reply, LogInfo);
        LastResponse = reply;
    }
    // A poll and a cancel name their transaction, even should that name be
    // empty: a reply about any other then still counts for nothing.
    QString askedTransId;
    if (Step == StepPayCheck && frmVelumo)
        askedTransId = frmVelumo->transId;
    else if (Step == StepCancel)
        askedTransId = PayCode;
    const bool asksAboutOne = Step == StepPayCheck || Step == StepCancel;
    const StepReply read = ReadReply(Step, reply, asksAboutOne ? &askedTransId : nullptr);
    const Reading reading = read.reading;
    // A reply about another transaction is never shown as this job's result.
    const QString ownReply = reading == Reading::OtherTransaction ? QString() : reply;
    if (reading == Reading::OtherTransaction)
        LastResponse.clear();

    switch (Step) {
    case StepActivate:
        if (reading == Reading::Success) {
            WriteLogin(1);
            Step = StepAfterLogin();
        } else if (reading == Reading::Empty) {
            Step = StepFinished;
        } else {
            // Kept so that the cashier learns why the terminal was refused,
            // also when the deactivate that follows succeeds.
            SavedResponse = reply;
            Step = StepDeactivate;
        }
        break;
    case StepDeactivate:
        if (reading == Reading::Success) {
            LastResponse = SavedResponse;
        } else if (settled_) {
            // The money is taken or given back; a terminal that stays logged
            // in is no reason to tell the cashier otherwise.
            Log(QStringLiteral("ログアウトに失敗しましたが、決済は完了しています。"), LogError);
            LastResponse = settledReply_;
        }
        if (reading != Reading::Empty)
            WriteLogin(0);
        Step = StepFinished;
        break;
    case StepListService:
        if (reading == Reading::Success) {
            SavedResponse = reply;
            Step = StepDeactivate;
        } else if (reading == Reading::Empty) {
            Step = StepDeactivate;
        } else {
            WriteLogin(0);
            Step = StepFinished;
        }
        break;
    case StepRequest:
    case StepPayCheck:
        if (reading == Reading::Success) {
            if (Step == StepRequest && frmVelumo) {
                frmVelumo->transId = GatewayValueText(read.json.at("transId"));
                frmVelumo->serviceId = GatewayValueText(read.json.at("serviceId"));
            }
            SavedResponse = reply;
            if (read.capture) {
                Settle(reply);
                Step = StepDeactivate;
            } else {
                StepTimer->setInterval(PollInterval * 1000);
                Step = StepPayCheck;
            }
        } else if (reading == Reading::Empty) {
            // Whether the customer paid is unknown: settle nothing.
            NoteUnsentJob();
            CommunicationErrorNotice();
            Step = StepDeactivate;
        } else {
            SavedResponse = ownReply;
            // A request the gateway refused with its reason took nothing. A
            // poll refused with a code is shown as the gateway's error; the
            // payment it asked about stays open, which that notice says.
            // Anything else may hide a payment the gateway took.
            if (reading == Reading::Refusal && Step == StepRequest && read.explained)
                jobRefused_ = true;
            else if (!(reading == Reading::Refusal && Step == StepPayCheck))
                ShowOutcomeUnknown();
            Step = StepDeactivate;
        }
        break;
    case StepCancel:
        if (reading == Reading::Empty) {
            NoteUnsentJob();
            if (jobUnsent_) {
                // Nothing reached the gateway: the worker has shown its
                // connection failure, and there is nothing to check there.
                LastResponse.clear();
                SavedResponse.clear();
            } else {
                CommunicationErrorNotice();
            }
        } else {
            SavedResponse = ownReply;
            if (reading == Reading::Success)
                Settle(reply);
            else if (reading == Reading::Refusal && read.explained)
                jobRefused_ = true;
            else
                ShowOutcomeUnknown();
        }
        Step = StepDeactivate;
        break;
    }

    // After a stop the reply still counts (a job done stays done), but
    // nothing more goes out and the stop decides how the dialog ends.
    if (Terminated() || stopped_)
        return;
    if (Step == StepFinished)
        DeliverResult();
    else
        StepTimer->start();
}

void RequestManager::NoteUnsentJob()
{
    if (CurrentRequest && CurrentRequest->NothingSent)
        jobUnsent_ = true;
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
    if (frmVelumo && !stopped_)
        frmVelumo->ShowNotice(CommunicationErrorText.toString(), true, true);
}

void RequestManager::DeliverResult()
{
    if (!Terminated() && !DialogGone())
        frmVelumo->OnGatewayResult(LastResponse);
}

void RequestManager::WriteLogin(int value)
{
    if (frmVelumo && frmVelumo->SettingsFile)
        frmVelumo->SettingsFile->WriteInteger(kSection, QStringLiteral("Login"), value);
}
