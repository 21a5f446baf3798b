// Makes the payment dialog look like its wallet.
#include "Velumo.h"

#include "Pictures.h"
#include "WalletGrid.h"
#include "WalletTable.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

// Sets the window title, the checkbox text, the large picture, the window icon and btn3's
// visibility from the WalletTable entry at WalletIndex. The generic wallet also gets a grid of its
// in-use QR kinds.
void TfrmVelumo::SetupWallet()
{
    const WalletInfo& wallet = WalletTable[WalletIndex];
    setWindowTitle(wallet.displayName.toString() + QStringLiteral("(U)"));
    chk1->setText(wallet.displayName.toString() + QStringLiteral(" 決済(連動)しない"));

    if (WalletIndex == GenericWalletIndex) {
        const std::vector<GridIcon> icons = LayOutWalletGrid(LoadInUseQrKinds());
        // When the grid has any icon, img2 is hidden. Setting its pixmap further down does not
        // show it again.
        if (!icons.empty())
            img2->hide();
        // At most 20 grid icons are placed, however many the layout returns.
        for (size_t i = 0; i < icons.size() && i < 20; ++i) {
            Image[i]->move(icons[i].position);
            Image[i]->setPixmap(QPixmap::fromImage(LoadPicture(icons[i].pictureName)));
            Image[i]->show();
        }
    }

    img2->setPixmap(QPixmap::fromImage(LoadPicture(wallet.pngImageB)));
    setWindowIcon(QIcon(QPixmap::fromImage(LoadPicture(wallet.iconName))));
    btn3->setVisible(wallet.partialPay);
}
