// The crypto-currency library's entry points as this program calls them. The
// library is loaded by name at the moment of use, from the program's folder;
// the screen and its status worker each hold their own handle.
//
// Texts go across as zero-terminated UTF-16 owned by the caller for the call;
// records are filled in storage the caller passes first.
#pragma once

#include "crypto/CoinvaneRecords.h"

#include <QString>

#include <cstdint>

extern "C" {
typedef void (*ShowDllCCGetNoticeFn)(char16_t* notice, std::int32_t reserved, const char16_t* language, std::uint8_t flag);
typedef void (*ShowDllCCGetQRCodeFn)(QrCodeResult* result, std::int32_t reserved, std::int32_t yenAmount,
    const char16_t* staff, std::uint8_t flag);
typedef void (*ShowDllPayCheckFn)(PayCheckResult* result, std::int32_t reserved, std::int32_t yenAmount,
    std::int32_t qrStatus, const char16_t* paymentId, std::uint8_t flag1, std::uint8_t flag2);
typedef void (*ShowDllCloseFDManagerFn)();
}

inline constexpr const char* kCoinvaneFile = "Coinvane.dll";
inline constexpr const char* kGetNoticeEntry = "ShowDllCCGetNotice";
inline constexpr const char* kGetQrCodeEntry = "ShowDllCCGetQRCode";
inline constexpr const char* kPayCheckEntry = "ShowDllPayCheck";
inline constexpr const char* kCloseFdManagerEntry = "ShowDllCloseFDManager";

// UTF-16 units of the notice buffer.
inline constexpr int kNoticeUnits = 2000;

// Where the library file lies for a program folder.
QString CoinvanePath(const QString& programFolder);

// A text as the library takes it; the empty text is a pointer to a zero unit.
inline const char16_t* Utf16(const QString& text)
{
    return text.isEmpty() ? u"" : reinterpret_cast<const char16_t*>(text.utf16());
}
