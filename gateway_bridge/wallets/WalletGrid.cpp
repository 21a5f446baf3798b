/*
 * Places the small icons of the POS's in-use payment kinds in at most two rows of ten for the
 * generic wallet's dialog. Each record takes the first table wallet with its payment kind, leaving
 * out the two generic rows.
 */
#include "wallets/WalletGrid.h"

#include "wallets/WalletTable.h"

#include <QStringList>

std::vector<GridIcon> LayOutWalletGrid(const std::vector<QrKindRecord>& records)
{
    constexpr int kPerRow = 10;
    QStringList row1;
    QStringList row2;
    for (const QrKindRecord& record : records) {
        for (int w = 0; w < WalletCount; ++w) {
            // The two generic rows have no icon of their own.
            if (w == GenericWalletIndex || w == OtherWalletIndex || WalletTable[w].payKind != record.payKind)
                continue;
            if (row1.size() + row2.size() < 2 * kPerRow) {
                QStringList& row = record.displayOrder < 1000 ? row1 : row2;
                if (row.size() < kPerRow)
                    row.append(WalletTable[w].qrImage.toString());
            }
            // Only the first matching wallet counts, even when its row was already full.
            break;
        }
    }

    std::vector<GridIcon> icons;
    auto place = [&icons](const QStringList& row, int top) {
        const int n = int(row.size());
        for (int i = 0; i < n; ++i)
            icons.push_back({row[i], QPoint(323 + 60 * i - 30 * n, top)});
    };
    place(row1, row2.isEmpty() ? 240 : 210);
    place(row2, row1.isEmpty() ? 240 : 270);
    return icons;
}
