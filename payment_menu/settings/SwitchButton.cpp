/*
 * Paints a checkable QAbstractButton as a rounded switch. The base class does the clicking, the
 * Space key and the checked state and emits toggled. paintEvent redraws the track, the knob and a
 * focus ring from isChecked, isEnabled and hasFocus each time it is called.
 */
#include "settings/SwitchButton.h"

#include <QPainter>
#include <QPainterPath>

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The fixed policy keeps the widget at its size hint, which is the geometry the drawing below
    // is worked out for.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchButton::sizeHint() const
{
    return {48, 26};
}

void SwitchButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At the 48 by 26 hint the track is 44 by 20, from x 2 to 46, with a corner radius of 10, so
    // both of its ends are half circles.
    const QRectF track = QRectF(rect()).adjusted(2, 3, -2, -3);
    const qreal radius = track.height() / 2;
    const QColor on(0x1e, 0x6f, 0xd9);
    const QColor off(0xb8, 0xc0, 0xc8);
    QColor fill = isChecked() ? on : off;
    if (!isEnabled())
        fill = fill.lighter(140);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 4;
    // At the hint the knob is 20 - 4 = 16 across; when checked it starts at 46 - 16 - 2 = 28 and
    // ends 2 px short of the track's right end, and when unchecked it starts at 4.
    const qreal x = isChecked() ? track.right() - knob - 2 : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));

    // The focused switch must be plain to see for a cashier on the keyboard.
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(on.darker(130), 2));
        // The ring sits 1 px inside the widget's edge, outside the track, and its radius is 2 more
        // than the track's so that it follows the track's curve.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius + 2, radius + 2);
    }
}
