#include "crypto/Tf_1_4.h"

#include "crypto/CoinvaneLibrary.h"
#include "crypto/NoticeBrowser.h"
#include "crypto/QrBitmap.h"

#include "amount/AmountText.h"
#include "app/MenuProgram.h"
#include "amount/PaymentLibraryCall.h"
#include "menu/Tf_0.h"
#include "display/Tf_4_1.h"
#include "receipts/ReceiptPrinter.h"
#include "style/EnterPresses.h"
#include "style/ScreenStyle.h"

#include "platform/DateFormat.h"
#include "platform/Thread.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <thread>

namespace {

const QString kQrCodeFailed = QStringLiteral("QRコードの取得に失敗またはキャンセルしました。");

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& where)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 16px;"));
    label->setGeometry(where);
    return label;
}

void SleepFor(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

Tf_1_4::Tf_1_4(MenuProgram& program)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
    , program_(program)
    , pollSleep_(SleepFor)
{
    setObjectName(QStringLiteral("f_1_4"));
    setWindowTitle(QStringLiteral("Tazuna"));
    setFixedSize(351, 585);
    ScreenStyle::Apply(this);

    WebBrowser1 = new NoticeBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setAccessibleName(QStringLiteral("支払いに関する注意事項"));
    WebBrowser1->setGeometry(16, 16, 313, 209);

    imgQrCode = new QLabel(this);
    imgQrCode->setObjectName(QStringLiteral("imgQrCode"));
    imgQrCode->setAccessibleName(QStringLiteral("QRコード"));
    imgQrCode->setAlignment(Qt::AlignCenter);
    imgQrCode->setGeometry(96, 232, 150, 150);

    lblQrcode = MakeLabel(this, "lblQrcode", QString(), QRect(32, 384, 289, 25));
    lblYen = MakeLabel(this, "lblYen", QStringLiteral("￥"), QRect(32, 408, 289, 25));
    lblBtc = MakeLabel(this, "lblBtc", QStringLiteral("BTC："), QRect(32, 432, 289, 25));
    lblRemainsTime = MakeLabel(this, "lblRemainsTime", QStringLiteral("分　秒以内に決済してください。"), QRect(32, 456, 289, 25));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("状態"));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setGeometry(32, 480, 289, 41);
    // One status line a row, in a size at which the longest of them fits the
    // narrow box whole: wrapped, a line's start would scroll out of sight. No
    // scroll bars: in a box this small they would take the room of the text;
    // the box follows its last line, which tells the outcome.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setStyleSheet(QStringLiteral("font-size: 11px;"));

    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter on the screen presses its one button, as in a dialog.
    btnCancel->setAutoDefault(true);
    btnCancel->setGeometry(48, 528, 257, 41);
    connect(btnCancel, &QPushButton::clicked, this, &Tf_1_4::btnCancelClick);
    setFocusProxy(btnCancel);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Tf_1_4::Timer1Timer);
    EnterPressesButtons(this);

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

Tf_1_4::~Tf_1_4()
{
    // Nothing more may reach this screen; a worker's settlement still reaches
    // the store.
    closing_ = true;
    paycheckWorker = nullptr;
    EndWorkers();
}

void Tf_1_4::SetWorkerEndWait(std::chrono::milliseconds wait)
{
    workerEndWait_ = wait;
}

void Tf_1_4::SetPollSleep(Tf_bitcoin_paycheck::SleepFunction sleep)
{
    pollSleep_ = sleep ? std::move(sleep) : Tf_bitcoin_paycheck::SleepFunction(SleepFor);
}

QString Tf_1_4::FormatYen(std::int32_t amount)
{
    return FormatThousands(amount);
}

void Tf_1_4::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void Tf_1_4::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void Tf_1_4::AddMemoLine(const QString& line)
{
    Memo1->appendPlainText(line);
}

