/*
 * WithEntryPoint loads a payment library file from the program's folder, looks up one entry point
 * and runs a caller-given call on it. The returned status tells how far it got, and each public
 * call wraps one entry point this way. The Velumo library file serves both the payment and the
 * service check.
 */
#include "amount/PaymentLibraryCall.h"

#include "shared/VelumoExports.h"

#include "platform/DynamicLibrary.h"

#include <QDir>

#include <cstring>

namespace {

QString LibraryPath(const QString& programFolder, const char* file)
{
    return QDir(programFolder).filePath(QString::fromLatin1(file));
}

// Loads `file`, looks `entry` up and hands it to `call`; the library is
// unloaded when this returns, whichever way it returns.
template <class Function, class Call>
LibraryCallStatus WithEntryPoint(const QString& programFolder, const char* file, const char* entry, Call&& call)
{
    // The library object lives in this scope, so it is unloaded on every return below, after the
    // call.
    platform::DynamicLibrary library(LibraryPath(programFolder, file));
    if (!library.IsLoaded()) {
        qWarning("payment library %s not loaded: %s", file, qPrintable(library.ErrorText()));
        return LibraryCallStatus::NotLoaded;
    }
    const auto function = library.SymbolAs<Function>(entry);
    if (!function) {
        qWarning("payment library %s has no %s", file, entry);
        return LibraryCallStatus::NoEntryPoint;
    }
    call(function);
    return LibraryCallStatus::Called;
}

} // namespace

QuenwickCall CallQuenwick(const QString& programFolder, std::int32_t amount, const QByteArray& staffCp932, bool training)
{
    QuenwickCall outcome;
    // If the entry point is never called, the result keeps its defaults: not settled, no record.
    outcome.status = WithEntryPoint<ShowDllQuenwickFn>(programFolder, kQuenwickFile, kQuenwickEntry,
        [&](ShowDllQuenwickFn showDllQuenwick) {
            // Primed as "nothing settled": a library that returns without
            // filling the record must not look like a payment.
            PaymentResult record = PaymentResultInitial();
            // Only the amount and the record id are copied out of the record.
            showDllQuenwick(&record, amount, 0, training, staffCp932.constData());
            outcome.result.amount = record.amount;
            outcome.result.recordId = record.recordId;
        });
    return outcome;
}

VelumoCall CallVelumo(const QString& programFolder, std::int32_t amount, const QByteArray& staffCp932,
    const QByteArray& transNoCp932, bool training)
{
    VelumoCall outcome;
    outcome.status = WithEntryPoint<ShowDllVelumoFn>(programFolder, kVelumoFile, kVelumoEntry,
        [&](ShowDllVelumoFn showDllVelumo) {
            // Velumo returns its record by value; when the call never happens, the record stays
            // PaymentResultInitial().
            outcome.result = showDllVelumo(amount, 0, training, staffCp932.constData(), transNoCp932.constData(), 0);
        });
    return outcome;
}

LibraryCallStatus CallServiceCheck(const QString& programFolder)
{
    return WithEntryPoint<ShowDllServiseCheckFn>(programFolder, kVelumoFile, kServiceCheckEntry,
        [](ShowDllServiseCheckFn showDllServiseCheck) { showDllServiseCheck(); });
}

QString TransIdText(const PaymentResult& result)
{
    // strnlen stops at the end of the field when it holds no zero byte, and Latin-1 maps each byte
    // to one character.
    const std::size_t length = strnlen(result.transId, sizeof result.transId);
    return QString::fromLatin1(result.transId, static_cast<qsizetype>(length));
}
