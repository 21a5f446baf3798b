// The wallets the library can take payments for. The wallet index a host
// passes selects one row.
#pragma once

#include <QColor>
#include <QStringView>

#include <array>
#include <cstdint>

// Colours as the hosts' desktop framework encodes them: 0x00BBGGRR for a
// plain colour; high byte 0xFF with a system colour number in the low byte
// for a reference to the desktop's own palette.
using ColorRef = uint32_t;
inline constexpr ColorRef ColorRefButtonFace = 0xFF00000Fu;

// Plain colours give their red, green and blue; a system reference gives the
// colour the running application's palette holds for that role.
QColor ToQColor(ColorRef color);

struct WalletInfo {
    QStringView displayName;  // caption, confirmation screen, POS terminal id
    QStringView walletCode;   // "mode" on the customer-display channel
    QStringView pngImageA;    // tall logo (shown nowhere)
    QStringView pngImageB;    // square logo
    QStringView qrImage;      // small icon of the payment-kind grid; may be empty
    QStringView iconName;     // window icon
    QStringView bitmapName;   // picture on the retry button
    ColorRef formColor;
    ColorRef panelColor;
    bool partialPay;
    std::array<int32_t, 3> serviceIds;  // gateway services of the wallet; 0 = none
    int32_t payKind;                    // POS payment kind
    int32_t demoPayKind;                // payment kind of demo results
    bool enabled;
};

inline constexpr int WalletCount = 21;
// The generic smartphone wallet, which shows a grid of payment kinds.
inline constexpr int GenericWalletIndex = 15;
// The catch-all payment kind for wallets the gateway names without a closer match.
inline constexpr int OtherWalletIndex = 17;

extern const std::array<WalletInfo, WalletCount> WalletTable;