void Tf_1_4::SetQrPicture(const QImage& picture)
{
    qrPicture_ = picture;
    if (picture.isNull()) {
        imgQrCode->clear();
        return;
    }
    // Sharp module edges: a smoothed code is harder for a phone to read.
    imgQrCode->setPixmap(QPixmap::fromImage(
        picture.scaled(imgQrCode->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void Tf_1_4::ClearPreviousPayment()
{
    // An earlier payment's code must never be shown with a new one's failure:
    // a customer could pay it with nobody watching for the payment.
    Timer1->stop();
    SetQrPicture(QImage());
    WebBrowser1->clear();
    lblQrcode->clear();
    lblYen->setText(QStringLiteral("￥"));
    lblBtc->setText(QStringLiteral("BTC："));
    lblRemainsTime->setText(QStringLiteral("分　秒以内に決済してください。"));
}

void Tf_1_4::FormShow()
{
    // A new payment: an earlier one's worker, cancelled or still polling, no
    // longer speaks for this screen, even when this showing stops early. Its
    // code leaves the customer display now, since its end will not be shown.
    if (paycheckWorker) {
        paycheckWorker = nullptr;
        if (Tf_4_1* display = program_.f_0->CustomerDisplay())
            display->ShowResultMessage(QStringLiteral("決済が完了しませんでした"));
    }
    btnCancel->setText(QStringLiteral("キャンセル"));
    btnCancel->setFocus();
    Memo1->clear();
    ClearPreviousPayment();

    if (!cryptoLibrary.Load(CoinvanePath(program_.ProgramFolder()))) {
        qWarning("crypto library not loaded: %s", qPrintable(cryptoLibrary.ErrorText()));
        AddMemoLine(kLibraryNotLoadedMessage);
        return;
    }

    const auto getNotice = cryptoLibrary.SymbolAs<ShowDllCCGetNoticeFn>(kGetNoticeEntry);
    if (!getNotice) {
        AddMemoLine(kEntryPointMissingMessage);
        return;
    }
    char16_t noticeBuffer[kNoticeUnits] = {};
    getNotice(noticeBuffer, 0, u"ja-jp", 0);
    const QString notice = SmallBodyNotice(FieldText(noticeBuffer));
    WebBrowser1->LoadNotice(notice);

    const auto getQrCode = cryptoLibrary.SymbolAs<ShowDllCCGetQRCodeFn>(kGetQrCodeEntry);
    if (!getQrCode) {
        AddMemoLine(kEntryPointMissingMessage);
        return;
    }
    QrCodeResult qr{};
    // A library that leaves the record unfilled must read as a failure.
    qr.qrStatus = -1;
    getQrCode(&qr, 0, yenAmount, Utf16(staffText), 0);
    const QString payload = FieldText(qr.payload);
    const QString paymentId = FieldText(qr.paymentId);
    if (qr.qrStatus == -1 || payload.isEmpty() || paymentId.isEmpty()) {
        AddMemoLine(kQrCodeFailed);
        return;
    }

    const QString btcAmount = FieldText(qr.btcAmount);
    lblBtc->setText(btcAmount + QStringLiteral("btc"));
    lblYen->setText(FormatYen(yenAmount) + QStringLiteral("円"));
    lblQrcode->clear();
    remainingSeconds = qr.timeLimit;

    const auto closeFdManager = cryptoLibrary.SymbolAs<ShowDllCloseFDManagerFn>(kCloseFdManagerEntry);
    if (!closeFdManager) {
        AddMemoLine(kEntryPointMissingMessage);
        return;
    }
    closeFdManager();
    cryptoLibrary.Unload();

    const QImage picture = DrawQrCode(payload);
    if (picture.isNull()) {
        AddMemoLine(kQrCodeFailed);
        return;
    }
    QString error;
    if (SaveQrBitmap(picture, program_.ProgramFolder(), platform::Now(), &error).isEmpty())
        qWarning("QR bitmap not kept: %s", qPrintable(error));
    SetQrPicture(picture.copy());

    StartCountdown();

    if (Tf_4_1* display = program_.f_0->CustomerDisplay()) {
        display->ShowPayment(notice, picture, yenAmount, btcAmount);
        display->StartCountdown(remainingSeconds);
    }

    Tf_bitcoin_paycheck::Payment payment;
    payment.yenAmount = yenAmount;
    payment.qrStatus = qr.qrStatus;
    payment.paymentId = paymentId;
    payment.staffText = staffText;
    payment.flag1 = 1;
    payment.flag2 = 0;
    StartWorker(payment);
}

void Tf_1_4::StartWorker(const Tf_bitcoin_paycheck::Payment& payment)
{
    workers_.push_back(std::make_unique<Tf_bitcoin_paycheck>(program_, *this, payment, pollSleep_));
    paycheckWorker = workers_.back().get();
    paycheckWorker->Start();
}

void Tf_1_4::ShowRemainingTime()
{
    lblRemainsTime->setText(QString::number(remainingSeconds / 60) + QStringLiteral("分")
        + QString::number(remainingSeconds % 60) + QStringLiteral("秒以内に決済してください"));
}

void Tf_1_4::StartCountdown()
{
    ShowRemainingTime();
    Timer1->start();
}

void Tf_1_4::Timer1Timer()
{
    --remainingSeconds;
    if (remainingSeconds <= 0) {
        // Only the screen knows the limit; the worker goes on asking the
        // exchange, which has the last word.
        lblRemainsTime->setText(QStringLiteral("QRコードの期限が切れました。"));
        SetQrPicture(QImage());
        lblQrcode->clear();
        return;
    }
    ShowRemainingTime();
}

void Tf_1_4::btnCancelClick()
{
    if (paycheckWorker)
        paycheckWorker->Terminate();
    close();
}

void Tf_1_4::FormClose()
{
    // Held here only after an early stop of FormShow.
    cryptoLibrary.Unload();
}

void Tf_1_4::AddStatusLine(const Tf_bitcoin_paycheck* worker, const QString& line)
{
    if (worker && worker == paycheckWorker)
        AddMemoLine(line);
}

void Tf_1_4::ReplaceStatusLines(const Tf_bitcoin_paycheck* worker, const QString& line)
{
    if (!worker || worker != paycheckWorker)
        return;
    Memo1->clear();
    AddMemoLine(line);
}

void Tf_1_4::OnPaycheckTerminate(Tf_bitcoin_paycheck* worker)
{
    // Closing: the destructor deletes the worker itself; the menu is going.
    if (closing_)
        return;
    // The worker is still inside its run; it is deleted once it has left it.
    QMetaObject::invokeMethod(this, [this, worker] { DeleteWorker(worker); }, Qt::QueuedConnection);

    // Decided by the line the polling ended with: a line added after it (a
    // missing close entry point) must not turn a settled payment into an
    // unfinished one.
    const QString outcome = worker->FinalStatusLine();
    const bool settled = outcome == Tf_bitcoin_paycheck::kSettledLine;
    if (worker != paycheckWorker) {
        // An earlier payment that settled after all (recorded by its worker)
        // while another is on screen: the cashier must hear of it, named by
        // its amount so that it is not taken for the payment on screen.
        if (settled)
            program_.f_0->ShowPopupMessage(WithReceiptNote(QStringLiteral("前の決済（") + FormatYen(worker->YenAmount())
                + QStringLiteral("円）が完了しました。"), worker->ReceiptFailed()));
        return;
    }

    paycheckWorker = nullptr;
    btnCancel->setText(QStringLiteral("完了"));
    Tf_4_1* display = program_.f_0->CustomerDisplay();
    if (settled) {
        if (display)
            display->ShowResultMessage(QStringLiteral("決済が完了しました"));
        close();
        program_.f_0->ShowPopupMessage(WithReceiptNote(QStringLiteral("決済が完了しました。"), worker->ReceiptFailed()));
    } else if (outcome == Tf_bitcoin_paycheck::kExpiredLine) {
        if (display)
            display->ShowResultMessage(QStringLiteral("QRコードの期限切れです"));
        close();
    } else if (display) {
        display->ShowResultMessage(QStringLiteral("決済が完了しませんでした"));
    }
    Timer1->stop();
}

void Tf_1_4::DeleteWorker(Tf_bitcoin_paycheck* worker)
{
    const auto found = std::find_if(workers_.begin(), workers_.end(), [worker](const auto& w) { return w.get() == worker; });
    if (found == workers_.end())
        return;
    std::unique_ptr<Tf_bitcoin_paycheck> ending = std::move(*found);
    workers_.erase(found);
    if (paycheckWorker == worker)
        paycheckWorker = nullptr;
    // Joins a worker that has already reported its end: at most a moment.
    ending.reset();
}

void Tf_1_4::EndWorkers()
{
    for (const auto& worker : workers_)
        worker->Terminate();
    // Served meanwhile: the synchronised calls the workers still make, so
    // a settlement reported by the poll under way is written.
    const QDeadlineTimer deadline(workerEndWait_);
    platform::WaitServingSynchronize([&] {
        return deadline.hasExpired()
            || std::all_of(workers_.begin(), workers_.end(), [](const auto& w) { return w->Finished(); });
    });
    for (auto& worker : workers_) {
        if (worker->Finished()) {
            worker.reset();
        } else {
            // Stuck inside the library: deleting it would wait for ever. It
            // is left to finish on its own, with nothing of the program to
            // reach; what it settles after this goes to the log.
            qWarning("crypto status worker still in the library at exit; left running");
            worker.release()->Abandon();
        }
    }
    workers_.clear();
}
