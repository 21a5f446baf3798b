// The payment's QR code as a picture: drawn with the QR encoder, kept as a
// BMP file in "bmp" beside the program (never deleted: the shop can show which
// code a customer was given).
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

// Pixels per module side.
inline constexpr int kQrModulePixels = 2;
// Light modules around the code, on each side.
inline constexpr int kQrQuietZone = 2;

// The code for `payload`: two by two opaque pixels a module, black on white,
// the quiet zone included. A null image when the text cannot be encoded.
QImage DrawQrCode(const QString& payload);

// Saves the picture as bmp/qr_yyyymmddhhnnss.bmp (the folder is made when
// missing; a file of that name is replaced). Returns the file's path, or an
// empty text with `error` set when it could not be written.
QString SaveQrBitmap(const QImage& picture, const QString& programFolder, const QDateTime& when, QString* error = nullptr);
