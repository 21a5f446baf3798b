// The payment dialog's frame: its controls, construction, the show and close
// paths, the customer display's commands and the destructor.
#include "dialog/Velumo.h"

#include "dialog/AmountFormat.h"
#include "dialog/ButtonMarks.h"
#include "dialogs/Confirm.h"
#include "dialogs/ConfirmRetry.h"
#include "controls/ControlAccess.h"
#include "gateway/HttpRequest.h"
#include "display/HttpServer.h"
#include "log/LogOutPut.h"
#include "gateway/RequestManager.h"
#include "dialogs/ServiceCheck.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"
#include "platform/IniFile.h"
#include "platform/Thread.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

extern "C" {
VELUMO_EXPORT TfrmVelumo* _frmVelumo = nullptr;
}
TfrmVelumo*& frmVelumo = _frmVelumo;

namespace {

const QString kFormFont = QStringLiteral("ＭＳ ゴシック");

QFont PixelFont(int pixels, bool bold = false)
{
    QFont font(kFormFont);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (geometry.width() > 0) {
        label->setGeometry(geometry);
    } else {
        label->move(geometry.topLeft());
        label->adjustSize();
    }
    return label;
}

void SetFontColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

} // namespace

TfrmVelumo::TfrmVelumo(QWidget* owner, bool training, bool serviceCheck, int walletIndex)
    : QDialog(owner)
{
    BuildForm();
    // The retry dialog first, the confirmation second: the destructor frees
    // them in the opposite order.
    RetryDialog = new TfrmConfirmRetry(nullptr, walletIndex);
    frmConfirm = new TfrmConfirm(this, walletIndex);

    RemoteCommand = false;
    frmVelumo = nullptr;
    StopAllowed = false;
    Training = training;
    ServiceCheckMode = serviceCheck;
    WalletIndex = walletIndex;
    Operation = OperationPayment;

    SetupWallet();
    LoadSettings();

    lbl1->hide();
    lbl2->hide();
    dtp1->hide();
    ned1->hide();
    ned1->setText(QString());
    dtp1->setDate(QDate::currentDate());
}

