// Reads a QR picture back the way a scanner would.
#pragma once

#include <ZXing/ReadBarcode.h>

#include <QImage>

inline ZXing::Result ScanQr(const QImage& picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    return ZXing::ReadBarcode(
        ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, grey.bytesPerLine()));
}
