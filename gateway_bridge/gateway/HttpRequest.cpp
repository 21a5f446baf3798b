/*
 * Runs HTTP requests on worker threads. HttpRequest performs one GET per Start with its own
 * options, then reports back on the owner's thread through Synchronize: log lines, a
 * connection-failure notice, and OnComplete with the body. Each report is skipped when Notify is
 * false or the thread has been terminated. HttpRequestPost sends a short local POST without
 * reading a reply and records only a timeout text in Response. Both classes build their client in
 * Start and abort it from OnTerminate. Their destructors terminate and then wait, so the worker
 * never outlives the object.
 */
#include "gateway/HttpRequest.h"

#include "dialog/Velumo.h"

#include "platform/HttpClient.h"
#include "platform/Url.h"

#include <chrono>
#include <thread>

namespace {

const QString kConnectFailed = QStringLiteral("決済サーバへの接続に失敗しました。");
// What a refused plain-http gateway address reports as its error code: the
// same number libcurl gives an unsupported scheme.
constexpr long kRefusedSchemeCode = 1;

} // namespace

HttpRequest::HttpRequest(bool, bool notify)
    : Notify(notify)
{
}

HttpRequest::~HttpRequest()
{
    // Terminate aborts the client first, so WaitFor does not sit out a timeout.
    Terminate();
    WaitFor();
}

void HttpRequest::Start()
{
    // Made here, on the owner's thread, so that Terminate can always reach it.
    platform::HttpOptions options;
    options.caFile = CaFile.toStdString();
    // A value of 0 or less leaves the client's own default in place.
    if (ConnectTimeoutSeconds > 0)
        options.connectTimeout = std::chrono::seconds(ConnectTimeoutSeconds);
    if (RequestTimeoutSeconds > 0)
        options.totalTimeout = std::chrono::seconds(RequestTimeoutSeconds);
    options.share = Sessions;
    client_ = std::make_unique<platform::HttpClient>(options);
    platform::Thread::Start();
}

void HttpRequest::OnTerminate()
{
    if (client_)
        client_->Abort();
}

void HttpRequest::Execute()
{
    // An empty URL returns before Complete, so OnComplete is never called for it.
    if (Url.isEmpty())
        return;
    // Cleared so that a reused request never hands an earlier body to OnComplete.
    Response.clear();

    const std::string url = Url.toStdString();
    if (RequireHttps && !platform::Url::IsHttps(url)) {
        LogFailure(QStringLiteral("決済サーバのアドレスがhttpsではありません。"));
        // Set before any report is queued, so the owner sees it from inside the failure report and
        // from OnComplete.
        NothingSent = true;
        ReportConnectionFailure(kRefusedSchemeCode);
        // Completion still runs, with an empty Response, after the failure report; the owner
        // treats the empty reply as a communication failure.
        Complete();
        return;
    }

    const platform::HttpResponse reply = client_->Get(url);
    if (reply.Ok()) {
        // Decoded as a whole, so a character split across reads stays whole.
        Response = QString::fromUtf8(reply.body.data(), qsizetype(reply.body.size()));
    } else {
        // When the client says no part of the request went out, nothing can have reached the
        // gateway.
        NothingSent = !reply.requestSent;
        if (reply.error == platform::HttpError::TooLarge)
            LogFailure(QStringLiteral("決済サーバの応答が長すぎるため読み込みを中止しました。"));
        ReportConnectionFailure(reply.code);
    }
    Complete();
}

void HttpRequest::LogFailure(const QString& text)
{
    if (!Notify)
        return;
    // Terminated is checked again when the queued call runs, because the owner may have terminated
    // the request after it was queued.
    Synchronize([this, text] {
        if (!Terminated() && frmVelumo)
            frmVelumo->WriteLog(text, LogError);
    });
}

void HttpRequest::ReportConnectionFailure(long code)
{
    if (!Notify)
        return;
    Synchronize([this, code] {
        if (Terminated() || !frmVelumo)
            return;
        const QString number = QString::number(static_cast<unsigned long>(code));
        frmVelumo->WriteLog(kConnectFailed + number, LogError);
        // For a job step, where ShowErrorAfterSending is false, a refused connection (NothingSent)
        // is still shown, while a reply lost after sending is only logged.
        if (ShowError && (ShowErrorAfterSending || NothingSent))
            frmVelumo->ShowNotice(kConnectFailed + QStringLiteral("\nerrcode=") + number, false, false);
    });
}

void HttpRequest::Complete()
{
    if (!Notify)
        return;
    Synchronize([this] {
        if (!Terminated() && OnComplete)
            OnComplete(Response, this);
    });
}

HttpRequestPost::HttpRequestPost(bool)
{
}

HttpRequestPost::~HttpRequestPost()
{
    Terminate();
    WaitFor();
}

void HttpRequestPost::Start()
{
    // The client is created with no options; the limits come from LocalPostOptions on each post.
    client_ = std::make_unique<platform::HttpClient>();
    platform::Thread::Start();
}

void HttpRequestPost::OnTerminate()
{
    if (client_)
        client_->Abort();
}

void HttpRequestPost::Execute()
{
    if (Url.isEmpty())
        return;
    // The display program needs a moment after its previous screen.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Response.clear();

    platform::LocalPostOptions options;
    // TimeoutMs, 100 by default, bounds both the connect and the send.
    options.connectLimit = std::chrono::milliseconds(TimeoutMs);
    options.sendLimit = std::chrono::milliseconds(TimeoutMs);
    const platform::HttpResponse reply = client_->PostNoReply(Url.toStdString(), Body.toStdString(), options);
    // Only a timeout leaves text in Response. The text of the client's error tells a connect
    // timeout from a send timeout; every other outcome leaves Response empty.
    if (reply.error == platform::HttpError::Timeout)
        Response = reply.errorText.find("Connection timed out") != std::string::npos
                       ? QStringLiteral("リクエストタイムアウト(InternetConnect)")
                       : QStringLiteral("リクエストタイムアウト(HttpSendRequestEx)");
}
