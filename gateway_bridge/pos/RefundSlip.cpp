// The refund's slip lookups: which sale a refund cancels.
#include "dialog/Velumo.h"

#include "dialog/AmountFormat.h"
#include "dialogs/ConfirmDiff.h"
#include "gateway/GatewayTexts.h"
#include "dialogs/NumInput.h"
#include "dialog/Notices.h"
#include "pos/SlipLookup.h"
#include "wallets/WalletTable.h"

#include "platform/PgConnection.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace {

const QString kNotFound = QStringLiteral("対象の売上伝票が見つかりませんでした。");
const QString kSearchFailed = QStringLiteral("返金伝票検索でエラーが発生しました。");

// Only the POS program writes settlement rows, so a sale taken under any
// other host has none to look up: the transaction that host names is the
// one to cancel, for the amount it passes.
bool HostNamesTheSale(const TfrmVelumo& dialog)
{
    return !dialog.IsPosHost && !dialog.SlipOrTransNo.isEmpty();
}

// The generic smartphone wallet refunds sales of every wallet.
QString WalletFilter(const TfrmVelumo& dialog)
{
    return dialog.WalletIndex == GenericWalletIndex ? QString()
                                                    : WalletTable[dialog.WalletIndex].displayName.toString();
}

// False when the operator turned back from the difference.
bool AcceptAmountDifference(int64_t saleAmount, int64_t refundAmount)
{
    TfrmConfirmDiff diff(nullptr);
    diff.edt1->setText(YenAmount(saleAmount));
    diff.edt2->setText(YenAmount(refundAmount));
    diff.exec();
    return diff.ExecuteChosen;
}

// A refund needs the password the registry holds, or one the operator types
// now; false, too, when the dialog closed meanwhile.
bool RefundPasswordKnown(TfrmVelumo& dialog)
{
    if (dialog.Amount < 0 && dialog.RefundPassCode.isEmpty()) {
        TfrmNumInput input(&dialog);
        input.InputMode = 1;
        input.exec();
        if (dialog.IsClosed() || dialog.RefundPassCode.isEmpty())
            return false;
    }
    return true;
}

} // namespace

void TfrmVelumo::SearchRefundSlip()
{
    if (!NoCoordinationCode.isEmpty() && ned1->text().trimmed().toUpper() == NoCoordinationCode) {
        chk1->setChecked(true);
        return;
    }

    if (HostNamesTheSale(*this)) {
        edtBarcode->setText(SlipOrTransNo);
        if (RefundPasswordKnown(*this))
            btnExec->click();
        return;
    }

    bool ok = false;
    const int slipNo = ned1->text().toInt(&ok);
    if (!ok || slipNo < 1 || slipNo > 9999) {
        ShowMessageBox(this, QStringLiteral("伝票番号が不正です。\n入力し直してください。"));
        return;
    }
    RefundedSlipDate = dtp1->date().toString(QStringLiteral("yyyy-MM-dd"));
    RefundedSlipNo = QString::number(slipNo);

    std::optional<SaleRow> sale;
    try {
        sale = FindSaleBySlip(JournalTable, dtp1->date(), slipNo, WalletFilter(*this));
    } catch (const platform::PgError&) {
        WriteLog(kSearchFailed, LogInfo);
        ShowMessageBox(this, kSearchFailed + u'\n' + ContactText.toString());
        return;
    } catch (const std::exception&) {
        return;
    }
    if (!sale) {
        ShowMessageBox(this, kNotFound);
        return;
    }

    try {
        const QString id = (*sale)[0].AsString();
        // Demo sales carry made-up ids of any length.
        if (!Demo && (id.size() < 7 || id.size() > 11)) {
            ShowMessageBox(this, kNotFound);
            return;
        }
        edtBarcode->setText(id);
        // No journal row reads as a credit of 0.
        const int64_t credit = (*sale)[1].AsInteger();
        if (credit != -int64_t(Amount)) {
            if (!AcceptAmountDifference(credit, -int64_t(Amount)) || IsClosed())
                return;
            // "実行" cancels the whole sale at the gateway, as the question
            // says: the sale's amount is what is given back, shown and
            // recorded. Without a credit on the journal the keyed amount stays.
            if (credit > 0 && credit <= std::numeric_limits<int32_t>::max()) {
                Amount = -int32_t(credit);
                NotifyCustomerDisplay();
            }
        }
    } catch (const std::exception&) {
        return;
    }
    // The display's post above waits too; a "return" served in it closed the dialog.
    if (!IsClosed() && RefundPasswordKnown(*this))
        btnExec->click();
}

bool TfrmVelumo::FindSlipByTransNo(const QString& transNo)
{
    if (HostNamesTheSale(*this))
        return true;

    std::optional<SaleRow> sale;
    try {
        sale = FindSaleByTransNo(JournalTable, transNo, WalletFilter(*this));
    } catch (const std::exception&) {
        return false;
    }
    if (!sale)
        return false;

    try {
        const QDate slipDate = (*sale)[0].AsDate();
        if (!slipDate.isValid())
            throw DBDataError("the sale has no slip date");
        const int slipNo = (*sale)[1].AsInteger();
        dtp1->setDate(slipDate);
        ned1->setText(QString::number(slipNo));
        // Without a credit on the journal the refund keeps the amount passed:
        // an amount of 0 or above would turn the refund into a payment.
        const DBField& creditField = (*sale)[2];
        const int credit = creditField.AsInteger();
        if (!creditField.IsNull() && credit > 0)
            Amount = OriginalAmount < 0 ? -credit : credit;
        if (OriginalAmount < 0 || DispConfirm)
            NotifyCustomerDisplay();
    } catch (const std::exception&) {
        dtp1->setDate(QDate::currentDate());
        ned1->setText(QStringLiteral("1"));
    }
    return true;
}
