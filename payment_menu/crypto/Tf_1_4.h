// The crypto-currency payment screen: the exchange's payment notes, the QR
// code for the customer's wallet app, the amounts and the time left to pay,
// mirrored on the customer display; a worker polls the payment's status
// until it is settled, expires or fails.
//
// The menu never offers this path (its settings keep the crypto buttons
// off); the amount entry hands over to it for the crypto kind.
#pragma once

#include "crypto/Tf_bitcoin_paycheck.h"

#include "platform/DynamicLibrary.h"

#include <QImage>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class MenuProgram;
class NoticeBrowser;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class Tf_1_4 : public QWidget {
    Q_OBJECT
public:
    explicit Tf_1_4(MenuProgram& program);
    // Stops the workers still polling and waits a bounded time for them to
    // leave their loop (a settlement they report is still written); one still
    // inside the library then is left behind to end on its own.
    ~Tf_1_4() override;

    // Set by the amount entry before it shows the screen.
    std::int32_t yenAmount = 0;
    QString staffText;

    int remainingSeconds = 0;
    // The worker of the payment on screen, or none.
    Tf_bitcoin_paycheck* paycheckWorker = nullptr;

    // The pause between polls of the workers started from now on.
    void SetPollSleep(Tf_bitcoin_paycheck::SleepFunction sleep);
    // How long closing the program waits for a worker to stop, by default.
    static constexpr std::chrono::seconds kWorkerEndWait{15};
    void SetWorkerEndWait(std::chrono::milliseconds wait);

    // The amount with thousands separators; empty when it cannot be formatted.
    static QString FormatYen(std::int32_t amount);

    // Workers not yet ended and deleted (the current one and cancelled ones).
    int LiveWorkers() const { return static_cast<int>(workers_.size()); }

    // The QR picture on the screen (null when none is shown).
    QImage QrPicture() const { return qrPicture_; }

    // From the worker, on the UI thread. A worker that no longer belongs to
    // the payment on screen (an earlier one) does not write to it.
    void AddStatusLine(const Tf_bitcoin_paycheck* worker, const QString& line);
    void ReplaceStatusLines(const Tf_bitcoin_paycheck* worker, const QString& line);
    void OnPaycheckTerminate(Tf_bitcoin_paycheck* worker);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void StartCountdown();
    void Timer1Timer();
    void btnCancelClick();
    void ShowRemainingTime();
    void SetQrPicture(const QImage& picture);
    void ClearPreviousPayment();
    void AddMemoLine(const QString& line);
    void StartWorker(const Tf_bitcoin_paycheck::Payment& payment);
    void DeleteWorker(Tf_bitcoin_paycheck* worker);
    void EndWorkers();

    MenuProgram& program_;
    // The screen's own handle of the crypto library; held from the library's
    // first call to its last one of FormShow.
    platform::DynamicLibrary cryptoLibrary;
    std::vector<std::unique_ptr<Tf_bitcoin_paycheck>> workers_;
    Tf_bitcoin_paycheck::SleepFunction pollSleep_;
    std::chrono::milliseconds workerEndWait_ = kWorkerEndWait;
    bool closing_ = false;
    QImage qrPicture_;

    NoticeBrowser* WebBrowser1 = nullptr;
    QLabel* imgQrCode = nullptr;
    QLabel* lblQrcode = nullptr;
    QLabel* lblYen = nullptr;
    QLabel* lblBtc = nullptr;
    QLabel* lblRemainsTime = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* Timer1 = nullptr;
};
