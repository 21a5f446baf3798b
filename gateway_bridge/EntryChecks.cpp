/*
 * Decides whether a payment call may run by checking the amount range, then the refund transaction
 * number, then the wallet row, in that order.
 */
#include "EntryChecks.h"

#include "wallets/WalletTable.h"

#include <QRegularExpression>

bool IsKnownWallet(int32_t walletIndex)
{
    return walletIndex >= 0 && walletIndex < WalletCount;
}

QString WalletUnavailableText()
{
    return QStringLiteral("指定の決済は現在ご利用いただけません。");
}

QString RefusalText(int32_t amount, const QString& transNo, bool demo, int32_t walletIndex)
{
    if (amount == 0)
        return QStringLiteral("金額が0円だと決済処理を行いません");
    // Eight digits pass and nine are refused: 99999999 runs, 100000000 does not.
    if (amount <= -100000000 || amount >= 100000000)
        return QStringLiteral("金額が9桁以上だと決済処理できません");
    if (amount < 0 && !transNo.isEmpty() && !demo) {
        // Anchored at the start only: the first seven characters decide.
        static const QRegularExpression leadingDigits(QStringLiteral("\\A[0-9]{7,11}"));
        if (!leadingDigits.match(transNo).hasMatch())
            return QStringLiteral("取引番号が不正です");
    }
    // The index test comes first, so an out-of-range index never reads WalletTable.
    if (!IsKnownWallet(walletIndex) || !WalletTable[walletIndex].enabled)
        return WalletUnavailableText();
    return QString();
}
