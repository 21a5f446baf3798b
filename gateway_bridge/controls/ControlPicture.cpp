/*
 * Builds TPicture values of a single kind, returning an empty picture for null input. Each records
 * its drawn size, so ToImage can turn any kind into pixels.
 */
#include "ControlPicture.h"

#include <QPainter>

TPicture TPicture::FromBitmap(const QImage& image)
{
    TPicture p;
    if (image.isNull())
        return p;
    p.kind_ = Kind::Bitmap;
    p.bitmap_ = image;
    p.size_ = image.size();
    return p;
}

TPicture TPicture::FromIcon(const QIcon& icon, QSize size)
{
    TPicture p;
    if (icon.isNull())
        return p;
    if (size.isEmpty()) {
        const auto sizes = icon.availableSizes();
        size = sizes.isEmpty() ? QSize(32, 32) : sizes.first();
    }
    p.kind_ = Kind::Icon;
    p.icon_ = icon;
    p.size_ = size;
    return p;
}

TPicture TPicture::FromGraphic(const QPicture& graphic)
{
    TPicture p;
    if (graphic.isNull())
        return p;
    p.kind_ = Kind::Graphic;
    p.graphic_ = graphic;
    p.size_ = graphic.boundingRect().size();
    return p;
}

QImage TPicture::ToImage() const
{
    switch (kind_) {
    case Kind::Bitmap:
        return bitmap_;
    case Kind::Icon:
        // The pixmap can come back at a size other than the one asked for, so it is scaled to
        // size_.
        return icon_.pixmap(size_).toImage().scaled(size_);
    case Kind::Graphic: {
        QImage img(size_, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter painter(&img);
        // Drawn shifted by the bounding rectangle's top-left, e.g. bounds starting at (10, 5) land
        // at the image origin.
        painter.drawPicture(-graphic_.boundingRect().topLeft(), graphic_);
        return img;
    }
    case Kind::Empty:
        break;
    }
    return {};
}
