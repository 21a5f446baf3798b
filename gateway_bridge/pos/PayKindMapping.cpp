#include "pos/PayKindMapping.h"

#include "wallets/WalletTable.h"

namespace {

bool RowListsService(int row, const QString& serviceId)
{
    // An empty slot reads "0", so a reply with service "0" matches every row.
    for (int id : WalletTable[row].serviceIds)
        if (QString::number(id) == serviceId)
            return true;
    return false;
}

// Wallets the gateway reports under its shared services 56 and 59.
int PayKindOfSharedService(const QString& wallet)
{
    if (wallet == QLatin1String("AlipayCN"))
        return WalletTable[0].payKind;
    if (wallet == QLatin1String("AlipayHK"))
        return WalletTable[10].payKind;
    if (wallet == QLatin1String("KakaoPay"))
        return WalletTable[11].payKind;
    if (wallet == QLatin1String("TNG"))
        return WalletTable[16].payKind;
    if (wallet == QLatin1String("EZLink"))
        return WalletTable[18].payKind;
    return WalletTable[OtherWalletIndex].payKind;
}

} // namespace

PayKindChoice MapPayKind(const QString& serviceId, const QString& wallet, bool demo, int walletIndex,
                         int demoSettlement)
{
    PayKindChoice choice;
    choice.row = walletIndex;

    if (serviceId == QLatin1String("99") || demo) {
        if (demo && walletIndex == GenericWalletIndex)
            choice.payKind = WalletTable[demoSettlement].demoPayKind;
        else if (demo)
            choice.payKind = WalletTable[walletIndex].demoPayKind;
        else
            choice.payKind = WalletTable[walletIndex].payKind;
    } else if (RowListsService(walletIndex, serviceId)) {
        choice.payKind = WalletTable[walletIndex].payKind;
    } else if (serviceId == QLatin1String("56") || serviceId == QLatin1String("59")) {
        choice.payKind = PayKindOfSharedService(wallet);
        choice.row = 0;
    } else if (serviceId == QLatin1String("62")) {
        choice.payKind = wallet == QLatin1String("Liiv") ? WalletTable[14].payKind : WalletTable[17].payKind;
        choice.row = 0;
    } else {
        // No row lists the service: the catch-all kind, named by the wallet's
        // own row (every row can name it; the dialog's wallet is the closest).
        choice.payKind = WalletTable[OtherWalletIndex].payKind;
        for (int row = 0; row < WalletCount; ++row) {
            if (RowListsService(row, serviceId)) {
                choice.payKind = WalletTable[row].payKind;
                choice.row = row;
                break;
            }
        }
    }

    if (demo && walletIndex == GenericWalletIndex)
        choice.row = demoSettlement;
    return choice;
}
