// Classic desktop drawing primitives the controls are built from, drawn with
// QPainter: 3-D edges, the dotted focus rectangle, the embossed look of a
// disabled picture, the alternate-pixel pen and the round window region.
#pragma once

#include "ControlTypes.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QRegion>

class QPainter;

namespace controls {

// Which 3-D edge to draw around a rectangle (two one-pixel rings).
enum class Edge {
    Raised, // outer light/dark-shadow, inner highlight/shadow
    Sunken, // outer shadow/highlight, inner dark-shadow/light
    Etched, // sunken outer ring, raised inner ring: a groove
    Bump,   // raised outer ring, sunken inner ring: a ridge
};

// Draws both rings of the edge just inside rect (right and bottom exclusive).
// A flat edge replaces the 3-D look by a shadow-coloured outer ring and a
// face-coloured inner ring.
void DrawEdge(QPainter& p, const QRect& rect, Edge edge, bool flat, const QPalette& palette);

// Rings of `width` pixels, top and left in `top`, bottom and right in
// `bottom`; rect shrinks by one pixel per ring, as a caller drawing several
// nested frames expects.
void Frame3D(QPainter& p, QRect& rect, const QColor& top, const QColor& bottom, int width);

// The focus rectangle: every other pixel of the outline inverted (each pixel
// once, so drawing it twice restores the picture). Needs a raster surface.
void DrawFocusRect(QPainter& p, const QRect& rect);

// An outline of a rounded rectangle (same geometry as DrawRoundRect) with
// every other pixel set in `color`.
void DrawAlternateRoundRect(QPainter& p, const QRect& rect, int diameter, const QColor& color);

// Rounded rectangle outline with a one-pixel pen, corner ellipse of
// diameter × diameter; rect's right and bottom are exclusive.
void DrawRoundRect(QPainter& p, const QRect& rect, int diameter, const QColor& color);

// The region of a rounded rectangle covering rect (right and bottom
// exclusive) with corner ellipse diameter × diameter.
QRegion RoundRectRegion(const QRect& rect, int diameter);

// The disabled look of a picture: its shape (pixels neither transparent nor
// white) in the highlight colour one pixel right and down, then in the shadow
// colour on top at `pos`.
void DrawEmbossed(QPainter& p, const QPoint& pos, const QImage& image, const QPalette& palette);

// The colour the surface really shows for c. Our surfaces hold 24-bit colour,
// so every colour is its own nearest colour; kept as one place to change
// should a paletted surface ever appear.
QColor NearestColor(const QColor& c);

// A copy of `image` in which every pixel of the colour of its bottom-left
// pixel is transparent: the automatic transparent colour of a bitmap.
QImage WithAutoTransparency(const QImage& image);

} // namespace controls
