#include "crypto/Tf_bitcoin_paycheck.h"

#include "crypto/CoinvaneLibrary.h"
#include "crypto/Tf_1_4.h"

#include "app/MenuProgram.h"
#include "amount/PaymentLibraryCall.h"
#include "amount/SettlementRecording.h"
#include "store/SettlementRow.h"
#include "store/Td_settlement.h"
#include "menu/Tf_0.h"

#include "platform/DateFormat.h"

namespace {

// How many full stops the next waiting line gets: 0 to 5 and round again,
// carried on from one payment to the next. Touched on the UI thread only.
int waitingDots = 0;

} // namespace

const QString Tf_bitcoin_paycheck::kSettledLine = QStringLiteral("決済完了");
const QString Tf_bitcoin_paycheck::kExpiredLine = QStringLiteral("決済期限切れ");

Tf_bitcoin_paycheck::Tf_bitcoin_paycheck(MenuProgram& program, Tf_1_4& screen, const Payment& payment, SleepFunction sleep)
    : program_(program)
    , screen_(screen)
    , yenAmount(payment.yenAmount)
    , qrStatus(payment.qrStatus)
    , paymentId(payment.paymentId)
    , staffText(payment.staffText)
    , flag1(payment.flag1)
    , flag2(payment.flag2)
    , libraryPath_(CoinvanePath(program.ProgramFolder()))
    , sleep_(std::move(sleep))
{
}

Tf_bitcoin_paycheck::~Tf_bitcoin_paycheck()
{
    Terminate();
    WaitFor();
    // libraryHandle goes with the members: the worker's own reference to the
    // library ends here.
}

void Tf_bitcoin_paycheck::Execute()
{
    PollUntilFinal();
    // The termination handler, on the UI thread; dropped once the screen has
    // left this worker behind (the program closed while it was polling).
    Synchronize([this] { screen_.OnPaycheckTerminate(this); });
}

void Tf_bitcoin_paycheck::PollUntilFinal()
{
    if (!libraryHandle.Load(libraryPath_)) {
        qWarning("crypto library not loaded: %s", qPrintable(libraryHandle.ErrorText()));
        statusLine = kLibraryNotLoadedMessage;
        finalStatusLine_ = statusLine;
        ShowStatusLine();
        return;
    }
    const auto payCheck = libraryHandle.SymbolAs<ShowDllPayCheckFn>(kPayCheckEntry);
    if (!payCheck) {
        statusLine = kEntryPointMissingMessage;
        finalStatusLine_ = statusLine;
        ShowStatusLine();
        return;
    }

    // A stop request is seen only between a poll and the next one: a poll
    // under way is still evaluated, so a settlement it reports is recorded.
    while (!Terminated()) {
        PayCheckResult result{};
        // A library that leaves the record unfilled must not look settled.
        result.resultCode = -1;
        payCheck(&result, 0, yenAmount, qrStatus, Utf16(paymentId), flag1, flag2);
        if (!EvaluateReply(result)) {
            ShowWaitingDots();
            sleep_(kPollPause);
            continue;
        }
        if (result.resultCode == pcSettled)
            RecordCryptoSettlement(result);
        ShowStatusLine();
        break;
    }
    finalStatusLine_ = statusLine;

    if (const auto close = libraryHandle.SymbolAs<ShowDllCloseFDManagerFn>(kCloseFdManagerEntry)) {
        close();
    } else {
        statusLine = kEntryPointMissingMessage;
        ShowStatusLine();
    }
}

bool Tf_bitcoin_paycheck::EvaluateReply(const PayCheckResult& result)
{
    switch (result.resultCode) {
    case pcSettled:
        statusLine = kSettledLine;
        return true;
    case pcWaiting:
        if (result.errorCount == 0) {
            statusLine = QStringLiteral("決済待ち");
            return false;
        }
        statusLine = QStringLiteral("決済完了（エラーあり）[") + QString::number(result.errorCount) + u']';
        return true;
    case pcExpired:
        statusLine = kExpiredLine;
        return true;
    case pcOtherError:
        statusLine = QStringLiteral("決済エラー[その他エラー]");
        return true;
    case pcStatusCountError:
        statusLine = QStringLiteral("決済エラー[支払確認ステータス数]");
        return true;
    default:
        statusLine = QStringLiteral("決済エラー[不明]");
        return true;
    }
}

void Tf_bitcoin_paycheck::ShowStatusLine()
{
    Synchronize([this] { screen_.AddStatusLine(this, statusLine); });
}

void Tf_bitcoin_paycheck::ShowWaitingDots()
{
    Synchronize([this] {
        const int dots = waitingDots;
        waitingDots = dots == 5 ? 0 : dots + 1;
        screen_.ReplaceStatusLines(this, statusLine + QString(dots, u'.'));
    });
}

void Tf_bitcoin_paycheck::RecordCryptoSettlement(const PayCheckResult& result)
{
    SettlementRow row{stBitcoin, QString(), paymentId, FieldText(result.amountYenText),
        FieldText(result.amountBaseText), FieldText(result.currencyRateText), ssPaid, staffText, QString(), false};
    // Written on the UI thread, which owns the store and the receipt's message
    // box. A payment settled while the program closes is still written, as
    // long as the screen waits for this worker; once it has left the worker
    // behind, the program may be gone and only the log is left.
    const bool ran = Synchronize([this, &row] {
        row.date = platform::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), platform::Now());
        receiptFailed_ = RecordSettlementOrTell(program_.f_0, *program_.d_settlement, row).receiptFailed;
    });
    if (!ran)
        qWarning("settled crypto payment not recorded (program closed): %s yen, payment id %s",
            qPrintable(row.yen), qPrintable(row.tracking));
}
