/*
 * Builds the URLs and JSON bodies that drive the customer display program on this machine, and
 * sends them. DisplayOrigin takes the base address from RcvPort in Viewmira.ini under the dialog's
 * CurrentDir, or 52000 if that is missing. The amount goes out through PostToCustomerDisplay,
 * which blocks until its worker thread has ended. SendDisplayInit starts the dialog's reusable
 * Init GET and returns at once. NotifyCustomerDisplay first puts the amount on the dialog's label,
 * in red for a refund, then posts it.
 */
#include "display/CustomerDisplay.h"

#include "dialog/AmountFormat.h"
#include "gateway/HttpRequest.h"
#include "dialog/Velumo.h"
#include "wallets/WalletTable.h"

#include "platform/IniFile.h"

#include <QLabel>

namespace {

const QString kDefaultDisplayPort = QStringLiteral("52000");

// The display program's port: RcvPort of Viewmira.ini, where the installer
// may move it; a text that sorts before the default is no port of ours.
QString DisplayOrigin()
{
    QString port = kDefaultDisplayPort;
    // With no dialog or no CurrentDir, no file is read and the default port is used as it is.
    if (frmVelumo && !frmVelumo->CurrentDir.isEmpty()) {
        platform::IniFile viewmira(frmVelumo->CurrentDir + QStringLiteral("/Viewmira.ini"));
        port = viewmira.ReadString(QStringLiteral("System"), QStringLiteral("RcvPort"), kDefaultDisplayPort);
        bool number = false;
        const int value = port.toInt(&number);
        // The text goes into a URL: nothing but a port number may get there.
        if (port < kDefaultDisplayPort || !number || value < 1 || value > 65535 || port.startsWith(u'+'))
            port = kDefaultDisplayPort;
    }
    return QStringLiteral("http://localhost:") + port;
}

QByteArray YenText(int32_t amount)
{
    // Puts the fullwidth yen sign before the thousands-grouped amount and returns UTF-8 bytes,
    // which the JSON bodies are concatenated from as raw bytes.
    return (QStringLiteral("\uFFE5") + FormatThousands(amount)).toUtf8();
}

} // namespace

QString DisplayAmountUrl(const QString& walletCode, int32_t localServerPort)
{
    // The wallet code follows "Display" directly, with no separator. QRPayPort tells the display
    // program the local port to which it sends its commands.
    return DisplayOrigin() + QStringLiteral("/?mode=Display") + walletCode + QStringLiteral("&cmd=Kingaku&QRPayPort=")
           + QString::number(localServerPort) + QStringLiteral("&PaymentOperator=1");
}

QByteArray DisplayAmountBody(int32_t amount)
{
    return QByteArray("{\"amountYen\":\"") + YenText(amount) + QByteArray("\"}");
}

QByteArray DisplayRepostBody(int32_t amount, int32_t displayFlag)
{
    // A displayFlag of 1 gives "true" and any other value gives "false". In both cases the value
    // is sent as a quoted string, not as a JSON boolean.
    return QByteArray("{\"amountYen\":\"") + YenText(amount) + QByteArray("\", \"btnReturn\":\"")
           + (displayFlag == 1 ? QByteArray("true") : QByteArray("false")) + QByteArray("\"}");
}

QString DisplayInitUrl(const QString& walletCode, int32_t amount)
{
    // A negative amount is a refund and is sent as a positive refundFee. It is widened to 64 bits
    // first so that the lowest int32 value still negates; for example, -500 becomes refundFee=500.
    if (amount < 0)
        return DisplayOrigin() + QStringLiteral("/?operateType=3&mode=") + walletCode
               + QStringLiteral("&cmd=Init&refundFee=") + QString::number(-int64_t(amount));
    return DisplayOrigin() + QStringLiteral("/?operateType=1&mode=") + walletCode + QStringLiteral("&cmd=Init&totalFee=")
           + QString::number(amount);
}

void PostToCustomerDisplay(const QString& url, const QByteArray& body)
{
    HttpRequestPost post(true);
    post.Url = url;
    post.Body = body;
    post.Start();
    // The caller waits here; the post's own limits keep this wait short.
    post.WaitFor();
    post.Terminate();
}

void SendDisplayInit(TfrmVelumo* dialog)
{
    // The request is created on the first call and reused on later ones; the dialog keeps the
    // pointer.
    if (!dialog->DisplayRequest)
        dialog->DisplayRequest = new HttpRequest(true, false);
    dialog->DisplayRequest->Url = DisplayInitUrl(WalletTable[dialog->WalletIndex].walletCode.toString(), dialog->Amount);
    dialog->DisplayRequest->Start();
}

void TfrmVelumo::NotifyCustomerDisplay()
{
    // Once the dialog has closed, neither the label nor the display is updated.
    if (IsClosed())
        return;
    Label1->setText(YenAmount(Amount));
    // Only a refund changes the label's text colour.
    if (Amount < 0) {
        QPalette red = Label1->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        Label1->setPalette(red);
    }
    PostToCustomerDisplay(DisplayAmountUrl(WalletTable[WalletIndex].walletCode.toString(), LocalServerPort),
                          DisplayAmountBody(Amount));
}
