// What the operator sees and does in the payment dialog: the stages and their
// layouts, the scanned code, the buttons, the keys and the two timers.
#include "dialog/Velumo.h"

#include "dialogs/Confirm.h"
#include "controls/ControlAccess.h"
#include "gateway/GatewayTexts.h"
#include "dialogs/NumInput.h"
#include "gateway/RequestManager.h"
#include "display/CustomerDisplay.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"
#include "platform/Text.h"
#include "platform/TouchKeyboard.h"
#include "dialog/Notices.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// btn2's caption also records its role: btn2Click takes the no-coordination path only while the
// caption reads kExecute, and chk1Click and SetStage switch it between the two texts.
const QString kExecute = QStringLiteral("実行");
const QString kClose = QStringLiteral("閉じる");
const QString kStopped = QStringLiteral("中止しました");
// In demo mode btnExecClick hands this text to OnGatewayResult without creating a RequestManager.
// Its statusCode "0" then leads to the success branch. Its transId member is not read there.
const QString kDemoReply = QStringLiteral(R"({"transId":"xxxxxxx","statusMessage":"","statusCode":"0"})");

// The customer's code in the log: enough to recognise it, not enough to reuse it.
QString MaskedCode(const QString& code)
{
    // Four characters show at each end and stars fill the middle, so a 12-character code
    // "ABCD1234WXYZ" logs as "ABCD****WXYZ". A code of 8 or fewer characters is all stars, since
    // its two ends would already give it away whole.
    if (code.size() <= 8)
        return QString(code.size(), QLatin1Char('*'));
    return code.left(4) + QString(code.size() - 8, QLatin1Char('*')) + code.right(4);
}

} // namespace

// SetStage only lays the dialog out. Every caller stores the same number in Stage first, because
// the buttons and keys read Stage. A number outside GuidanceTexts leaves the guidance text as it
// was.
void TfrmVelumo::SetStage(int n)
{
    if (n >= 0 && n < int(GuidanceTexts.size()))
        lblNotice->setText(GuidanceTexts[n].toString());
    Label3->setVisible(n == 1 && Amount >= 0);

    switch (n) {
    case 1:
        edtBarcode->setText(QString());
        // A refund starts with the slip search. SlipSearchState 0 makes btn2, captioned kExecute,
        // run SearchRefundSlip instead of closing. The date and number fields take the input.
        if (Amount < 0) {
            SwapButtonLefts();
            SlipSearchState = 0;
            lbl1->show();
            lbl2->show();
            dtp1->show();
            ned1->show();
            ned1->setFocus(Qt::OtherFocusReason);
            lblNotice->hide();
            SetButtonCaption(btn2, kExecute);
            btn1->show();
            plb1->show();
            // When the caller passed a slip or transaction number that matches no slip, the dialog
            // closes by itself through tmr3 once the notice is gone.
            if (!SlipOrTransNo.isEmpty() && !FindSlipByTransNo(SlipOrTransNo)) {
                const QString text = QStringLiteral("対象の売上伝票が見つかりませんでした。");
                WriteLog(text, LogInfo);
                ShowNotice(text, true, false);
                tmr3->start();
            }
        } else {
            // A payment needs no slip search. OnGatewayResult reads state 2 as "payment" when it
            // builds a demo transaction id.
            SlipSearchState = 2;
            SetNoticeColour(Qt::black);
        }
        break;
    case 3:
        SetButtonCaption(btn2, kClose);
        plb1->hide();
        btn1->hide();
        lbl1->hide();
        lbl2->hide();
        dtp1->hide();
        ned1->hide();
        lblNotice->show();
        SetNoticeColour(Qt::black);
        break;
    case 4:
        SetNoticeColour(Qt::red);
        break;
    // Stage 5 follows a success. Stopping tmr1 keeps tmr1Timer from moving the dialog back to
    // stage 4. btn2Click with Stage 5 asks nothing and closes.
    case 5:
        tmr1->stop();
        btn2Click();
        break;
    default:
        break;
    }
}

// This exchanges only the x positions, so a second call restores the layout. chk1Click calls it on
// every toggle of a payment.
void TfrmVelumo::SwapButtonLefts()
{
    const int left1 = btn1->x();
    btn1->move(btn2->x(), btn1->y());
    btn2->move(left1, btn2->y());
}

void TfrmVelumo::edtBarcodeEnter()
{
    // Past stage 1 the code field holds what the request sends (a refund's
    // transaction id among it); the focus falling back into the field when
    // the slip fields hide must not clear it or lay the dialog out again.
    if (Stage > 1)
        return;
    // Stage must be set before SetStage runs.
    Stage = 1;
    SetStage(1);
}

