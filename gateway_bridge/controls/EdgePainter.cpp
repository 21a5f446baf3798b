/*
 * Pixel-exact painting helpers for the controls. They cover bevelled edges and 3-D frames built
 * from one-pixel rings, a dotted XOR focus rectangle, and solid and dotted rounded outlines. There
 * is also a rounded region scanned from a rasterised shape, an embossed image, and a corner-pixel
 * transparency key. System TColors are resolved against the palette passed in at each call. Where
 * a helper changes painter settings, it saves and restores them around the change.
 */
#include "EdgePainter.h"

#include <QPainter>
#include <QPainterPath>

namespace controls {
namespace {

// One ring: top and left first, then bottom and right, so the bottom-left and
// top-right corner pixels take the bottom/right colour.
void Ring(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    // Empty rectangles draw nothing, e.g. the inner ring of a 2 × 2 rectangle.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const int l = r.left(), t = r.top(), w = r.width(), h = r.height();
    p.fillRect(QRect(l, t, w, 1), topLeft);
    p.fillRect(QRect(l, t, 1, h), topLeft);
    // Bottom and right run the full length and go second, over the corner pixels they share with
    // top and left.
    p.fillRect(QRect(l, t + h - 1, w, 1), bottomRight);
    p.fillRect(QRect(l + w - 1, t, 1, h), bottomRight);
}

QColor Sys(const QPalette& palette, TColor c) { return ColorToQColor(c, palette); }

} // namespace

void DrawEdge(QPainter& p, const QRect& rect, Edge edge, bool flat, const QPalette& palette)
{
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    // A flat edge ignores edge: a shadow-coloured outer ring and a face-coloured inner ring.
    if (flat) {
        Ring(p, rect, Sys(palette, clBtnShadow), Sys(palette, clBtnShadow));
        Ring(p, inner, Sys(palette, clBtnFace), Sys(palette, clBtnFace));
        return;
    }
    const QColor light = Sys(palette, cl3DLight);
    const QColor dark = Sys(palette, cl3DDkShadow);
    const QColor highlight = Sys(palette, clBtnHighlight);
    const QColor shadow = Sys(palette, clBtnShadow);
    switch (edge) {
    // Raised puts light at top-left outside and highlight inside. Sunken reverses the colours.
    // Etched and Bump mix the two rings into a groove or a ridge.
    case Edge::Raised:
        Ring(p, rect, light, dark);
        Ring(p, inner, highlight, shadow);
        break;
    case Edge::Sunken:
        Ring(p, rect, shadow, highlight);
        Ring(p, inner, dark, light);
        break;
    case Edge::Etched:
        Ring(p, rect, shadow, highlight);
        Ring(p, inner, highlight, shadow);
        break;
    case Edge::Bump:
        Ring(p, rect, light, dark);
        Ring(p, inner, dark, light);
        break;
    }
}

// rect is changed in place and ends as the area inside the frame. e.g. 20 × 20 at (0, 0) with
// width 2 becomes 16 × 16 at (2, 2).
void Frame3D(QPainter& p, QRect& rect, const QColor& top, const QColor& bottom, int width)
{
    for (; width > 0; --width) {
        Ring(p, rect, top, bottom);
        rect.adjust(1, 1, -1, -1);
    }
}

void DrawFocusRect(QPainter& p, const QRect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    p.save();
    // XOR with white inverts, so drawing the same rectangle twice restores the pixels.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const auto dot = [&p](int x, int y) {
        // Dots go where x + y is even in painter coordinates, a checkerboard that lines up across
        // neighbouring rectangles.
        if (((x + y) & 1) == 0)
            p.fillRect(QRect(x, y, 1, 1), Qt::white);
    };
    const int l = rect.left(), t = rect.top(), r = l + rect.width() - 1, b = t + rect.height() - 1;
    for (int x = l; x <= r; ++x) {
        dot(x, t);
        // A one-row or one-column rectangle skips the second edge, since XORing the same dot twice
        // would erase it.
        if (b != t)
            dot(x, b);
    }
    for (int y = t + 1; y < b; ++y) {
        dot(l, y);
        if (r != l)
            dot(r, y);
    }
    p.restore();
}

