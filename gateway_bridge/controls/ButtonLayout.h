// The arithmetic of the two-caption button's face, kept apart from the widget
// so the rules can be checked line by line. Division truncates toward zero.
#pragma once

#include <QColor>

#include <vector>

namespace controls {

// Colour of row y of a vertical gradient over `height` rows (height > 1):
// each channel moves from begin to end by (y × difference) / (height − 1).
QColor GradientRow(const QColor& begin, const QColor& end, int y, int height);

struct CaptionLayoutInput {
    int height = 0;        // control height
    int textHeightA = 0;   // text height of line A
    int textHeightB = 0;   // text height of line B
    int lineSpace = 0;     // pixels between the lines
    bool emptyA = true;
    bool emptyB = true;
    bool vertCenter = true;
    int captionTop = 0;    // used when not centring
};

struct CaptionLayout {
    int topA = 0;
    int topB = 0;
    int captionTop = 0;    // what the stored top becomes after this paint
};

// Tops of the two caption lines. While centring, the stored top follows the
// last centred line (B's own top when A is empty).
CaptionLayout LayOutCaptions(const CaptionLayoutInput& in);

// The gaps after each of the first n − 1 characters when n characters of
// total width textWidth are spread over span pixels: the remainder goes one
// pixel at a time into the first gaps (shrinking them when negative).
std::vector<int> EvenGaps(int span, int textWidth, int n);

} // namespace controls
