// The look of the payment dialog for its wallet, and the icon grid of the
// generic smartphone wallet built from the POS's list of payment kinds.
#include "dialog/Pictures.h"
#include "fixtures/PosDialogFixture.h"
#include "wallets/WalletTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// picture is the qrImage name of the WalletTable entry whose pixmap matches the label's; at is the
// label's position.
struct Icon {
    QString picture;
    QPoint at;
};

// qrmst rows: payment kind, use flag, display order.
struct Kind {
    int payKind;
    int useFlag;
    int order;
};

// The icons the dialog shows, in the order of its image controls.
std::vector<Icon> ShownIcons(const TfrmVelumo& dialog)
{
    std::vector<Icon> icons;
    for (QLabel* image : dialog.Image) {
        if (image->isHidden())
            continue;
        // Stays empty when no table picture matches, so an unknown image still counts as an icon
        // but fails the picture comparison.
        QString picture;
        for (const WalletInfo& wallet : WalletTable) {
            if (!wallet.qrImage.isEmpty()
                && image->pixmap().toImage() == QPixmap::fromImage(LoadPicture(wallet.qrImage)).toImage()) {
                picture = wallet.qrImage.toString();
                break;
            }
        }
        icons.push_back({picture, image->pos()});
    }
    return icons;
}

} // namespace

class WalletGridTest : public PosDialogTest {
protected:
    // Replaces every qrmst row. Rows are named by index with two zero-padded digits, "card 00",
    // "card 01" and so on, so each insert gets its own name.
    void Kinds(const std::vector<Kind>& kinds)
    {
        Sql(QStringLiteral("DELETE FROM qrmst"));
        int n = 0;
        for (const Kind& k : kinds)
            Sql(QStringLiteral("INSERT INTO qrmst VALUES ($1, $2::integer, $3::integer, $4::integer)"),
                {QStringLiteral("card %1").arg(n++, 2, 10, QLatin1Char('0')), QString::number(k.payKind),
                 QString::number(k.useFlag), QString::number(k.order)});
    }
};

TEST_F(WalletGridTest, GenericWalletShowsTheKindsInUseInTwoCentredRows)
{
    struct Case {
        const char* what;
        std::vector<Kind> kinds;
        std::vector<Icon> icons;
        bool logoShown;
    };
    std::vector<Kind> twelve;
    const int kinds12[] = {7, 11, 4, 13, 15, 17, 19, 21, 23, 25, 27, 29};
    // All twelve are in use, ordered 1 to 12 in the sequence of kinds12.
    for (int i = 0; i < 12; ++i)
        twelve.push_back({kinds12[i], 1, i + 1});
    std::vector<Icon> firstTen;
    for (int i = 0; i < 10; ++i)
        firstTen.push_back({QStringLiteral("QRImage_%1").arg(i + 1), QPoint(323 + 60 * i - 300, 240)});

    const Case cases[] = {
        {"two rows",
         {{13, 3, 1001}, {7, 1, 1}, {11, 3, 2}, {4, 2, 3}},
         {{QStringLiteral("QRImage_1"), {263, 210}}, {QStringLiteral("QRImage_2"), {323, 210}},
          {QStringLiteral("QRImage_4"), {293, 270}}},
         false},
        {"only the second row: one row in the middle",
         {{7, 1, 1000}, {11, 1, 1500}},
         {{QStringLiteral("QRImage_1"), {263, 240}}, {QStringLiteral("QRImage_2"), {323, 240}}},
         false},
        {"ten to a row, in the POS's order", twelve, firstTen, false},
        {"kinds without an icon of their own take no place", {{37, 1, 1}, {41, 1, 2}, {999, 1, 3}}, {}, false},
        {"no kind in use", {{7, 2, 1}, {11, 0, 2}}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Kinds(c.kinds);
        PosDialog dlg(GenericWalletIndex);
        const std::vector<Icon> icons = ShownIcons(*dlg.get());
        // An assertion, not an expectation, so the index loop below never reads past either
        // vector.
        ASSERT_EQ(icons.size(), c.icons.size());
        for (size_t i = 0; i < icons.size(); ++i) {
            EXPECT_EQ(icons[i].picture, c.icons[i].picture) << "icon " << i;
            EXPECT_EQ(icons[i].at, c.icons[i].at) << "icon " << i;
        }
        // The logo is checked separately from the icons: the case whose kinds have no icon shows
        // neither, while the case with no kind in use shows the logo.
        EXPECT_EQ(!dlg->img2->isHidden(), c.logoShown);
    }
}

TEST_F(WalletGridTest, OtherWalletsAndAnUnreachableDatabaseShowTheWalletLogo)
{
    Kinds({{7, 1, 1}, {11, 1, 2}});
    {
        // Index 0 is a specific wallet, not the generic one. It ignores the qrmst rows set above,
        // shows no icons and shows its logo.
        PosDialog alipay(0);
        EXPECT_TRUE(ShownIcons(*alipay.get()).empty());
        EXPECT_FALSE(alipay->img2->isHidden());
        EXPECT_EQ(alipay->windowTitle(), QStringLiteral("Alipay(U)"));
        EXPECT_EQ(alipay->chk1->text(), QStringLiteral("Alipay 決済(連動)しない"));
        // The partial-payment button is hidden exactly when the table entry disallows partial
        // payment.
        EXPECT_EQ(alipay->btn3->isHidden(), !WalletTable[0].partialPay);
    }
    // With the database unreachable, the generic wallet falls back to its pngImageB picture as the
    // logo.
    UseDeadDatabase();
    PosDialog generic(GenericWalletIndex);
    EXPECT_TRUE(ShownIcons(*generic.get()).empty());
    EXPECT_FALSE(generic->img2->isHidden());
    EXPECT_EQ(generic->img2->pixmap().toImage(),
              QPixmap::fromImage(LoadPicture(WalletTable[GenericWalletIndex].pngImageB)).toImage());
}
