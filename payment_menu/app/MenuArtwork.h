// The menu's pictures, drawn at run time: plain shapes and words, so that the
// program carries no picture files that could go missing beside it.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The system's logo: a wide band with the program's name.
QPixmap LogoPicture(const QSize& size);
// A payment button's mark: a rounded tile in the wallet's colour with its initial.
QPixmap WalletMark(const QString& initial, const QColor& colour, int side);
// The coin shown beside the crypto amount on the customer display.
QPixmap CoinPicture(int side);
