// The two records the crypto-currency library fills. The caller provides the
// storage, so their layout is ours to keep byte for byte: the library writes
// at fixed offsets whatever our compiler would prefer.
//
// Text fields hold UTF-16 code units ending with a zero unit inside the field.
// The library is outside code: a field it fills to the brim without the zero
// is read up to the field's end and no further.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

struct QrCodeResult {
    std::int32_t qrStatus;        // -1: failure or cancellation; otherwise handed on to the status poll
    std::uint8_t notRead[8];
    char16_t payload[300];        // the text the QR code carries
    char16_t paymentId[50];       // the exchange's payment id
    char16_t btcAmount[40];       // the amount to pay in BTC, as text
    std::int32_t timeLimit;       // seconds left to pay
};

struct PayCheckResult {
    std::int32_t notRead;
    std::int32_t resultCode;      // see PayCheckCode
    char16_t amountBaseText[20];  // crypto amount
    char16_t amountYenText[20];   // yen amount
    char16_t currencyRateText[22];
    std::int32_t errorCount;      // with pcWaiting: 0 still waiting, otherwise ended with errors
};

enum PayCheckCode : std::int32_t {
    pcSettled = 0,
    pcWaiting = 1,
    pcExpired = 2,
    pcOtherError = 3,
    pcStatusCountError = 4,
};

static_assert(sizeof(QrCodeResult) == 796);
static_assert(offsetof(QrCodeResult, qrStatus) == 0);
static_assert(offsetof(QrCodeResult, payload) == 12);
static_assert(offsetof(QrCodeResult, paymentId) == 612);
static_assert(offsetof(QrCodeResult, btcAmount) == 712);
static_assert(offsetof(QrCodeResult, timeLimit) == 792);

static_assert(sizeof(PayCheckResult) == 136);
static_assert(offsetof(PayCheckResult, resultCode) == 4);
static_assert(offsetof(PayCheckResult, amountBaseText) == 8);
static_assert(offsetof(PayCheckResult, amountYenText) == 48);
static_assert(offsetof(PayCheckResult, currencyRateText) == 88);
static_assert(offsetof(PayCheckResult, errorCount) == 132);

// The text of a field: its units up to the first zero, or all of them.
QString FieldText(const char16_t* field, std::size_t units);
template <std::size_t N>
QString FieldText(const char16_t (&field)[N])
{
    return FieldText(field, N);
}
