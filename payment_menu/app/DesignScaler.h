// Keeps widgets placed at their design positions and font sizes times a
// scale, for a form drawn for one resolution and shown on any.
#pragma once

#include <QList>
#include <QRect>

class QWidget;

class DesignScaler {
public:
    // rect: the widget's place in its parent at scale 1; fontPixels: its font
    // size at scale 1 (0 keeps the font).
    void Add(QWidget* widget, const QRect& rect, int fontPixels = 0);
    void Apply(double scale);

private:
    struct Entry {
        QWidget* widget;
        QRect rect;
        int fontPixels;
    };
    QList<Entry> entries_;
};

// The scale of a layout designed at designWidth x designHeight on a form of
// width x height: the smaller whole-number quotient, so the layout grows in
// whole steps on large screens. A form smaller than the design in either
// direction gets the fraction that fits it, never 0, which would leave
// nothing to see.
double DisplayScale(int width, int height, int designWidth, int designHeight);
