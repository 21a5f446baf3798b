/*
 * Wraps the platform's local HTTP server so that commands from the display program reach the
 * payment dialog. Every request goes to HandleCommandGet. That method drops the request unless its
 * mode parameter equals the target dialog's wallet code, then passes the cmd parameter to the
 * dialog's thread through Synchronize.
 */
#include "display/HttpServer.h"

#include "dialog/Velumo.h"
#include "wallets/WalletTable.h"

#include "platform/LocalHttpServer.h"
#include "platform/Thread.h"

#include <QPointer>

HttpServer::HttpServer(const QString& port)
{
    bool ok = false;
    const int value = port.toInt(&ok);
    // Text that is not a number from 1 to 65535, such as "abc" or "70000", gives 52003.
    port_ = (ok && value > 0 && value <= 65535) ? value : 52003;
    server_ = std::make_unique<platform::LocalHttpServer>(
        [this](const platform::LocalHttpRequest& request, platform::LocalHttpReply& reply) {
            HandleCommandGet(request, reply);
        });
}

HttpServer::~HttpServer()
{
    Stop();
}

void HttpServer::Start()
{
    // A second Start while already listening does nothing.
    if (server_->Listening())
        return;
    // A failed start is logged only when a target window is set.
    if (!server_->Start(static_cast<uint16_t>(port_)) && TargetWindow)
        TargetWindow->WriteLog(QStringLiteral("ローカルサーバを開始できません。ポート:") + QString::number(port_) + u' '
                                   + QString::fromStdString(server_->LastError()),
                               LogError);
}

void HttpServer::Stop()
{
    server_->Stop();
}

bool HttpServer::Listening() const
{
    return server_->Listening();
}

void HttpServer::HandleCommandGet(const platform::LocalHttpRequest& request, platform::LocalHttpReply&)
{
    // TargetWindow and the wallet are fixed before the server starts.
    TfrmVelumo* target = TargetWindow;
    if (!target)
        return;
    const QString mode = QString::fromStdString(request.Param("mode"));
    if (mode != WalletTable[target->WalletIndex].walletCode.toString())
        return;
    const QString cmd = QString::fromStdString(request.Param("cmd"));
    // cmd is captured by value, so each queued call carries its own command text.
    platform::Synchronize([target, cmd] { target->OnDisplayCommand(cmd); }, target);
}
