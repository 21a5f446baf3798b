#include "crypto/QrBitmap.h"

#include "platform/DateFormat.h"
#include "platform/FolderGroupAccess.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QDir>

#include <exception>

QImage DrawQrCode(const QString& payload)
{
    ZXing::BitMatrix modules;
    try {
        // Width and height 0: one matrix cell per module, so the cells are
        // exactly the modules and the quiet zone. Mode and error-correction
        // level are the encoder's own choice (automatic, L).
        modules = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                      .setMargin(kQrQuietZone)
                      .encode(payload.toStdString(), 0, 0);
    } catch (const std::exception& e) {
        qWarning("QR code not drawn: %s", e.what());
        return QImage();
    }
    QImage picture(modules.width() * kQrModulePixels, modules.height() * kQrModulePixels, QImage::Format_ARGB32);
    // Rows run downwards as in the symbol itself: a code drawn with its rows
    // across would be the mirror image, which many wallet apps do not read.
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = modules.get(x / kQrModulePixels, y / kQrModulePixels) ? 0xFF000000u : 0xFFFFFFFFu;
    }
    return picture;
}

QString SaveQrBitmap(const QImage& picture, const QString& programFolder, const QDateTime& when, QString* error)
{
    QDir folder(programFolder);
    const QString name = QStringLiteral("qr") + platform::FormatDateTime(QStringLiteral("_yyyymmddhhnnss"), when)
        + QStringLiteral(".bmp");
    if (!platform::MakeSharedFolder(folder.filePath(QStringLiteral("bmp")))) {
        if (error)
            *error = QStringLiteral("cannot create ") + folder.filePath(QStringLiteral("bmp"));
        return QString();
    }
    const QString path = folder.filePath(QStringLiteral("bmp/") + name);
    if (!picture.save(path, "BMP")) {
        if (error)
            *error = QStringLiteral("cannot write ") + path;
        return QString();
    }
    platform::ShareWithFolderGroup(path);
    return path;
}
