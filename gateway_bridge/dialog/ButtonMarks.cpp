/*
 * Paints the fixed button pictures: each function draws one mark on a white RGB32 canvas of its
 * own size and returns the image, nothing cached. WhiteCanvas supplies the background and ThickPen
 * the round-capped, round-joined strokes.
 */
#include "dialog/ButtonMarks.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

QImage WhiteCanvas(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QPen ThickPen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

QImage BackMarkPicture()
{
    // A thick stroke rises from the bottom right, bends left at y 22 and ends under a filled
    // triangle whose tip points left at x 4.
    QImage image = WhiteCanvas(66, 80);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x1E, 0x5A, 0xA8);
    QPainterPath bend;
    bend.moveTo(56, 70);
    bend.lineTo(56, 40);
    bend.cubicTo(56, 26, 48, 22, 36, 22);
    bend.lineTo(22, 22);
    p.setPen(ThickPen(blue, 9));
    p.drawPath(bend);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    // The triangle spans x 4 to 26, so it covers the stroke's end at x 22 and its round cap.
    p.drawPolygon(QPolygonF({QPointF(4, 22), QPointF(26, 6), QPointF(26, 38)}));
    return image;
}

QImage ExecuteMarkPicture()
{
    // A tick of two strokes: down from (10,40) to (28,60), then up to (60,14).
    QImage image = WhiteCanvas(70, 76);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(ThickPen(QColor(0x1C, 0x8C, 0x3C), 11));
    p.drawPolyline(QPolygonF({QPointF(10, 40), QPointF(28, 60), QPointF(60, 14)}));
    return image;
}

QImage RetryMarkPicture()
{
    QImage image = WhiteCanvas(65, 65);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey(0x50, 0x50, 0x50);
    const QRectF ring(12, 12, 41, 41);
    p.setPen(ThickPen(grey, 7));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: arcs over 20–160° and 200–340° leave 40° gaps on the
    // left and right, where the two triangles sit.
    p.drawArc(ring, 20 * 16, 140 * 16);
    p.drawArc(ring, 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawPolygon(QPolygonF({QPointF(4, 28), QPointF(20, 28), QPointF(12, 40)}));
    p.drawPolygon(QPolygonF({QPointF(45, 37), QPointF(61, 37), QPointF(53, 25)}));
    return image;
}

QImage KeyboardMarkPicture()
{
    QImage image = WhiteCanvas(60, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor dark(0x40, 0x40, 0x40);
    p.setPen(QPen(dark, 2));
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawRoundedRect(QRectF(2, 2, 56, 28), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    // Three rows of keys, then the space bar.
    for (int row = 0; row < 3; ++row) {
        // Each row moves 2 pixels right and loses a key, with keys 6 apart: row 0 has 8 from x 7,
        // row 2 has 6 from x 11.
        const qreal indent = 7 + row * 2;
        const int keys = 8 - row;
        for (int k = 0; k < keys; ++k)
            p.drawRect(QRectF(indent + k * 6, 6 + row * 5, 4, 3));
    }
    p.drawRect(QRectF(17, 22, 26, 3));
    return image;
}

QImage DialogLogoPicture()
{
    QImage image = WhiteCanvas(80, 80);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x1E, 0x5A, 0xA8);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(2, 2, 76, 76), 12, 12);
    // The squares below are drawn without antialiasing.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Three finder squares and a few modules, white on the tile.
    const auto finder = [&](int x, int y) {
        // White 20, blue 14 inset 3, white 8 inset 6: a blue ring 3 wide round a white centre.
        p.setBrush(Qt::white);
        p.drawRect(x, y, 20, 20);
        p.setBrush(blue);
        p.drawRect(x + 3, y + 3, 14, 14);
        p.setBrush(Qt::white);
        p.drawRect(x + 6, y + 6, 8, 8);
    };
    finder(12, 12);
    finder(48, 12);
    finder(12, 48);
    p.setBrush(Qt::white);
    const QPoint modules[] = {{36, 14}, {36, 26}, {40, 40}, {50, 40}, {62, 44}, {48, 52}, {58, 58}, {50, 64},
                              {36, 52}, {40, 62}, {16, 36}, {28, 40}, {66, 60}};
    for (const QPoint& m : modules)
        p.drawRect(m.x(), m.y(), 5, 5);
    return image;
}
