// The refund's slip lookups: which sale a refund cancels.
#include "Velumo.h"

#include "Notices.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

void TfrmVelumo::SearchRefundSlip()
{
    if (!NoCoordinationCode.isEmpty() && ned1->text().trimmed().toUpper() == NoCoordinationCode) {
        chk1->setChecked(true);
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

    // Minimal until the POS lookup is built: the sale is the one the host
    // named, with the refund amount as its amount.
    edtBarcode->setText(SlipOrTransNo);
    btnExec->click();
}

bool TfrmVelumo::FindSlipByTransNo(const QString& transNo)
{
    // Minimal until the POS lookup is built: the sale is taken as found, with
    // the slip fields and the amount left as they are.
    Q_UNUSED(transNo);
    return true;
}
