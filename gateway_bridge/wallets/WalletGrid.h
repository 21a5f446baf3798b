// Where the icons of the generic wallet's grid go: up to ten kinds with a
// display order below 1000 in the first row, ten more in the second.
#pragma once

#include "pos/WalletKinds.h"

#include <QPoint>
#include <QString>

#include <vector>

struct GridIcon {
    QString pictureName;
    QPoint position; // top-left in the dialog
};

std::vector<GridIcon> LayOutWalletGrid(const std::vector<QrKindRecord>& records);
