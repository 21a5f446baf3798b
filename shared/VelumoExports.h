/* Calling contract of the payment library's exports (libVelumo.so).
 *
 * Hosts bind the functions by these undecorated names with dlsym().
 * Texts are 8-bit, code page 932, zero terminated, owned by the caller for the
 * whole call; a null pointer counts as an empty text.
 *
 * ShowDllVelumo returns its 32-byte record by value: on x86-64 (System V) a
 * record of that size travels through a hidden pointer to caller-provided
 * storage, passed ahead of the first argument, and the same pointer comes back
 * in the result register. Declaring the function as returning the record by
 * value gives exactly that. */
#ifndef SHARED_VELUMO_EXPORTS_H
#define SHARED_VELUMO_EXPORTS_H

#include "PaymentResult.h"

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

#if defined(VELUMO_BUILDING_LIBRARY)
#define VELUMO_EXPORT __attribute__((visibility("default")))
#else
#define VELUMO_EXPORT
#endif

/* amount > 0: payment; amount < 0: refund of its absolute value.
 * slipOrTransNo: for a refund, the sale's gateway transaction id, or empty to
 * let the operator enter the slip date and number. walletIndex: 0..20. */
VELUMO_EXPORT PaymentResult ShowDllVelumo(int32_t amount, int32_t displayFlag, bool training,
                                          const char* staffName, const char* slipOrTransNo,
                                          int32_t walletIndex);
/* Communication test with the gateway. */
VELUMO_EXPORT void ShowDllServiseCheck(void);
/* Closes the POS database connection manager. */
VELUMO_EXPORT void ShowDllCloseFDManager(void);
/* True when the POS table qrmst lists every enabled wallet's payment kind. */
VELUMO_EXPORT bool ShowDllPayCheck(void);

typedef PaymentResult (*ShowDllVelumoFn)(int32_t, int32_t, bool, const char*, const char*, int32_t);
typedef void (*ShowDllServiseCheckFn)(void);
typedef void (*ShowDllCloseFDManagerFn)(void);
typedef bool (*ShowDllPayCheckFn)(void);

#ifdef __cplusplus
}
#endif

#endif
