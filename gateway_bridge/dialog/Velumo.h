// The payment dialog: one instance serves one pass of a payment or refund, or
// one communication test. Its fields are the shared state of a call: the
// gateway sequence, the sub-dialogs, the local server and the result handling
// reach them through the library-wide pointer frmVelumo.
#pragma once

#include "shared/PaymentResult.h"
#include "shared/VelumoExports.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QFrame;

namespace platform {
class IniFile;
}

class LogOutPut;
class HttpServer;
class HttpRequest;
class RequestManager;
class TfrmConfirmRetry;
class TfrmServiceCheckNow;
class TplButton;
class TBlinkLabel;

// Operation of a dialog (and of its gateway sequence).
enum VelumoOperation { OperationServiceCheck = 0, OperationPayment = 1, OperationRefund = 2 };

// Log levels of the ring log.
enum VelumoLogLevel { LogInfo = 0, LogWarning = 1, LogError = 2 };

class TfrmVelumo : public QDialog {
    Q_OBJECT

public:
    // owner: the window the dialog belongs to (none: a top-level dialog).
    TfrmVelumo(QWidget* owner, bool training, bool serviceCheck, int walletIndex);
    ~TfrmVelumo() override;

    // Controls (objectNames as the field names).
    QLabel* lblNotice = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblBarcode = nullptr;
    QLineEdit* edtBarcode = nullptr;
    QPushButton* btnExec = nullptr;
    TplButton* btn2 = nullptr;
    TplButton* btn1 = nullptr;
    QPushButton* btn3 = nullptr;
    QCheckBox* chk1 = nullptr;
    TplButton* plb1 = nullptr;
    QDateEdit* dtp1 = nullptr;
    QLineEdit* ned1 = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QLabel* img1 = nullptr;
    QLabel* img2 = nullptr;
    QLabel* Image[20] = {}; // Image1 .. Image20
    TBlinkLabel* BlinkLabel1 = nullptr;
    QFrame* Panel1 = nullptr;
    QTimer* tmr1 = nullptr;
    QTimer* tmr3 = nullptr;

    // Fields.
    QString CurrentDir;
    int PollInterval = 0;
    QString RefundedSlipDate;
    QString RefundedSlipNo;
    bool ServiceCheckMode = false;
    QString JournalTable;
    int Operation = OperationPayment;
    TfrmServiceCheckNow* ServiceCheckBox = nullptr;
    bool SettingsOk = false;
    LogOutPut* Log = nullptr;
    int32_t OriginalAmount = 0;
    int32_t Amount = 0;
    int32_t DisplayFlag = 0;
    bool Training = false;
    bool IsProduction = false;
    const char* StaffName = nullptr; // caller's code page 932 text, alive for the call
    QString SlipOrTransNo;
    bool Demo = false;
    int32_t LocalServerPort = 0;
    QString MerchantId;
    QString TerminalKey;
    QString TerminalPassword;
    QString RefundPassCode;
    int32_t SlipSearchState = 0;
    QString LoginURL;
    QString SettlementURL;
    platform::IniFile* SettingsFile = nullptr;
    bool IsPosHost = false;
    bool StopAllowed = false;
    ::PaymentResult PaymentResult = PaymentResultInitial();
    HttpRequest* DisplayRequest = nullptr;
    ::RequestManager* RequestManager = nullptr;
    ::HttpServer* HttpServer = nullptr;
    int32_t Stage = 0;
    QString transId;
    QString serviceId;
    TfrmConfirmRetry* RetryDialog = nullptr;
    bool RemoteCommand = false;
    int32_t WalletIndex = 0;
    int32_t DemoSettlement = 0;
    bool DispConfirm = false;
    // The hidden code that switches to recording without the gateway.
    QString NoCoordinationCode;

    // Writes one ring-log record (the text is converted to code page 932).
    void WriteLog(const QString& text, int level = LogInfo);

    // Result side.
    void OnGatewayResult(const QString& text);
    void ShowGatewayError(QString code, const QString& message);
    void ShowNotice(const QString& text, bool noRetry, bool hint);
    void StartServiceCheck();

    // Customer display: shows the amount and posts it to the display program.
    void NotifyCustomerDisplay();
    // A command of the customer display ("return", "pay"), delivered on the
    // dialog's thread by the local server.
    void OnDisplayCommand(const QString& cmd);

    // Refund slip lookups.
    void SearchRefundSlip();
    bool FindSlipByTransNo(const QString& transNo);

    // Operator input (also pressed by the customer display and the lookups).
    void btnExecClick();
    void btn2Click();
    void btn1Click();
    void btn3Click();
    void chk1Click();
    void plb1Click();
    void SetStage(int n);

    // Ends the modal loop the way the form's Close does; once is enough.
    void CloseDialog();
    // The dialog has been closed (or is being destroyed). Every wait on the
    // dialog's thread may close it, by a display command, a timer or a reply:
    // code that resumes after one looks here first, and does nothing more in
    // a closed dialog (no step to the gateway, no window, no setting).
    bool IsClosed() const { return closed_.load(); }

    static QString GetVersionString(const QString& fileName, const QString& languageKey);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    void SetupWallet();
    void LoadSettings();
    void FormShow();
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void edtBarcodeEnter();
    bool CheckScannedCode();
    void tmr1Timer();
    void tmr3Timer();
    void SwapButtonLefts();
    void SetNoticeColour(const QColor& colour);
    // Hands a payment the gateway has captured, or a refund it has done, to
    // the result handling when the dialog would otherwise end without it;
    // false when there is none.
    bool SettleCompletedJob();
    // A refund whose cancel may have reached the gateway without the dialog
    // seeing how it ended: its record names the sale, its amount stays unsettled.
    void NoteRefundOfUnknownOutcome();
    // The transaction a refund gives the money back for.
    QString RefundedTransId() const;
    // True while the operator has a question or notice of this dialog to answer.
    bool AwaitingAnswer() const;

    // Read by the local server's connection threads too.
    std::atomic<bool> closed_{false};
    // OnGatewayResult has run: the outcome of this dialog is decided.
    bool resultHandled_ = false;
    bool shownOnce_ = false;
    bool inShowEvent_ = false;
    bool stageEntered_ = false;
    const QEvent* keyInFlight_ = nullptr;
    QPointer<QWidget> keyReceiver_;
};

// The one live payment dialog (null between calls). Exported as a data symbol.
extern "C" VELUMO_EXPORT TfrmVelumo* _frmVelumo;
extern TfrmVelumo*& frmVelumo;
