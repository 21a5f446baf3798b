/*
 * Checks that LoadPicture turns every picture name listed in WalletTable into an image of the
 * expected size. It also checks that lookup ignores case but nothing else, and that drawing on a
 * returned image does not change what the next call returns. StatedSize supplies each expected
 * size from a short table of exceptions and then from the name's prefix. The first test walks each
 * wallet's five name fields and loads each distinct non-empty name exactly once.
 */
#include "dialog/Pictures.h"
#include "wallets/WalletTable.h"

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

namespace {

// Gives the expected size for a name. Exceptions are checked before prefixes, so "QRImage_18" gets
// 125×125 rather than 60×60. Any name with none of the three prefixes is read as PngImage_N.
QSize StatedSize(const QString& name)
{
    static const QHash<QString, QSize> exceptions = {
        {"PngImage_12", {300, 298}}, {"PngImage_18", {200, 200}}, {"QRImage_18", {125, 125}},
        {"Icon_2", {256, 256}},      {"Icon_3", {256, 256}},      {"Icon_4", {256, 256}},
        {"Icon_5", {256, 256}},
    };
    if (exceptions.contains(name))
        return exceptions.value(name);
    if (name.startsWith("QRImage_"))
        return {60, 60};
    if (name.startsWith("Icon_"))
        return {50, 50};
    if (name.startsWith("Bitmap_"))
        return {65, 65};
    // Drops as many characters as "PngImage_" has (9) and reads the rest as N. For example,
    // "PngImage_3" gives 3, which is odd, so 197×230; "PngImage_2" gives 500×500. A non-numeric
    // rest reads as 0 and so counts as even.
    const int number = name.mid(QStringLiteral("PngImage_").size()).toInt();
    return number % 2 == 1 ? QSize(197, 230) : QSize(500, 500);
}

TEST(Pictures, EveryNameInTheWalletTableResolvesAtItsSize)
{
    // Several wallets can share a name, so this set keeps each name to one load and makes the
    // final count a count of distinct names.
    QSet<QString> checked;
    for (const WalletInfo& wallet : WalletTable) {
        for (QStringView view : {wallet.pngImageA, wallet.pngImageB, wallet.qrImage, wallet.iconName,
                                 wallet.bitmapName}) {
            const QString name = view.toString();
            // An empty field means the wallet has no picture in that slot.
            if (name.isEmpty() || checked.contains(name))
                continue;
            checked.insert(name);
            const QImage image = LoadPicture(name);
            // ASSERT ends the test at the first name that fails to load, before size and alpha
            // checks run on a null image.
            ASSERT_FALSE(image.isNull()) << name.toStdString();
            EXPECT_EQ(image.size(), StatedSize(name)) << name.toStdString();
            // Window icons carry alpha; button pictures are plain 24-bit colour.
            if (name.startsWith("Icon_")) {
                EXPECT_TRUE(image.hasAlphaChannel()) << name.toStdString();
            }
            if (name.startsWith("Bitmap_")) {
                EXPECT_FALSE(image.hasAlphaChannel()) << name.toStdString();
            }
        }
    }
    // The expected number of distinct names is 59. Any change to WalletTable that adds or merges
    // names must change this sum.
    EXPECT_EQ(checked.size(), 10 + 10 + 19 + 10 + 10);
}

TEST(Pictures, NamesMatchWithoutRegardToCaseAndNothingElse)
{
    // Only the case differs from the listed "PngImage_2". The 500×500 size is the one StatedSize
    // gives an even PngImage number.
    EXPECT_EQ(LoadPicture(u"pngimage_2").size(), QSize(500, 500));
    EXPECT_EQ(LoadPicture(u"PNGIMAGE_2").size(), QSize(500, 500));
    // Each of these fails to resolve: an empty name, an unlisted number, an extension, a path in
    // front of the name, and an icon number with no picture.
    for (QStringView bad : {u"", u"PngImage_99", u"PngImage_2.png", u"../pictures/PNGIMAGE_2", u"Icon_8"})
        EXPECT_TRUE(LoadPicture(bad).isNull()) << bad.toString().toStdString();
}

TEST(Pictures, ACallerDrawingOnItsPictureLeavesTheNextCallersOneAlone)
{
    QImage first = LoadPicture(u"Bitmap_2");
    // copy() takes a separate image before the fill, so pristine keeps the original pixels.
    const QImage pristine = first.copy();
    first.fill(Qt::red);
    // The second call uses another case of the same name, so it must resolve to the same picture,
    // unchanged by the red fill.
    EXPECT_EQ(LoadPicture(u"BITMAP_2"), pristine);
}

} // namespace
