// The status worker of a crypto payment: polls the exchange through the
// crypto library until the payment is settled, expires or fails, records a
// settled payment, and tells the screen each step. It holds its own handle of
// the library for as long as it runs.
//
// It touches the screen only through its own synchronised calls into the UI
// thread (status lines, the termination handler) and hands the history row to
// the UI thread as well, so the store is never used from two threads at once.
// A worker that the closing program leaves behind gets none of those calls
// any more: it touches nothing but its own members and frees itself.
#pragma once

#include "platform/DynamicLibrary.h"
#include "platform/Thread.h"

#include <QString>

#include <cstdint>
#include <functional>

class MenuProgram;
class Tf_1_4;
struct PayCheckResult;

class Tf_bitcoin_paycheck : public platform::Thread {
public:
    // Blocks the worker for the pause between two polls.
    using SleepFunction = std::function<void(int milliseconds)>;

    // Milliseconds between a "waiting" reply and the next poll.
    static constexpr int kPollPause = 2000;

    struct Payment {
        std::int32_t yenAmount = 0;
        std::int32_t qrStatus = 0;
        QString paymentId;
        QString staffText;
        // Passed on to the library unchanged.
        std::uint8_t flag1 = 1;
        std::uint8_t flag2 = 0;
    };

    // Created stopped; Start() begins the polling.
    Tf_bitcoin_paycheck(MenuProgram& program, Tf_1_4& screen, const Payment& payment, SleepFunction sleep);
    ~Tf_bitcoin_paycheck() override;

    // The line the polling ended with (the payment's outcome): "決済完了",
    // "決済期限切れ", an error line, or a waiting line when it was stopped.
    // Read it once the worker has reported its end.
    const QString& FinalStatusLine() const { return finalStatusLine_; }
    std::int32_t YenAmount() const { return yenAmount; }
    // Whether the settled payment's receipt could not be written. Set and read
    // on the UI thread.
    bool ReceiptFailed() const { return receiptFailed_; }

    static const QString kSettledLine;
    static const QString kExpiredLine;

protected:
    void Execute() override;

private:
    void PollUntilFinal();
    // Sets statusLine for a final reply; false for a plain "still waiting".
    bool EvaluateReply(const PayCheckResult& result);
    void ShowStatusLine();
    void ShowWaitingDots();
    void RecordCryptoSettlement(const PayCheckResult& result);

    MenuProgram& program_;
    Tf_1_4& screen_;
    const std::int32_t yenAmount;
    const std::int32_t qrStatus;
    const QString paymentId;
    const QString staffText;
    const std::uint8_t flag1;
    const std::uint8_t flag2;
    QString statusLine;
    QString finalStatusLine_;
    bool receiptFailed_ = false;
    platform::DynamicLibrary libraryHandle;
    const QString libraryPath_;
    SleepFunction sleep_;
};
