/*
 * Stores each widget's unscaled rectangle and font size so that Apply can place them again at any
 * scale, and picks that scale from the form's size.
 */
#include "app/DesignScaler.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

void DesignScaler::Add(QWidget* widget, const QRect& rect, int fontPixels)
{
    entries_.append(Entry{widget, rect, fontPixels});
}

void DesignScaler::Apply(double scale)
{
    const auto scaled = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    for (const Entry& e : entries_) {
        // Each coordinate is rounded on its own: at scale 1.5, a width of 33 becomes 50.
        e.widget->setGeometry(scaled(e.rect.x()), scaled(e.rect.y()), scaled(e.rect.width()), scaled(e.rect.height()));
        if (e.fontPixels > 0) {
            QFont font = e.widget->font();
            font.setPixelSize(std::max(1, scaled(e.fontPixels)));
            e.widget->setFont(font);
        }
    }
}

double DisplayScale(int width, int height, int designWidth, int designHeight)
{
    if (width <= 0 || height <= 0)
        return 1.0; // not placed yet
    // A 1920 by 1080 form on an 800 by 600 design gives min(2, 1) = 1. A 640 by 480 form gives 0,
    // so the fraction 0.8 is used instead.
    const int whole = std::min(width / designWidth, height / designHeight);
    if (whole >= 1)
        return whole;
    return std::min(double(width) / designWidth, double(height) / designHeight);
}