// Returns true to let the request go out. Refunds pass at once, because their id comes from the
// slip search. An empty code fails with a message. The no-coordination code fails silently after
// checking chk1.
bool TfrmVelumo::CheckScannedCode()
{
    if (Amount < 0)
        return true;

    QString errors;
    bool focusCode = false;
    const QString code = edtBarcode->text();
    if (code.isEmpty()) {
        errors += QStringLiteral("・取引番号が不正です");
        focusCode = true;
    } else {
        WriteLog(QStringLiteral("スキャンされたバーコード"), LogInfo);
        WriteLog(MaskedCode(code), LogInfo);
        // The half-width text is written back into the field, so the PayCode read from edtBarcode
        // later carries the converted code.
        const QString converted = platform::Text::ToHalfWidth(code);
        edtBarcode->setText(converted);
        // An empty NoCoordinationCode turns this match off. Otherwise the match ignores case: both
        // sides are upper case here.
        if (!NoCoordinationCode.isEmpty() && converted.toUpper() == NoCoordinationCode) {
            chk1->setChecked(true);
            return false;
        }
    }

    if (!errors.isEmpty()) {
        ShowMessageBox(this, QStringLiteral("下記理由により実行できません。\n") + errors);
        if (focusCode)
            edtBarcode->setFocus(Qt::OtherFocusReason);
    }
    return errors.isEmpty();
}

void TfrmVelumo::btnExecClick()
{
    // While tmr1 runs, a request is already under way, so a second press or F10 starts nothing.
    if (IsClosed() || !CheckScannedCode() || tmr1->isActive())
        return;

    WriteLog(QStringLiteral("決済リクエスト開始"), LogInfo);
    Stage = 2;
    SetStage(2);

    if (DispConfirm) {
        if (DisplayFlag == 1)
            SendDisplayInit(this);
        frmConfirm->Amount = Amount;
        frmConfirm->Demo = Demo;
        frmConfirm->StaffName = platform::Text::FromCp932(StaffName);
        frmConfirm->PayCode = edtBarcode->text();
        // Only a result of 2 counts as cancelled. Any other answer lets the request go on.
        const bool cancelled = frmConfirm->exec() == 2;
        // A remote command can close the dialog while the confirmation is modal. Nothing may
        // follow once that happens.
        if (IsClosed())
            return;
        if (cancelled)
            ShowNotice(kStopped, true, false);
        // A display's "return" silences only the notice of the close it
        // asked for, never one about a step that goes to the gateway.
        RemoteCommand = false;
        if (cancelled) {
            CloseDialog();
            return;
        }
    }

    Stage = 3;
    SetStage(3);
    lblNotice->show();
    QPalette grey = lblBarcode->palette();
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    lblBarcode->setPalette(grey);
    edtBarcode->setEnabled(false);
    btn2->setEnabled(false);
    btnExec->setEnabled(false);
    // When tmr1 fires, tmr1Timer re-enables btn2 and allows stopping.
    tmr1->start();
    chk1->hide();
    // Paint the processing layout before the request goes out.
    QCoreApplication::processEvents();
    // processEvents can deliver a close, so the request must not go out after one.
    if (IsClosed())
        return;

    if (Demo) {
        OnGatewayResult(kDemoReply);
        return;
    }

    // A negative amount makes the job a refund. The amount travels with its sign, so -500 is sent
    // as "-500".
    Operation = Amount < 0 ? OperationRefund : OperationPayment;
    RequestManager = new ::RequestManager(true, Operation);
    RequestManager->Amount = QString::number(Amount);
    RequestManager->PayCode = edtBarcode->text();
    RequestManager->IsProduction = IsProduction;
    RequestManager->PollInterval = PollInterval;
    RequestManager->Start();
}

