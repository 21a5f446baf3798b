// The picture a button can show: a bitmap (any raster image) or an icon.
// Other graphics (vector drawings) can be held but a button refuses them.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPicture>
#include <QSize>

class TPicture {
public:
    enum class Kind { Empty, Bitmap, Icon, Graphic };

    TPicture() = default;
    static TPicture FromBitmap(const QImage& image);
    // An icon is drawn at `size`; an empty size takes the icon's first size
    // (32 × 32 when it names none).
    static TPicture FromIcon(const QIcon& icon, QSize size = {});
    static TPicture FromGraphic(const QPicture& graphic);

    Kind kind() const { return kind_; }
    bool IsEmpty() const { return kind_ == Kind::Empty; }
    int Width() const { return size_.width(); }
    int Height() const { return size_.height(); }
    QSize Size() const { return size_; }

    const QImage& Bitmap() const { return bitmap_; }
    const QIcon& Icon() const { return icon_; }
    // The icon (or bitmap) as pixels at its drawn size.
    QImage ToImage() const;

    void Clear() { *this = TPicture(); }

private:
    Kind kind_ = Kind::Empty;
    QSize size_;
    QImage bitmap_;
    QIcon icon_;
    QPicture graphic_;
};