void TfrmVelumo::BuildForm()
{
    setObjectName(QStringLiteral("frmVelumo"));
    setWindowTitle(QStringLiteral("Univa連携"));
    // No system menu and no close box: the dialog ends through its buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(644, 443);
    setFont(PixelFont(19));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    // The code field is created first so that it leads the tab order and
    // takes the focus when the dialog is shown. It lies below the visible
    // area: it only receives the scanner's keystrokes.
    edtBarcode = new QLineEdit(this);
    edtBarcode->setObjectName(QStringLiteral("edtBarcode"));
    edtBarcode->setGeometry(296, 520, 241, 24);
    edtBarcode->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtBarcode->installEventFilter(this);

    // Positions are the design's, except where this desktop's fonts need
    // more room than the fonts it was drawn with: those controls are taller
    // and, where a neighbour lies close, moved up.
    lblNotice = NewLabel(this, "lblNotice", QString(), QRect(23, 151, 600, 29));
    lblNotice->setFont(PixelFont(20, true));
    lblNotice->setAlignment(Qt::AlignCenter);

    // The amount and its caption stand on one baseline, above the separator;
    // around the same centre, the amount has room for all nine digits the
    // number input takes, with its sign.
    Label1 = NewLabel(this, "Label1", YenAmount(1000), QRect(270, 75, 276, 45));
    Label1->setFont(PixelFont(37));
    Label1->setAlignment(Qt::AlignCenter);

    Label2 = NewLabel(this, "Label2", QStringLiteral("請求金額"), QRect(191, 88, 0, 0));

    Label3 = NewLabel(this, "Label3", QStringLiteral("Please let me scan the barcode of the smartphone."),
                      QRect(96, 180, 449, 19));
    Label3->setFont(PixelFont(13));
    Label3->setAlignment(Qt::AlignCenter);

    lblBarcode = NewLabel(this, "lblBarcode", QStringLiteral("会員コード"), QRect(184, 523, 0, 0));
    lblBarcode->setFont(PixelFont(16, true));
    lblBarcode->adjustSize();
    // Fields are read out by the label beside them, as Qt's own forms do.
    lblBarcode->setBuddy(edtBarcode);

    btnExec = new QPushButton(QStringLiteral("実行"), this);
    btnExec->setObjectName(QStringLiteral("btnExec"));
    btnExec->move(455, 550);
    btnExec->setFocusPolicy(Qt::NoFocus);
    btnExec->setAutoDefault(false);
    btnExec->hide();
    connect(btnExec, &QPushButton::clicked, this, [this] { btnExecClick(); });

    btn2 = NewPlButton(this, QStringLiteral("btn2"), QStringLiteral("閉じる"));
    btn2->setGeometry(8, 393, 98, 42);
    btn2->setFocusPolicy(Qt::NoFocus);
    OnButtonClick(btn2, this, [this] { btn2Click(); });

    btn1 = NewPlButton(this, QStringLiteral("btn1"), QStringLiteral("閉じる"));
    btn1->setGeometry(273, 393, 98, 42);
    btn1->setFocusPolicy(Qt::NoFocus);
    btn1->hide();
    OnButtonClick(btn1, this, [this] { btn1Click(); });

    btn3 = new QPushButton(QStringLiteral("一部支払"), this);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn3->setGeometry(536, 393, 100, 42);
    btn3->setAutoDefault(false);
    connect(btn3, &QPushButton::clicked, this, [this] { btn3Click(); });

    chk1 = new QCheckBox(this);
    chk1->setObjectName(QStringLiteral("chk1"));
    chk1->setGeometry(210, 353, 224, 17);
    chk1->hide();
    connect(chk1, &QCheckBox::toggled, this, [this] { chk1Click(); });

    plb1 = NewPlButton(this, QStringLiteral("plb1"), QString());
    plb1->setGeometry(503, 148, 85, 42);
    SetButtonPicture(plb1, KeyboardMarkPicture());
    plb1->Image()->SetHorzCenter(true);
    plb1->Image()->SetTransParent(true);
    // A picture alone says nothing to a screen reader.
    plb1->setAccessibleName(QStringLiteral("タッチキーボード"));
    plb1->setFocusPolicy(Qt::NoFocus);
    plb1->hide();
    OnButtonClick(plb1, this, [this] { plb1Click(); });

    dtp1 = new QDateEdit(this);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp1->setGeometry(174, 163, 139, 29);
    dtp1->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    dtp1->setCalendarPopup(true);
    dtp1->hide();

    ned1 = new QLineEdit(this);
    ned1->setObjectName(QStringLiteral("ned1"));
    ned1->setGeometry(342, 163, 137, 29);
    ned1->setAlignment(Qt::AlignRight);
    ned1->hide();

    // The captions sit above their fields, not on them.
    lbl1 = NewLabel(this, "lbl1", QStringLiteral("伝票日付"), QRect(207, 134, 0, 0));
    lbl1->hide();
    lbl2 = NewLabel(this, "lbl2", QStringLiteral("伝票番号"), QRect(378, 134, 0, 0));
    lbl2->hide();
    lbl1->setBuddy(dtp1);
    lbl2->setBuddy(ned1);

    img1 = NewLabel(this, "img1", QString(), QRect(23, 16, 80, 80));
    img1->setScaledContents(true);
    img1->setPixmap(QPixmap::fromImage(DialogLogoPicture()));
    img2 = NewLabel(this, "img2", QString(), QRect(279, 224, 87, 87));
    img2->setScaledContents(true);
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("Image%1").arg(i + 1);
        Image[i] = NewLabel(this, name.toLatin1().constData(), QString(),
                            QRect(60 * (i % 10), i < 10 ? 210 : 270, 60, 60));
        Image[i]->setScaledContents(true);
        Image[i]->hide();
    }

    BlinkLabel1 = NewBlinkLabel(this, QStringLiteral("BlinkLabel1"), QStringLiteral("デモモード"));
    BlinkLabel1->setFont(PixelFont(21, true));
    // A size of its own: fitted to the text alone, the shadow would be cut.
    BlinkLabel1->SetAutoSize(false);
    BlinkLabel1->setGeometry(266, 16, 112, 33);
    SetBlinkFontColour(BlinkLabel1, Qt::red);
    BlinkLabel1->hide();

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(40, 120, 563, 1);
    Panel1->setAutoFillBackground(true);
    QPalette silver = Panel1->palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    Panel1->setPalette(silver);

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setInterval(2000);
    connect(tmr1, &QTimer::timeout, this, [this] { tmr1Timer(); });

    tmr3 = new QTimer(this);
    tmr3->setObjectName(QStringLiteral("tmr3"));
    tmr3->setInterval(10);
    connect(tmr3, &QTimer::timeout, this, [this] { tmr3Timer(); });

    // The form sees every key first, whichever of its controls has the focus.
    qApp->installEventFilter(this);
}

