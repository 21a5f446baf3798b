// The library's entry points for payments, refunds and the communication
// test. Each call runs its dialog on the caller's thread and leaves nothing
// of the library behind when it returns, so the host may unload it at once.
#include "dialogs/ConfirmRetry.h"
#include "EntryChecks.h"
#include "dialog/Velumo.h"
#include "wallets/WalletTable.h"
#include "platform/ApplicationScope.h"
#include "platform/Text.h"

#include <QApplication>
#include <QThread>

#include "shared/VelumoExports.h"

#include <memory>

// Form pointers of the export table that no host uses; the library keeps
// these dialogs as locals or fields, so they stay null.
extern "C" {
VELUMO_EXPORT void* _frmConfirmDiff = nullptr;
VELUMO_EXPORT void* _frmConfirmRetry = nullptr;
VELUMO_EXPORT void* _frmNumInput = nullptr;
VELUMO_EXPORT void* _frmSearchSlip = nullptr;
}

namespace {

constexpr int kMaxPasses = 5;

// Widgets need a QApplication and its thread; a call from anywhere else is
// refused rather than allowed to crash the host.
bool CanShowDialogs()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// `result` always holds what the call would return if it ended now, so that
// even an unexpected failure never reports a settled payment as unsettled.
void RunPayment(PaymentResult& result, int32_t amount, int32_t displayFlag, bool training, const char* staffName,
                const char* slipOrTransNo, int32_t walletIndex)
{
    PaymentResult working = PaymentResultInitial();
    // A wallet outside the table has no row to show; its refusal borrows the
    // neutral "other wallets" row, and the call never gets past the refusal.
    const bool knownWallet = IsKnownWallet(walletIndex);
    const int32_t shownWallet = knownWallet ? walletIndex : OtherWalletIndex;

    const QString transNo = platform::Text::FromCp932(slipOrTransNo);
    const int32_t callAmount = amount;
    int32_t currentAmount = amount;
    int passes = 0;
    std::unique_ptr<TfrmVelumo> dialog;
    bool refused = false;

    for (;;) {
        working.amount = PAYMENT_RESULT_NOT_SETTLED;
        working.recordId = PAYMENT_RESULT_NO_RECORD;
        result = working;

        dialog = std::make_unique<TfrmVelumo>(nullptr, training, false, shownWallet);
        frmVelumo = dialog.get();

        const QString refusal = RefusalText(currentAmount, transNo, dialog->Demo, walletIndex);
        if (!refusal.isEmpty()) {
            if (!knownWallet && refusal == WalletUnavailableText())
                dialog->WriteLog(refusal + QStringLiteral("(ウォレット番号：") + QString::number(walletIndex)
                                     + u')',
                                 LogWarning);
            dialog->ShowNotice(refusal, true, false);
            refused = true;
            break;
        }

        dialog->Amount = currentAmount;
        dialog->OriginalAmount = callAmount;
        dialog->DisplayFlag = displayFlag;
        dialog->StaffName = staffName;
        dialog->SlipOrTransNo = transNo;
        dialog->PaymentResult = working;

        if (!dialog->SettingsOk)
            break;

        dialog->exec();
        result = dialog->PaymentResult;
        currentAmount = dialog->Amount;

        if (!dialog->RetryDialog->RetryRequested)
            break;
        if (++passes >= kMaxPasses)
            break;
        working = dialog->PaymentResult;
        dialog.reset();
        frmVelumo = nullptr;
    }

    if (!refused)
        result = dialog->PaymentResult;
    dialog.reset();
    frmVelumo = nullptr;
}

void RunServiceCheck()
{
    auto dialog = std::make_unique<TfrmVelumo>(nullptr, false, true, 0);
    frmVelumo = dialog.get();
    dialog->PaymentResult.amount = PAYMENT_RESULT_NOT_SETTLED;
    dialog->PaymentResult.recordId = PAYMENT_RESULT_NO_RECORD;
    if (dialog->SettingsOk)
        dialog->StartServiceCheck();
    dialog.reset();
    frmVelumo = nullptr;
}

} // namespace

extern "C" VELUMO_EXPORT PaymentResult ShowDllVelumo(int32_t amount, int32_t displayFlag, bool training,
                                                     const char* staffName, const char* slipOrTransNo,
                                                     int32_t walletIndex)
{
    PaymentResult result = PaymentResultInitial();
    platform::ApplicationScope application;
    if (!CanShowDialogs())
        return result;
    try {
        RunPayment(result, amount, displayFlag, training, staffName, slipOrTransNo, walletIndex);
    } catch (...) {
        // Nothing crosses the boundary as an exception; the dialog was
        // released while unwinding.
        frmVelumo = nullptr;
    }
    return result;
}

extern "C" VELUMO_EXPORT void ShowDllServiseCheck(void)
{
    platform::ApplicationScope application;
    if (!CanShowDialogs())
        return;
    try {
        RunServiceCheck();
    } catch (...) {
        frmVelumo = nullptr;
    }
}
