/*
 * Paints the menu's pictures into transparent pixmaps with QPainter. Every size in them is derived
 * from the requested size, so each picture is drawn at the size it is shown.
 */
#include "app/MenuArtwork.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap Transparent(const QSize& size)
{
    // An empty size is raised to one pixel, so the painter always has a pixmap to draw on.
    QPixmap pixmap(size.expandedTo(QSize(1, 1)));
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap LogoPicture(const QSize& size)
{
    QPixmap pixmap = Transparent(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF band = QRectF(pixmap.rect()).adjusted(2, 2, -2, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.drawRoundedRect(band, 12, 12);
    QFont font;
    font.setBold(true);
    // The name's height is 40 percent of the band and never below 8 pixels: a 60-pixel-high
    // picture gives a 56-pixel band and 22-pixel text.
    font.setPixelSize(std::max(8, static_cast<int>(band.height() * 0.4)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, QStringLiteral("Tazuna"));
    return pixmap;
}

QPixmap WalletMark(const QString& initial, const QColor& colour, int side)
{
    QPixmap pixmap = Transparent(QSize(side, side));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(pixmap.rect()).adjusted(1, 1, -1, -1), side / 6.0, side / 6.0);
    QFont font;
    font.setBold(true);
    // The corners round at a sixth of the side and the letter takes 60 percent of it: a side of 40
    // gives 24-pixel text.
    font.setPixelSize(std::max(6, side * 6 / 10));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, initial);
    return pixmap;
}

QPixmap CoinPicture(int side)
{
    QPixmap pixmap = Transparent(QSize(side, side));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xb8, 0x86, 0x0b), std::max(1, side / 16)));
    p.setBrush(QColor(0xf2, 0xc1, 0x4e));
    p.drawEllipse(QRectF(pixmap.rect()).adjusted(2, 2, -2, -2));
    return pixmap;
}