TfrmVelumo::~TfrmVelumo()
{
    // From here on no display command is acted on, and the local server goes
    // early so that none of its connection threads is left waiting for us.
    closed_ = true;
    platform::ReleaseSynchronizeFor(this);
    qApp->removeEventFilter(this);
    tmr1->stop();
    tmr3->stop();
    // Stopping the server serves the calls that wait for this thread: the
    // sequence and the display's worker are told first that nothing of
    // theirs may run any more, or the step they queued would go out now.
    if (DisplayRequest)
        DisplayRequest->Terminate();
    if (RequestManager)
        RequestManager->Terminate();
    if (HttpServer)
        HttpServer->Stop();

    delete ServiceCheckBox;
    ServiceCheckBox = nullptr;

    delete frmConfirm;
    frmConfirm = nullptr;

    if (DisplayRequest) {
        DisplayRequest->Terminate();
        delete DisplayRequest;
        DisplayRequest = nullptr;
    }
    if (RequestManager) {
        RequestManager->Terminate();
        delete RequestManager;
        RequestManager = nullptr;
    }
    if (Log) {
        WriteLog(QStringLiteral("◆◇ Velumo\u3000終了 ◇◆"), LogInfo);
        delete Log;
        Log = nullptr;
    }
    delete SettingsFile;
    SettingsFile = nullptr;
    if (HttpServer) {
        delete HttpServer;
        HttpServer = nullptr;
    }
    delete RetryDialog;
    RetryDialog = nullptr;
}

void TfrmVelumo::WriteLog(const QString& text, int level)
{
    if (Log)
        Log->Write(text, level);
}

void TfrmVelumo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    inShowEvent_ = true;
    FormShow();
    inShowEvent_ = false;
}

void TfrmVelumo::FormShow()
{
    NotifyCustomerDisplay();
    if (HttpServer) {
        HttpServer->TargetWindow = this;
        HttpServer->Start();
    }
}

void TfrmVelumo::CloseDialog()
{
    if (closed_)
        return;
    // A captured payment or a done refund is never closed away as if nothing had happened.
    if (SettleCompletedJob())
        return;
    NoteRefundOfUnknownOutcome();
    closed_ = true;
    tmr1->stop();
    tmr3->stop();
    // The display's commands that wait for this thread are answered without
    // being served, and later ones are refused: none acts on a closed dialog.
    platform::ReleaseSynchronizeFor(this);
    // The modal loop is not running yet while the dialog is being shown;
    // ending it then would leave the loop waiting for ever.
    if (inShowEvent_) {
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
        return;
    }
    done(QDialog::Rejected);
}

void TfrmVelumo::closeEvent(QCloseEvent* event)
{
    // The window has no close box; a close request from the window system
    // (Alt+F4 on most desktops) must not end a payment behind the operator's back.
    event->ignore();
}

bool TfrmVelumo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtBarcode && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Coming back to the window is no new entry into the field; the
        // first focus of a freshly shown dialog is.
        if (!stageEntered_ || (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)) {
            stageEntered_ = true;
            edtBarcodeEnter();
        }
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        keyInFlight_ = nullptr;
        return false;
    }
    if (event->type() != QEvent::KeyPress || closed_)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    // A key the focused control does not take travels on to its parents; the
    // form acts on it once, where it first arrived (the handling may move the
    // focus, so the focus cannot tell the first stop).
    if (event == keyInFlight_ && keyReceiver_ && widget->isAncestorOf(keyReceiver_))
        return false;
    keyInFlight_ = event;
    keyReceiver_ = widget;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    return FormKeyDown(keyEvent->key(), keyEvent->modifiers());
}

bool TfrmVelumo::AwaitingAnswer() const
{
    // The confirmation screen is the one sub-dialog the display answers
    // itself; any other window on top is waiting for the operator.
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != this && modal != frmConfirm;
}

void TfrmVelumo::OnDisplayCommand(const QString& cmd)
{
    if (closed_)
        return;
    if (cmd != QLatin1String("return") && cmd != QLatin1String("pay"))
        return;
    // A command served inside an open question would open a second one on
    // top of it (answering both books the sale twice), or act behind the
    // operator's back on a dialog that is waiting for them.
    if (AwaitingAnswer()) {
        WriteLog(QStringLiteral("応答待ちのため客面表示のコマンドを無視しました：") + cmd, LogWarning);
        return;
    }
    if (cmd == QLatin1String("return")) {
        if (Stage == 0 || Stage == 1) {
            // The customer's "back" closes the dialog as its close button
            // does; in the refund layout the other button starts the refund.
            // Its closing notice is the one thing the command silences, and
            // it is shown (or not) before the handler returns.
            RemoteCommand = true;
            if (chk1->isChecked() || Amount < 0)
                btn1Click();
            else
                btn2Click();
            RemoteCommand = false;
        } else if (Stage == 2 && DispConfirm && frmConfirm) {
            // The confirmation ends once this returns; btnExecClick shows
            // (and here drops) the closing notice, then clears the flag.
            RemoteCommand = true;
            frmConfirm->RemoteCancel();
        }
    } else if (cmd == QLatin1String("pay")) {
        if ((Stage == 0 || Stage == 1) && chk1->isChecked() && ButtonCaption(btn2) == QStringLiteral("実行"))
            btn2Click();
        else if (DispConfirm && frmConfirm)
            frmConfirm->RemoteExecute();
    }
}

void TfrmVelumo::SetNoticeColour(const QColor& colour)
{
    SetFontColour(lblNotice, colour);
}
