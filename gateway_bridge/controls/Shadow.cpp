/*
 * Holds the colour, offsets and visibility of a label's drop shadow; each setter emits changed()
 * only when the stored value really changes.
 */
#include "Shadow.h"

TShadow::TShadow(QObject* parent) : QObject(parent) {}

void TShadow::SetColor(TColor color)
{
    if (color_ == color)
        return;
    color_ = color;
    emit changed();
}

void TShadow::SetOffsetLeft(int offset)
{
    if (offsetLeft_ == offset)
        return;
    offsetLeft_ = offset;
    emit changed();
}

void TShadow::SetOffsetTop(int offset)
{
    if (offsetTop_ == offset)
        return;
    offsetTop_ = offset;
    emit changed();
}

void TShadow::SetVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    emit changed();
}
