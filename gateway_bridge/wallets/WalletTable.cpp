/*
 * Defines the wallet table, one row per wallet index, built at compile time by a helper that adds
 * the colours and partial-payment flag every row shares. It also turns the table's colour values
 * into QColor, looking system colour references up in the application palette.
 */
#include "wallets/WalletTable.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

constexpr ColorRef PanelGrey = 0x00A4A0A0u;  // red 160, green 160, blue 164

// Arguments follow WalletInfo's fields without the three it fills itself; since the struct is
// filled by position, a field added to WalletInfo needs its place here too.
constexpr WalletInfo Wallet(QStringView displayName, QStringView walletCode, QStringView pngImageA,
                            QStringView pngImageB, QStringView qrImage, QStringView iconName,
                            QStringView bitmapName, std::array<int32_t, 3> serviceIds,
                            int32_t payKind, int32_t demoPayKind, bool enabled)
{
    // Every wallet shares the colours and none takes partial payments.
    return WalletInfo{displayName,        walletCode, pngImageA, pngImageB,  qrImage, iconName,    bitmapName,
                      ColorRefButtonFace, PanelGrey,  false,     serviceIds, payKind, demoPayKind, enabled};
}

} // namespace

// Row order is the wallet index: rows 15 and 17 are the generic ones, whose qrImage is empty, and
// a new row must keep those indexes in step with the header. Every row's demoPayKind is its
// payKind + 1, and no two rows share a payKind, so the grid's first-match lookup finds one wallet
// per kind.
constexpr std::array<WalletInfo, WalletCount> WalletTable = {
    Wallet(u"Alipay", u"Alipay", u"PngImage_1", u"PngImage_2", u"QRImage_1", u"Icon_1", u"Bitmap_1", {14, 20, 0}, 7, 8, true),
    Wallet(u"d払い", u"Dpay", u"PngImage_3", u"PngImage_4", u"QRImage_2", u"Icon_2", u"Bitmap_2", {24, 69, 0}, 11, 12, true),
    Wallet(u"WeChatPay", u"WeChatPay", u"PngImage_5", u"PngImage_6", u"QRImage_3", u"Icon_3", u"Bitmap_3", {22, 23, 0}, 4, 5, true),
    Wallet(u"PayPay", u"PayPay", u"PngImage_7", u"PngImage_8", u"QRImage_4", u"Icon_4", u"Bitmap_4", {26, 0, 0}, 13, 14, true),
    Wallet(u"楽天Pay", u"楽天Pay", u"PngImage_9", u"PngImage_10", u"QRImage_5", u"Icon_5", u"Bitmap_5", {58, 60, 0}, 15, 16, true),
    Wallet(u"LINEPay", u"LINEPay", u"PngImage_11", u"PngImage_12", u"QRImage_6", u"Icon_6", u"Bitmap_6", {61, 70, 0}, 17, 18, true),
    Wallet(u"auPay", u"AUPay", u"PngImage_13", u"PngImage_14", u"QRImage_7", u"Icon_7", u"Bitmap_7", {67, 72, 0}, 19, 20, true),
    Wallet(u"J-CoinPay", u"JCoinPay", u"PngImage_21", u"PngImage_22", u"QRImage_8", u"Icon_11", u"Bitmap_11", {0, 0, 0}, 21, 22, false),
    Wallet(u"メルペイ", u"MerPay", u"PngImage_23", u"PngImage_24", u"QRImage_9", u"Icon_12", u"Bitmap_12", {63, 71, 0}, 23, 24, false),
    Wallet(u"銀聯QRコード", u"UnionPay", u"PngImage_17", u"PngImage_18", u"QRImage_10", u"Icon_9", u"Bitmap_9", {65, 0, 0}, 25, 26, false),
    Wallet(u"AlipayHK", u"AlipayHK", u"PngImage_17", u"PngImage_18", u"QRImage_11", u"Icon_9", u"Bitmap_9", {0, 0, 0}, 27, 28, false),
    Wallet(u"KakaoPay", u"KakaoPay", u"PngImage_17", u"PngImage_18", u"QRImage_12", u"Icon_9", u"Bitmap_9", {0, 0, 0}, 29, 30, false),
    Wallet(u"JKOPAY", u"JKOPAY", u"PngImage_17", u"PngImage_18", u"QRImage_13", u"Icon_9", u"Bitmap_9", {57, 0, 0}, 31, 32, false),
    Wallet(u"VIA", u"VIA", u"PngImage_17", u"PngImage_18", u"QRImage_14", u"Icon_9", u"Bitmap_9", {66, 0, 0}, 33, 34, false),
    Wallet(u"LiiV", u"LiiV", u"PngImage_17", u"PngImage_18", u"QRImage_15", u"Icon_9", u"Bitmap_9", {0, 0, 0}, 35, 36, false),
    Wallet(u"スマホ決済", u"QRPay", u"PngImage_17", u"PngImage_18", u"", u"Icon_9", u"Bitmap_9", {0, 0, 0}, 37, 38, true),
    Wallet(u"Touch\u2019n GO", u"TouchnGO", u"PngImage_17", u"PngImage_18", u"QRImage_16", u"Icon_9", u"Bitmap_9", {0, 0, 0}, 39, 40, false),
    Wallet(u"その他スマホ決済", u"Other", u"PngImage_17", u"PngImage_18", u"", u"Icon_9", u"Bitmap_9", {0, 0, 0}, 41, 42, false),
    Wallet(u"EZ-Link", u"EZLink", u"PngImage_17", u"PngImage_18", u"QRImage_17", u"Icon_9", u"Bitmap_9", {0, 0, 0}, 43, 44, false),
    Wallet(u"銀行Pay", u"銀行Pay", u"PngImage_17", u"PngImage_18", u"QRImage_18", u"Icon_9", u"Bitmap_9", {73, 74, 0}, 51, 52, true),
    Wallet(u"Bank Pay", u"Bank Pay", u"PngImage_17", u"PngImage_18", u"QRImage_19", u"Icon_9", u"Bitmap_9", {0, 0, 0}, 53, 54, false),
};

QColor ToQColor(ColorRef color)
{
    // A high byte of 0xFF marks a system reference; any other high byte is read as a plain colour
    // and then ignored.
    if ((color >> 24) == 0xFFu) {
        // Only the button face is referenced by the tables; any other system
        // colour falls back to the window background rather than to black.
        const QPalette palette = QGuiApplication::palette();
        // Only the low byte is compared: 0xFF00000F gives the palette's button colour, 0xFF000005
        // the window colour.
        return (color & 0xFFu) == (ColorRefButtonFace & 0xFFu) ? palette.color(QPalette::Button)
                                                              : palette.color(QPalette::Window);
    }
    // Bytes run red, green, blue from the low end: 0x00336699 gives red 153, green 102, blue 51.
    return QColor(int(color & 0xFFu), int((color >> 8) & 0xFFu), int((color >> 16) & 0xFFu));
}