void TfrmVelumo::btn2Click()
{
    // The no-coordination sale needs both the checked box and the kExecute caption. After stage 3
    // the caption is kClose and chk1 is hidden, so this path is closed then.
    if (chk1->isChecked() && ButtonCaption(btn2) == kExecute) {
        const bool yes =
            AskYesNo(this, QStringLiteral("決済連動しないで信用売り上げを立てますか？"), true, QuestionIcon::Question);
        if (IsClosed())
            return;
        if (!yes) {
            WriteLog(QStringLiteral("決済しない処理キャンセル"), LogInfo);
            return;
        }
        WriteLog(QStringLiteral("決済しないで実行"), LogInfo);
        // This text must equal kNoCoordination in OnGatewayResult, which books the sale without
        // the gateway when it matches.
        OnGatewayResult(QStringLiteral("no coordination"));
        return;
    }

    // In stages 3 and 5 the button only closes.
    if (Stage == 0 || Stage == 1 || Stage == 2 || Stage == 4) {
        // After tmr1Timer a request may be in flight. Stopping needs a yes, and a job the gateway
        // already settled is booked rather than stopped.
        if (StopAllowed) {
            if (!AskYesNo(this,
                          QStringLiteral("決済処理を中止してもよろしいですか？\n\n"
                                         "※中止した場合は決済が完了しているか確認してください。\n"
                                         "決済が完了している場合は返金処理が必要です。"),
                          false, QuestionIcon::Information))
                return;
            // The result came in while the question was open: nothing is left to stop.
            if (resultHandled_ || IsClosed())
                return;
            WriteLog(QStringLiteral("決済リクエスト中止"), LogWarning);
            if (SettleCompletedJob())
                return;
            // Nothing more goes out from here on, not even a step whose
            // timer is due while the notice is open.
            if (RequestManager)
                RequestManager->Stop();
            ShowNotice(kStopped, true, false);
        } else if (SlipSearchState == 0) {
            SearchRefundSlip();
            return;
        } else {
            WriteLog(kStopped, LogInfo);
            ShowNotice(kStopped, true, false);
        }
    }
    CloseDialog();
}

void TfrmVelumo::btn1Click()
{
    WriteLog(kStopped, LogInfo);
    ShowNotice(kStopped, true, false);
    CloseDialog();
}

// Focus moves to the code field before the number pad opens modally.
void TfrmVelumo::btn3Click()
{
    edtBarcode->setFocus(Qt::OtherFocusReason);
    TfrmNumInput input(this);
    input.InputMode = 0;
    input.exec();
}

// Checking hides the slip fields of a refund, or swaps the buttons of a payment. Unchecking clears
// the scanned code.
void TfrmVelumo::chk1Click()
{
    const bool checked = chk1->isChecked();
    if (checked) {
        Label3->hide();
        SetNoticeColour(Qt::red);
        WriteLog(QStringLiteral("決済しないチェックON"), LogInfo);
        SetButtonCaption(btn2, kExecute);
        lblNotice->show();
        lblNotice->setText(QStringLiteral("決済連動しないで信用売り上げを立てます"));
    } else {
        Label3->setVisible(Stage == 1 && Amount >= 0);
        SetNoticeColour(Qt::black);
        WriteLog(QStringLiteral("決済しないチェックOFF"), LogInfo);
        edtBarcode->setText(QString());
        if (Amount < 0) {
            SetButtonCaption(btn2, kExecute);
        } else {
            SetButtonCaption(btn2, kClose);
            edtBarcode->setFocus(Qt::OtherFocusReason);
        }
    }

    if (Amount < 0) {
        lbl1->setVisible(!checked);
        lbl2->setVisible(!checked);
        dtp1->setVisible(!checked);
        ned1->setVisible(!checked);
        plb1->setVisible(!checked);
    } else {
        SwapButtonLefts();
    }
    // In the refund slip stage btn1 is already shown and stays as it is.
    if (SlipSearchState != 0)
        btn1->setVisible(checked);
}

void TfrmVelumo::plb1Click()
{
    ned1->setFocus(Qt::OtherFocusReason);
    platform::TouchKeyboard::Show();
}

// Returns true when the key is swallowed. Enter, Escape and Alt+F4 are swallowed, so none of them
// closes the dialog. F1 and F10 act and then return false.
bool TfrmVelumo::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // btnExec is disabled from stage 3 on, so F10 and Enter do nothing while a request runs.
    auto pressF10 = [this] {
        if (!btnExec->isEnabled())
            return;
        if (Amount >= 0)
            btnExec->click();
        else
            SearchRefundSlip();
    };

    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Stage == 5)
            btn2Click();
        else
            pressF10();
        return true;
    case Qt::Key_F1:
        if (Stage != 5) {
            // F1 presses btn2 once the slip search is past state 0, and btn1 before that.
            if (SlipSearchState != 0) {
                if (btn2->isEnabled() && btn2->isVisible())
                    btn2Click();
            } else if (btn1->isEnabled() && btn1->isVisible()) {
                btn1Click();
            }
        }
        return false;
    case Qt::Key_F4:
        return modifiers.testFlag(Qt::AltModifier);
    case Qt::Key_F10:
        pressF10();
        return false;
    case Qt::Key_Escape:
        // No cancel button: Escape must not end the dialog.
        return true;
    default:
        return false;
    }
}

void TfrmVelumo::tmr1Timer()
{
    // Stopped at once, so the timer fires once per request.
    tmr1->stop();
    btn2->setEnabled(true);
    StopAllowed = true;
    Stage = 4;
    SetStage(4);
}

void TfrmVelumo::tmr3Timer()
{
    // The notice about a missing slip comes first; the close waits for this timer.
    tmr3->stop();
    CloseDialog();
}