void DrawRoundRect(QPainter& p, const QRect& rect, int diameter, const QColor& color)
{
    if (rect.width() <= 1 || rect.height() <= 1)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(color);
    // Width 0 is a cosmetic one-pixel pen; with antialiasing off, the outline stays on whole
    // pixels.
    pen.setWidth(0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal radius = diameter / 2.0;
    // One pixel less each way keeps the outline inside rect, on pixels 0 to width − 1.
    p.drawRoundedRect(QRectF(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1), radius, radius);
    p.restore();
}

void DrawAlternateRoundRect(QPainter& p, const QRect& rect, int diameter, const QColor& color)
{
    if (rect.width() <= 1 || rect.height() <= 1)
        return;
    // Rasterise the outline, then keep every other pixel of it.
    QImage outline(rect.size(), QImage::Format_ARGB32);
    outline.fill(Qt::transparent);
    {
        QPainter op(&outline);
        DrawRoundRect(op, QRect(QPoint(0, 0), rect.size()), diameter, Qt::black);
    }
    QImage dots(rect.size(), QImage::Format_ARGB32);
    dots.fill(Qt::transparent);
    const QRgb rgb = color.rgba();
    // Parity uses rect's position in the target, so the dots stay in step with DrawFocusRect's
    // pattern.
    for (int y = 0; y < outline.height(); ++y)
        for (int x = 0; x < outline.width(); ++x)
            if (qAlpha(outline.pixel(x, y)) != 0 && (((x + rect.left()) + (y + rect.top())) & 1) == 0)
                dots.setPixel(x, y, rgb);
    p.drawImage(rect.topLeft(), dots);
}

QRegion RoundRectRegion(const QRect& rect, int diameter)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return {};
    QImage shape(rect.size(), QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    {
        QPainter sp(&shape);
        // Filled without pen or antialiasing, so every pixel is either fully in or fully out.
        sp.setRenderHint(QPainter::Antialiasing, false);
        sp.setPen(Qt::NoPen);
        sp.setBrush(Qt::black);
        QPainterPath path;
        const qreal radius = diameter / 2.0;
        path.addRoundedRect(QRectF(0, 0, rect.width(), rect.height()), radius, radius);
        sp.drawPath(path);
    }
    // One rectangle per run of covered pixels in each row.
    QRegion region;
    for (int y = 0; y < shape.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        int x = 0;
        while (x < shape.width()) {
            while (x < shape.width() && qAlpha(line[x]) == 0)
                ++x;
            const int start = x;
            while (x < shape.width() && qAlpha(line[x]) != 0)
                ++x;
            // e.g. a row covered from x 3 to 96 adds one rectangle at rect.left() + 3, width 94,
            // height 1.
            if (x > start)
                region += QRect(rect.left() + start, rect.top() + y, x - start, 1);
        }
    }
    return region;
}

void DrawEmbossed(QPainter& p, const QPoint& pos, const QImage& image, const QPalette& palette)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    QImage highlight(src.size(), QImage::Format_ARGB32);
    QImage shadow(src.size(), QImage::Format_ARGB32);
    highlight.fill(Qt::transparent);
    shadow.fill(Qt::transparent);
    const QRgb hi = ColorToQColor(clBtnHighlight, palette).rgb();
    const QRgb sh = ColorToQColor(clBtnShadow, palette).rgb();
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            const QRgb px = src.pixel(x, y);
            // Pixels with alpha under 128, or pure white, count as background and draw nothing.
            const bool background = qAlpha(px) < 128 || (px & 0xFFFFFFu) == 0xFFFFFFu;
            if (!background) {
                highlight.setPixel(x, y, hi);
                shadow.setPixel(x, y, sh);
            }
        }
    }
    // Highlight goes one pixel down-right first, then shadow at pos on top, so the highlight shows
    // only along the bottom-right edges.
    p.drawImage(pos + QPoint(1, 1), highlight);
    p.drawImage(pos, shadow);
}

QColor NearestColor(const QColor& c)
{
    // Only drops alpha; no palette lookup is made.
    return QColor(c.red(), c.green(), c.blue());
}

QImage WithAutoTransparency(const QImage& image)
{
    if (image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // The bottom-left pixel is the key: every pixel equal to it, alpha included, becomes fully
    // transparent 0.
    const QRgb key = out.pixel(0, out.height() - 1);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return out;
}

} // namespace controls
