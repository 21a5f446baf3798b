// Makes the payment dialog look like its wallet.
#include "dialog/Velumo.h"

#include "dialog/Pictures.h"
#include "wallets/WalletGrid.h"
#include "pos/WalletKinds.h"
#include "wallets/WalletTable.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

void TfrmVelumo::SetupWallet()
{
    const WalletInfo& wallet = WalletTable[WalletIndex];
    setWindowTitle(wallet.displayName.toString() + QStringLiteral("(U)"));
    chk1->setText(wallet.displayName.toString() + QStringLiteral(" 決済(連動)しない"));

    if (WalletIndex == GenericWalletIndex) {
        const std::vector<QrKindRecord> kinds = LoadInUseQrKinds();
        // The POS listing any kind at all makes room for the grid, even when
        // none of them has an icon.
        if (!kinds.empty())
            img2->hide();
        const std::vector<GridIcon> icons = LayOutWalletGrid(kinds);
        for (size_t i = 0; i < icons.size() && i < std::size(Image); ++i) {
            Image[i]->move(icons[i].position);
            Image[i]->setPixmap(QPixmap::fromImage(LoadPicture(icons[i].pictureName)));
            Image[i]->show();
        }
    }

    img2->setPixmap(QPixmap::fromImage(LoadPicture(wallet.pngImageB)));
    setWindowIcon(QIcon(QPixmap::fromImage(LoadPicture(wallet.iconName))));
    btn3->setVisible(wallet.partialPay);
}
