// The result side of the payment dialog: what a gateway reply, a demo reply
// or a sale without the gateway turns into, and how the operator is told.
#include "dialog/Velumo.h"

#include "dialogs/ConfirmRetry.h"
#include "controls/ControlAccess.h"
#include "gateway/ErrorCodes.h"
#include "gateway/GatewayReply.h"
#include "gateway/GatewayTexts.h"
#include "dialog/Notices.h"
#include "pos/PayKindMapping.h"
#include "pos/PosSettlement.h"
#include "gateway/RequestManager.h"
#include "dialogs/ServiceCheck.h"
#include "wallets/WalletTable.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"
#include "platform/DateFormat.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>

namespace {

using Json = GatewayJson;

const QString kNoCoordination = QStringLiteral("no coordination");

// A reply value as text: strings as they are, anything else as JSON.
QString ValueText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

void StoreTransId(::PaymentResult& result, const QString& transId)
{
    std::memset(result.transId, 0, sizeof result.transId);
    const int n = std::min<int>(int(transId.size()), PAYMENT_RESULT_TRANS_ID_MAX);
    for (int i = 0; i < n; ++i)
        result.transId[i] = char(transId[i].unicode() & 0xFF);
}

} // namespace

void TfrmVelumo::OnGatewayResult(const QString& text)
{
    // The caller has its result already: nothing is booked behind it.
    if (IsClosed())
        return;
    resultHandled_ = true;
    if (text == kNoCoordination) {
        const int id = InsertPosNoCoordinationSettlement();
        if (id >= 0)
            PaymentResult.recordId = id;
        PaymentResult.amount = Amount;
        WriteLog(QStringLiteral("決済が完了しました。"), LogInfo);
        PaymentResult.payKind = Demo ? WalletTable[WalletIndex].demoPayKind : WalletTable[WalletIndex].payKind;
        chk1->hide();
        CloseDialog();
        return;
    }

    bool succeeded = false;
    bool testSucceeded = false;
    // A job of this dialog went to the gateway: only the sequence knows
    // whether the gateway did it. A reply that merely reads "0" is no proof:
    // the sequence may have found it lacking what it needed to go on.
    const bool gatewayJob = RequestManager && RequestManager->Operation != OperationServiceCheck;
    // The sequence has sent the cashier to check at the gateway already; a
    // further "failed" about the same unreadable reply would contradict it.
    const bool toldToCheck = RequestManager && RequestManager->OutcomeUnknownShown();

    if (!text.isEmpty()) {
        Json reply;
        bool parsed = true;
        try {
            // The sequence's parser: a reply it could not read (a key named
            // twice among them) is no result here either.
            reply = ParseGatewayReply(text);
        } catch (const std::exception&) {
            parsed = false;
        }
        if (!parsed) {
            WriteLog(text, LogError);
            if (!toldToCheck)
                ShowNotice(QStringLiteral("決済が失敗しました。"), true, false);
        } else if (!reply.is_object() || !reply.contains("statusCode")) {
            // No answer of the gateway's form: never a silent end.
            WriteLog(text, LogError);
            if (!toldToCheck)
                ShowGatewayError(QString(), UnknownErrorText.toString());
        } else {
            try {
                const QString statusCode = ValueText(reply.at("statusCode"));
                if (statusCode != QLatin1String("0")) {
                    const bool explained = reply.contains("statusMessage");
                    const QString message =
                        explained ? ValueText(reply.at("statusMessage")) : UnknownErrorText.toString();
                    WriteLog(QStringLiteral("結果：失敗 エラーコード：") + statusCode + QStringLiteral(" エラー内容：")
                                 + message,
                             LogError);
                    if (explained || !toldToCheck)
                        ShowGatewayError(statusCode, message);
                } else if (gatewayJob && !RequestManager->Settled()) {
                    WriteLog(text, LogError);
                    if (!toldToCheck)
                        ShowNotice(CommunicationErrorText.toString(), true, true);
                } else {
                    testSucceeded = true;
                    WriteLog(Demo ? QStringLiteral("結果：成功(デモモード)") : QStringLiteral("結果：成功"), LogInfo);
                    const bool payment = SlipSearchState == 2;
                    if (payment && Demo)
                        transId = QStringLiteral("DEMO") + platform::FormatDateTime(QStringLiteral("yyyymmddhhnnss"),
                                                                                    platform::Now());
                    // A refund's record names the sale it gave the money back for.
                    StoreTransId(PaymentResult, Amount < 0 ? RefundedTransId() : transId);

                    QString replyServiceId = QStringLiteral("14");
                    if (reply.contains("serviceId"))
                        replyServiceId = ValueText(reply["serviceId"]);
                    serviceId = replyServiceId;
                    QString wallet;
                    if (reply.contains("wallet"))
                        wallet = ValueText(reply["wallet"]);

                    const PayKindChoice choice = MapPayKind(serviceId, wallet, Demo, WalletIndex, DemoSettlement);
                    PaymentResult.payKind = choice.payKind;

                    bool rowWritten = false;
                    // A communication test settles nothing, so it books nothing.
                    if (IsPosHost && !ServiceCheckMode) {
                        PosGatewaySettlement row;
                        row.terminalId = WalletTable[choice.row].displayName.toString();
                        if (Demo)
                            row.terminalId += QStringLiteral("(ﾃﾞﾓ)");
                        // A refund's row keeps the id empty: the lookups by
                        // transaction id take the newest row that carries it
                        // and must find the sale, not its refund. The refund
                        // names its sale by the slip instead.
                        row.transId = transId;
                        row.serviceId = serviceId;
                        row.reply = text;
                        row.refund = Amount < 0;
                        row.refundedSlipDate = RefundedSlipDate;
                        row.refundedSlipNo = RefundedSlipNo;
                        const int id = InsertPosSettlement(row);
                        if (id >= 0) {
                            rowWritten = true;
                            PaymentResult.recordId = id;
                        }
                    }

                    if (!rowWritten && reply.contains("data") && reply["data"].is_object()
                        && !reply["data"].empty()) {
                        try {
                            WriteLog(QStringLiteral("レコードの追加に失敗しました。LOGに保存します"), LogError);
                            for (const auto& [key, value] : reply["data"].items())
                                WriteLog(QString::fromStdString(key) + QStringLiteral("：") + ValueText(value),
                                         LogInfo);
                        } catch (const std::exception& e) {
                            WriteLog(QStringLiteral("ExpMes=") + QString::fromLocal8Bit(e.what()), LogError);
                        }
                    }
                    succeeded = true;
                }
            } catch (const std::exception&) {
                // A reply without the members it needs settles nothing.
            }
        }
    }

    if (succeeded) {
        PaymentResult.amount = Amount;
        WriteLog(QStringLiteral("決済が完了しました。"), LogInfo);
        Stage = 5;
        SetStage(5);
    }
    WriteLog(QStringLiteral("決済リクエスト終了"), LogInfo);
    if (!succeeded)
        CloseDialog();

    if (ServiceCheckBox) {
        if (testSucceeded)
            ShowMessageBox(this, QStringLiteral("決済サーバとの通信に成功しました。\n\n"
                                                "実際に決済できるかはレジ画面より確認してください。"));
        ServiceCheckBox->Button1Click();
    }
}

