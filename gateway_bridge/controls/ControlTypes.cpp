/*
 * Maps TColor values to Qt colours: system colours through a palette role, others by unpacking
 * $BBGGRR.
 */
#include "ControlTypes.h"

QPalette::ColorRole SystemColorRole(TColor systemColor)
{
    // Only the low byte is read, e.g. clBtnShadow 0xFF000010 gives 16 and so Dark. Unknown indexes
    // fall to Window.
    switch (systemColor & 0xFFu) {
    case 5: return QPalette::Base;          // window background
    case 8: return QPalette::WindowText;    // window text
    case 13: return QPalette::Highlight;
    case 15: return QPalette::Button;       // button face
    case 16: return QPalette::Dark;         // button shadow
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;        // button highlight
    case 21: return QPalette::Shadow;       // 3-D dark shadow
    case 22: return QPalette::Midlight;     // 3-D light
    default: return QPalette::Window;
    }
}

QColor ColorToQColor(TColor c, const QPalette& palette)
{
    // The Active group is used whatever state the widget is in.
    if (IsSystemColor(c))
        return palette.color(QPalette::Active, SystemColorRole(c));
    // e.g. 0x563412 gives red 0x12, green 0x34, blue 0x56.
    return QColor(int(c & 0xFFu), int((c >> 8) & 0xFFu), int((c >> 16) & 0xFFu));
}

TColor QColorToTColor(const QColor& c)
{
    return RGBToTColor(c.red(), c.green(), c.blue());
}
