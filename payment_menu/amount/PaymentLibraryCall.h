// Calls into the payment libraries. Each library is loaded for one call and
// unloaded before the call returns, on every path: a library left mapped
// would keep its dialogs' state into the next payment, and the menu must be
// able to swap a library file between payments.
#pragma once

#include "shared/PaymentResult.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The record the WeChat Pay library fills, as the menu reads it: the first two
// fields of PaymentResult.
struct QuenwickResult {
    std::int32_t amount = PAYMENT_RESULT_NOT_SETTLED; // yen; PAYMENT_RESULT_NOT_SETTLED when nothing was settled
    std::int32_t recordId = PAYMENT_RESULT_NO_RECORD; // the library's own record number; shown when 0 or more
};

extern "C" {
// The WeChat Pay library's entry point. The record comes first, as the address
// of storage the caller provides; the storage is a whole PaymentResult, so a
// library that writes the full record stays inside it.
typedef void (*ShowDllQuenwickFn)(PaymentResult* result, std::int32_t amount, std::int32_t displayFlag,
    bool training, const char* staffName);
}

inline constexpr const char* kQuenwickFile = "Quenwick.dll";
inline constexpr const char* kQuenwickEntry = "ShowDllQuenwick";
inline constexpr const char* kVelumoFile = "Velumo.dll";
inline constexpr const char* kVelumoEntry = "ShowDllVelumo";
inline constexpr const char* kServiceCheckEntry = "ShowDllServiseCheck";

enum class LibraryCallStatus {
    NotLoaded,    // the library file could not be loaded
    NoEntryPoint, // loaded, but without the entry point (unloaded again)
    Called,       // the entry point ran; see the record
};

struct QuenwickCall {
    LibraryCallStatus status = LibraryCallStatus::NotLoaded;
    QuenwickResult result;
};

struct VelumoCall {
    LibraryCallStatus status = LibraryCallStatus::NotLoaded;
    PaymentResult result = PaymentResultInitial();
};

// Texts are passed in code page 932 as the libraries expect them.
// programFolder: where the library files lie (the program's own folder).
// training: the libraries' training flag (the menu never trains).
QuenwickCall CallQuenwick(const QString& programFolder, std::int32_t amount, const QByteArray& staffCp932,
    bool training = false);
VelumoCall CallVelumo(const QString& programFolder, std::int32_t amount, const QByteArray& staffCp932,
    const QByteArray& transNoCp932, bool training = false);

// The gateway communication test: the library's own dialog shows how it went.
LibraryCallStatus CallServiceCheck(const QString& programFolder);

// The transaction id of a record as text: its bytes up to the first zero,
// never past the 20 bytes of the field.
QString TransIdText(const PaymentResult& result);

// The operator's messages for the two load failures.
inline const QString kLibraryNotLoadedMessage = QStringLiteral("DLLの読み込みに失敗しました。");
inline const QString kEntryPointMissingMessage = QStringLiteral("関数のアドレスの取得に失敗しました。");