QString TfrmVelumo::RefundedTransId() const
{
    // The id the cancel went out for (in demo mode: would have gone out for).
    return RequestManager ? RequestManager->PayCode : edtBarcode->text();
}

void TfrmVelumo::NoteRefundOfUnknownOutcome()
{
    // The amount stays unsettled, so a host that reads only the amount sees
    // nothing new; one that reads on can tell a cancel the gateway may have
    // done from one it refused or never got (those leave the id empty).
    if (Operation == OperationRefund && PaymentResult.amount == PAYMENT_RESULT_NOT_SETTLED && RequestManager
        && RequestManager->OutcomeOpen())
        StoreTransId(PaymentResult, RefundedTransId());
}

bool TfrmVelumo::SettleCompletedJob()
{
    if (resultHandled_ || IsClosed() || !RequestManager || !RequestManager->Settled())
        return false;
    // The customer has paid or has the money back; only the terminal's logout
    // is still on its way, and its answer can change nothing now.
    const QString reply = RequestManager->SettledReply();
    RequestManager->Terminate();
    WriteLog(QStringLiteral("決済は完了しています。"), LogInfo);
    OnGatewayResult(reply);
    return true;
}

void TfrmVelumo::ShowGatewayError(QString code, const QString& message)
{
    if (code.isEmpty())
        code = QStringLiteral("CODE_NOTFOUND");
    RetryDialog->PlainBackCaption = !IsPosHost;
    const QString text = QStringLiteral("【確認コード】\n") + code + QStringLiteral("\n\n【内容】\n") + message
                         + QStringLiteral("\n\n【対処方法】\n") + AdviceForErrorCode(code).toString();
    ShowNotice(text, RetryDialog->RetryRequested, false);
}

void TfrmVelumo::ShowNotice(const QString& text, bool noRetry, bool hint)
{
    // Nobody is left to read it, and a window would outlive its dialog.
    if (IsClosed())
        return;
    if (!RetryDialog || ServiceCheckMode) {
        ShowMessageBox(this, text);
        return;
    }
    if (RemoteCommand)
        return;
    // While the gateway may still take or have given back this job's money,
    // no notice may leave the cashier believing that nothing happened.
    if (RequestManager && RequestManager->OutcomeOpen())
        hint = true;
    RetryDialog->Memo1->appendPlainText(text);
    RetryDialog->NoRetry = noRetry;
    if (hint)
        SetBlinkCaption(RetryDialog->BlinkLabel1, QStringLiteral("管理画面で決済状況の確認が必要です。"));
    RetryDialog->exec();
}

void TfrmVelumo::StartServiceCheck()
{
    Operation = OperationServiceCheck;
    RequestManager = new ::RequestManager(true, OperationServiceCheck);
    RequestManager->IsProduction = IsProduction;
    RequestManager->Start();
    ServiceCheckBox = new TfrmServiceCheckNow(nullptr);
    ServiceCheckBox->exec();
}
