// The crypto payment's QR picture and the library's record fields, without
// the screen.
#include "crypto/CoinvaneRecords.h"
#include "crypto/QrBitmap.h"

#include "QrScan.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// 25 modules of data: with the quiet zone, 29 a side.
const QString kPayload = QStringLiteral("bitcoin:1ABC?amount=0.001");

TEST(CryptoQrCodeTest, TwoPixelsAModuleInsideAWhiteQuietZone)
{
    const QImage picture = DrawQrCode(kPayload);
    ASSERT_EQ(picture.size(), QSize(58, 58));
    int light = 0;
    for (int y = 0; y < 58; ++y) {
        for (int x = 0; x < 58; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            ASSERT_TRUE(pixel == 0xFF000000u || pixel == 0xFFFFFFFFu) << x << "," << y;
            const bool inQuietZone = x < 4 || y < 4 || x >= 54 || y >= 54;
            if (inQuietZone) {
                ASSERT_EQ(pixel, 0xFFFFFFFFu) << x << "," << y;
            }
            // Modules are whole 2 x 2 blocks.
            EXPECT_EQ(pixel, picture.pixel(x & ~1, y & ~1)) << x << "," << y;
            light += pixel == 0xFFFFFFFFu;
        }
    }
    // The three finder patterns' outer corners are dark.
    EXPECT_EQ(picture.pixel(4, 4), 0xFF000000u);
    EXPECT_EQ(picture.pixel(53, 4), 0xFF000000u);
    EXPECT_EQ(picture.pixel(4, 53), 0xFF000000u);
    EXPECT_LT(light, 58 * 58);
}

TEST(CryptoQrCodeTest, SavedBitmapScansBackToThePayload)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDateTime when(QDate(2022, 11, 24), QTime(9, 5, 7));
    const QString path = SaveQrBitmap(DrawQrCode(kPayload), folder.path(), when);
    EXPECT_EQ(path, QDir(folder.path()).filePath(QStringLiteral("bmp/qr_20221124090507.bmp")));

    const QImage saved(path, "BMP");
    ASSERT_EQ(saved.size(), QSize(58, 58));
    const ZXing::Result result = ScanQr(saved);
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(QString::fromStdString(result.text()), kPayload);
    EXPECT_EQ(result.ecLevel(), "L");
    // A mirrored code would need a reader that tries mirror images.
    EXPECT_FALSE(result.isMirrored());

    // A second code in the same second replaces the file.
    EXPECT_EQ(SaveQrBitmap(DrawQrCode(QStringLiteral("x")), folder.path(), when), path);
    EXPECT_EQ(QDir(folder.path() + QStringLiteral("/bmp")).entryList(QDir::Files).size(), 1);
}

TEST(CryptoRecordFieldTest, ReadUpToTheZeroOrTheFieldsEnd)
{
    struct Case {
        std::u16string units; // the field's content
        QString text;
    };
    const Case cases[] = {
        {std::u16string(u"0.5\0junk", 8), QStringLiteral("0.5")},
        {std::u16string(4, u'\0'), QString()},
        {u"abcd", QStringLiteral("abcd")}, // full, no zero
    };
    for (const Case& c : cases) {
        // Followed by a non-zero unit that must not be read.
        std::u16string memory = c.units + u"X";
        EXPECT_EQ(FieldText(memory.data(), c.units.size()), c.text);
    }
}

} // namespace
