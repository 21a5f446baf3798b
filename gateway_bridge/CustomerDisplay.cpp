/*
 * Builds the URLs and JSON bodies that drive the customer display on the local origin, and sends
 * them. SendDisplayInit opens a pass with the Init command through the dialog's DisplayRequest.
 * NotifyCustomerDisplay shows the current amount on the dialog's Label1 and posts it with the
 * wallet code and the local server port.
 */
#include "CustomerDisplay.h"

#include "AmountFormat.h"
#include "HttpRequest.h"
#include "Velumo.h"
#include "WalletTable.h"

#include <QLabel>

namespace {

const QString kDisplayOrigin = QStringLiteral("http://localhost:52000");

QByteArray YenText(int32_t amount)
{
    return (QStringLiteral("\uFFE5") + FormatThousands(amount)).toUtf8();
}

} // namespace

QString DisplayAmountUrl(const QString& walletCode, int32_t localServerPort)
{
    return kDisplayOrigin + QStringLiteral("/?mode=Display") + walletCode + QStringLiteral("&cmd=Kingaku&QRPayPort=")
           + QString::number(localServerPort) + QStringLiteral("&PaymentOperator=1");
}

QByteArray DisplayAmountBody(int32_t amount)
{
    return QByteArray("{\"amountYen\":\"") + YenText(amount) + QByteArray("\"}");
}

QByteArray DisplayRepostBody(int32_t amount, int32_t displayFlag)
{
    // A displayFlag of 1 gives btnReturn "true"; any other value gives "false".
    return QByteArray("{\"amountYen\":\"") + YenText(amount) + QByteArray("\", \"btnReturn\":\"")
           + (displayFlag == 1 ? QByteArray("true") : QByteArray("false")) + QByteArray("\"}");
}

QString DisplayInitUrl(const QString& walletCode, int32_t amount)
{
    // A negative amount is sent as a refund of its magnitude, negated in 64 bits so the lowest
    // int32 value cannot overflow: -1500 gives operateType=3 and refundFee=1500, while 1500 gives
    // operateType=1 and totalFee=1500.
    if (amount < 0)
        return kDisplayOrigin + QStringLiteral("/?operateType=3&mode=") + walletCode
               + QStringLiteral("&cmd=Init&refundFee=") + QString::number(-int64_t(amount));
    return kDisplayOrigin + QStringLiteral("/?operateType=1&mode=") + walletCode + QStringLiteral("&cmd=Init&totalFee=")
           + QString::number(amount);
}

void PostToCustomerDisplay(const QString& url, const QByteArray& body)
{
    // Minimal until the HTTP workers are built: nothing is sent.
    Q_UNUSED(url);
    Q_UNUSED(body);
}

void SendDisplayInit(TfrmVelumo* dialog)
{
    // Created on first use and then reused, with only its Url changing.
    if (!dialog->DisplayRequest)
        dialog->DisplayRequest = new HttpRequest(true, false);
    dialog->DisplayRequest->Url = DisplayInitUrl(WalletTable[dialog->WalletIndex].walletCode.toString(), dialog->Amount);
    dialog->DisplayRequest->Start();
}

void TfrmVelumo::NotifyCustomerDisplay()
{
    Label1->setText(QStringLiteral("\\") + FormatThousands(Amount));
    if (Amount < 0) {
        QPalette red = Label1->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        Label1->setPalette(red);
    }
    PostToCustomerDisplay(DisplayAmountUrl(WalletTable[WalletIndex].walletCode.toString(), LocalServerPort),
                          DisplayAmountBody(Amount));
}
