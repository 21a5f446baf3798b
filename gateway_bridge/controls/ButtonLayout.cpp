/*
 * Pure arithmetic for the two-caption button face: gradient rows, caption line tops and character
 * spacing, each worked out from its arguments alone.
 */
#include "ButtonLayout.h"

namespace controls {

QColor GradientRow(const QColor& begin, const QColor& end, int y, int height)
{
    if (height <= 1)
        return begin;
    // e.g. red 0 to 255 over height 5, row 2: 0 + 2 × 255 / 4 = 127. Each channel is masked to a
    // byte.
    const auto channel = [&](int b, int e) { return (b + (y * (e - b)) / (height - 1)) & 0xFF; };
    return QColor(channel(begin.red(), end.red()), channel(begin.green(), end.green()),
                  channel(begin.blue(), end.blue()));
}

CaptionLayout LayOutCaptions(const CaptionLayoutInput& in)
{
    CaptionLayout out;
    out.captionTop = in.captionTop;
    if (in.vertCenter) {
        out.topA = !in.emptyB ? (in.height - 2 * in.textHeightA - in.lineSpace) / 2
                              : (in.height - in.textHeightA) / 2 + 1;
        out.captionTop = out.topA;
        if (!in.emptyA) {
            out.topB = out.topA + in.textHeightA + in.lineSpace;
        } else {
            out.topB = (in.height - in.textHeightB) / 2;
            out.captionTop = out.topB;
        }
    } else {
        out.topA = in.captionTop;
        out.topB = !in.emptyA ? in.captionTop + in.textHeightA + in.lineSpace : in.captionTop;
    }
    return out;
}

std::vector<int> EvenGaps(int span, int textWidth, int n)
{
    std::vector<int> gaps;
    if (n < 2)
        return gaps;
    const int spare = span - textWidth;
    const int gap = spare / (n - 1);
    // e.g. span 100, textWidth 90, n 4: gap 3, rem 1, gaps 4, 3, 3. A spare of −5 gives gap −1,
    // rem −2, gaps −2, −2, −1.
    int rem = spare - gap * (n - 1);
    for (int i = 0; i < n - 1; ++i) {
        int d = 0;
        if (rem > 0) {
            d = 1;
            --rem;
        } else if (rem < 0) {
            d = -1;
            ++rem;
        }
        gaps.push_back(gap + d);
    }
    return gaps;
}

} // namespace controls
