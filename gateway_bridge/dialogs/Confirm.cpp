/*
 * Asks the cashier to confirm amount, code and staff name before a payment or refund goes out. The
 * caller sets Amount, Demo, StaffName and PayCode, then calls exec. setVisible fills and centres
 * the window before it appears. The answer is mrOk from the pay button or RemoteExecute, and
 * mrCancel from the stop button, RemoteCancel or the close box. Escape and every key answer
 * nothing, so only a button or a remote command ends the dialog.
 */
#include "dialogs/Confirm.h"

#include "dialog/AmountFormat.h"
#include "dialogs/ConfirmLook.h"
#include "controls/ControlAccess.h"
#include "dialogs/ModalForm.h"
#include "dialog/Pictures.h"
#include "wallets/WalletTable.h"
#include "controls/plButton.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

// btnExecClick fills and shows this single instance for each request.
TfrmConfirm* frmConfirm = nullptr;

namespace {

QFont PixelFont(int pixels)
{
    return ::PixelFont(kProportionalGothic, pixels);
}

// With no focus, the fields can neither be edited nor take the keyboard away from the buttons.
QLineEdit* NewField(QWidget* parent, const char* name, const QRect& geometry)
{
    QLineEdit* edit = NewReadOnlyField(parent, name, geometry);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

// Both answer buttons share this look and stay out of the tab order.
TplButton* NewAnswerButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                           TColor colour)
{
    TplButton* button = NewPlButton(parent, QString::fromLatin1(name), caption);
    button->setGeometry(geometry);
    button->SetColor(colour);
    button->SetGradation(false);
    button->SetCaptionTop(20);
    button->setFont(PixelFont(27));
    button->SetTabStop(false);
    return button;
}

} // namespace

// The wallet index is kept for the title. Colours, icon and picture are taken once, here.
TfrmConfirm::TfrmConfirm(QWidget* owner, int walletIndex)
    : QDialog(owner)
    , walletIndex_(walletIndex)
{
    const WalletInfo& wallet = WalletTable[walletIndex];
    setObjectName(QStringLiteral("frmConfirm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(560, 431);
    setFont(PixelFont(16));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(wallet.formColor));
    setPalette(palette);
    setWindowIcon(QIcon(QPixmap::fromImage(LoadPicture(wallet.iconName))));

    img1 = new QLabel(this);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setGeometry(236, 20, 87, 87);
    img1->setScaledContents(true);
    img1->setPixmap(QPixmap::fromImage(LoadPicture(wallet.pngImageB)));

    const QColor panelColour = ToQColor(wallet.panelColor);
    pnl1 = NewCaptionPanel(this, "pnl1", QStringLiteral("金額"), QRect(40, 127, 150, 41), panelColour);
    edt1 = NewField(this, "edt1", QRect(208, 128, 312, 41));
    edt1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edt1->setFont(PixelFont(29));
    pnl2 = NewCaptionPanel(this, "pnl2", QStringLiteral("バーコード"), QRect(40, 199, 150, 41), panelColour);
    edt2 = NewField(this, "edt2", QRect(208, 200, 312, 41));
    pnl3 = NewCaptionPanel(this, "pnl3", QStringLiteral("店員名"), QRect(40, 271, 150, 41), panelColour);
    edt3 = NewField(this, "edt3", QRect(208, 272, 312, 41));
    // Each field is read out by its panel's caption, which follows the showing.
    pnl1->setBuddy(edt1);
    pnl2->setBuddy(edt2);
    pnl3->setBuddy(edt3);

    plbtn1 = NewAnswerButton(this, "plbtn1", QStringLiteral("支払"), QRect(280, 344, 240, 65), 0xEFBE38);
    OnButtonClick(plbtn1, this, [this] { plbtn1Click(); });
    plbtn2 = NewAnswerButton(this, "plbtn2", QStringLiteral("中止"), QRect(40, 344, 150, 65), clRed);
    OnButtonClick(plbtn2, this, [this] { plbtn2Click(); });
}

void TfrmConfirm::plbtn1Click()
{
    done(mrOk);
}

void TfrmConfirm::plbtn2Click()
{
    done(mrCancel);
}

// Goes through plbtn2Click so a remote cancel answers like the stop button.
void TfrmConfirm::RemoteCancel()
{
    // A command that arrives between showings must not answer the next one.
    if (isVisible())
        plbtn2Click();
}

void TfrmConfirm::RemoteExecute()
{
    if (isVisible())
        done(mrOk);
}

// exec shows the window through this override. The check on isVisible lets only a hidden-to-shown
// change refill the texts.
void TfrmConfirm::setVisible(bool visible)
{
    // Laid out before the window appears, so it never shows the last
    // payment's texts.
    if (visible && !isVisible()) {
        FormShow();
        CentreOnScreen(this);
    }
    QDialog::setVisible(visible);
}

void TfrmConfirm::FormShow()
{
    QString caption = WalletTable[walletIndex_].displayName.toString();
    QString amountText;
    QPalette amountPalette = edt1->palette();
    // Amount is made positive in place, and the minus sign goes into the text: -1200 shows as the
    // yen sign, "-", and FormatThousands(1200), with the button reading 返金. A caller must set
    // Amount again before each showing.
    if (Amount < 0) {
        Amount = -Amount;
        amountText = QString(QChar(kYenSign)) + QLatin1Char('-');
        amountPalette.setColor(QPalette::Text, Qt::red);
        SetButtonCaption(plbtn1, QStringLiteral("返金"));
        pnl2->setText(QStringLiteral("取引番号"));
    } else {
        amountText = QChar(kYenSign);
        amountPalette.setColor(QPalette::Text, palette().color(QPalette::Text));
        SetButtonCaption(plbtn1, QStringLiteral("支払"));
        pnl2->setText(QStringLiteral("バーコード"));
    }
    edt1->setPalette(amountPalette);
    // The title becomes the wallet's name plus the button's caption, for example the name followed
    // by 支払, with the demo suffix when Demo is set.
    caption += ButtonCaption(plbtn1);
    pnl1->setText(ButtonCaption(plbtn1) + QStringLiteral("金額"));
    if (Demo)
        caption += QStringLiteral("(デモモード)");
    setWindowTitle(caption);
    edt1->setText(amountText + FormatThousands(Amount));
    edt2->setText(PayCode);
    edt3->setText(StaffName);
}

void TfrmConfirm::reject()
{
    // Escape answers nothing here; a result of 0 would let the request start.
}

void TfrmConfirm::closeEvent(QCloseEvent* event)
{
    // The close box (or Alt+F4) stops the payment like "中止". The event is
    // taken, as for any window that did close.
    done(mrCancel);
    event->accept();
}

void TfrmConfirm::keyPressEvent(QKeyEvent* event)
{
    // No key answers the confirmation.
    event->accept();
}
